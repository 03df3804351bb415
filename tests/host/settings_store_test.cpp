// The settings store: integers by key, durable writes across processes, corrupt files kept aside.
#include "engine_fixture.h"

#include <gloam/settings_store.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace gloam;
using gloam::testing::EngineTest;
namespace fs = std::filesystem;

namespace {

class Store : public EngineTest {
protected:
    void SetUp() override {
        dir = tempDir();
        start();  // an engine for the log
    }
    std::string readFile(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(Store, AbsentKeysReadZeroAndWritesSurviveReopening) {
    {
        SettingsStore s(dir);
        EXPECT_EQ(s.getInt("LengSett"), 0);
        EXPECT_FALSE(s.hasKey("LengSett"));
        s.setInt("LengSett", 1);
        s.setInt("Sen", -3);
        s.setInt("gone", 5);
        s.deleteKey("gone");
    }
    SettingsStore again(dir);
    EXPECT_EQ(again.getInt("LengSett"), 1);
    EXPECT_EQ(again.getInt("Sen"), -3);
    EXPECT_FALSE(again.hasKey("gone"));
}

TEST_F(Store, AWriteInOneProcessIsReadByTheNext) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore s(dir);
        s.setInt("AccelerationCounter", 12);
        _exit(0);  // no destructors, no flush: the write itself must be durable
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    SettingsStore s(dir);
    EXPECT_EQ(s.getInt("AccelerationCounter"), 12);
}

// A process killed in the middle of its writes leaves the old or the new file, never a torn one.
TEST_F(Store, AKilledWriterLeavesAWholeFile) {
    for (int round = 0; round < 5; ++round) {
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            SettingsStore s(dir);
            for (int i = 0;; ++i) {
                s.setInt("k" + std::to_string(i % 50), i);
                if (i == 20) (void)!write(pipefd[1], "x", 1);  // tell the parent writes are under way
            }
        }
        close(pipefd[1]);
        char c;
        ASSERT_EQ(read(pipefd[0], &c, 1), 1);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(pipefd[0]);
        e().log().clear();
        SettingsStore s(dir);
        EXPECT_FALSE(logged(LogLevel::Warning, "Settings file")) << logText();
        EXPECT_GE(s.entries().size(), 20u);
    }
}

TEST_F(Store, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    struct Case { const char* text; const char* why; } cases[] = {
        {"{\"LengSett\": 1,", "is not a JSON object of settings"},
        {"[1, 2]", "is not a JSON object of settings"},
        {"{\"Sen\": 0.5}", "holds a value that is not an integer (key \"Sen\")"},
        {"{\"CON\": 18446744073709551615}", "holds a value that is not an integer (key \"CON\")"},
        {"{\"CON\": 1e400}", "is not a JSON object of settings"},
    };
    int n = 0;
    for (auto& c : cases) {
        fs::path d = dir / std::to_string(n++);
        fs::create_directories(d);
        std::ofstream(d / SettingsStore::kFileName) << c.text;
        e().log().clear();
        SettingsStore s(d);
        EXPECT_TRUE(logged(LogLevel::Warning, c.why)) << logText();
        EXPECT_TRUE(s.entries().empty());
        EXPECT_EQ(readFile(d / "settings.json.corrupt"), c.text);
        s.setInt("LengSett", 1);  // the next write makes a new file and leaves the bad one alone
        EXPECT_EQ(readFile(d / "settings.json.corrupt"), c.text);
        EXPECT_EQ(SettingsStore(d).getInt("LengSett"), 1);
    }
}

TEST_F(Store, AnUnwritableFolderIsAnErrorInTheLogNotACrash) {
    fs::path file = dir / "not-a-folder";
    std::ofstream(file) << "x";
    SettingsStore s(file);  // the store's folder is a plain file
    s.setInt("seting", 2);
    EXPECT_EQ(s.getInt("seting"), 2) << "the value still holds for this run";
    EXPECT_TRUE(logged(LogLevel::Error, "Settings could not be written"));
}

TEST_F(Store, EngineTracesEveryStoreChange) {
    gloam::testing::TraceRecorder rec;
    rec.attach(e());
    e().settings().setInt("NewLeng", 2);
    e().settings().deleteKey("NewLeng");
    auto ev = rec.ofType("store");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].data, (nlohmann::json{{"key", "NewLeng"}, {"value", 2}}));
    EXPECT_EQ(ev[1].data, (nlohmann::json{{"key", "NewLeng"}, {"deleted", true}}));
}

}  // namespace
