// The settings store: integers by key, durable writes across processes, corrupt files kept aside.
#include "engine_fixture.h"

#include <gloam/settings_store.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sys/stat.h>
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
        for (auto& f : fs::directory_iterator(dir))
            EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << "left by the killed writer: " << f.path();
    }
}

// A file that is not a JSON object is unusable whole; a bad value is dropped and every other key
// kept. Either way the file as it was is kept aside, whole, and the problem names the file.
TEST_F(Store, BadValuesAreDroppedTheRestKeptAndTheFileKeptAside) {
    struct Case {
        const char* text;
        std::map<std::string, int> kept;
        std::vector<std::string> why;
    } cases[] = {
        {"{\"LengSett\": 1,", {}, {"is not a JSON object of settings"}},
        {"[1, 2]", {}, {"is not a JSON object of settings"}},
        {"{\"CON\": 1e400}", {}, {"is not a JSON object of settings"}},
        {"{\"Sen\": 0.5, \"LengSett\": 1}", {{"LengSett", 1}},
         {": \"Sen\" holds 0.5, not a whole number from -2147483648 to 2147483647; it is dropped"}},
        {"{\"CON\": 18446744073709551615, \"Sen\": -2}", {{"Sen", -2}}, {"\"CON\" holds 18446744073709551615"}},
        {"{\"A\": \"x\", \"B\": [1], \"C\": 3, \"D\": 2147483648}", {{"C", 3}},
         {"\"A\" holds \"x\"", "\"B\" holds [1]", "\"D\" holds 2147483648"}},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::path d = dir / std::to_string(n++);
        fs::create_directories(d);
        const fs::path file = d / SettingsStore::kFileName;
        std::ofstream(file) << c.text;
        e().log().clear();
        SettingsStore s(d);
        EXPECT_TRUE(logged(LogLevel::Warning, "Settings file " + file.string())) << logText();
        for (const std::string& why : c.why) EXPECT_TRUE(logged(LogLevel::Warning, why)) << logText();
        EXPECT_TRUE(logged(LogLevel::Warning, "the file as it was is kept as " + file.string() + ".corrupt")) << logText();
        EXPECT_EQ(s.entries(), c.kept);
        EXPECT_EQ(readFile(d / "settings.json.corrupt"), c.text);
        // The kept settings are in the file at once; a new run reads them without a word.
        e().log().clear();
        EXPECT_EQ(SettingsStore(d).entries(), c.kept);
        EXPECT_TRUE(complaints().empty()) << logText();
        s.setInt("LengSett", 1);  // the next write leaves the bad file alone
        EXPECT_EQ(readFile(d / "settings.json.corrupt"), c.text);
        EXPECT_EQ(SettingsStore(d).getInt("LengSett"), 1);
    }
}

TEST_F(Store, AnUnwritableFolderIsOneErrorNotACrash) {
    fs::path file = dir / "not-a-folder";
    std::ofstream(file) << "x";
    SettingsStore s(file);  // the store's folder is a plain file
    EXPECT_FALSE(s.setInt("seting", 2));
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getInt("seting"), 2) << "the value still holds for this run";
    EXPECT_TRUE(logged(LogLevel::Error, "Settings could not be written to " + (file / "settings.json").string()));
    EXPECT_EQ(complaints().size(), 1u) << "a retry of the same failure says nothing new: " << logText();
}

// Another process writing while this store is open (a `gloam store set` while the game runs):
// each write merges with what the file holds, so neither loses the other's key.
TEST_F(Store, WritesOfTwoProcessesMerge) {
    SettingsStore game(dir);
    game.setInt("LengSett", 1);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore tool(dir);
        tool.setInt("CON", 5);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    game.setInt("Sen", 2);
    game.deleteKey("LengSett");
    EXPECT_EQ(SettingsStore(dir).entries(), (std::map<std::string, int>{{"CON", 5}, {"Sen", 2}}));
    EXPECT_EQ(game.getInt("CON"), 5) << "the game reads the file's settings as of its last write";
}

TEST_F(Store, ManyWritersAtOnceLoseNoKey) {
    std::vector<pid_t> children;
    for (int w = 0; w < 3; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore s(dir);
            for (int i = 0; i < 15; ++i) s.setInt("w" + std::to_string(w) + "k" + std::to_string(i), i);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t c : children) waitpid(c, nullptr, 0);
    EXPECT_EQ(SettingsStore(dir).entries().size(), 45u);
}

TEST_F(Store, TemporaryFilesOfKilledWritersAreRemoved) {
    std::ofstream(dir / "settings.json") << "{\"Sen\": 1}";
    std::ofstream(dir / "settings.json.tmp4242") << "{\"Sen\":";
    std::ofstream(dir / "settings.json.tmp1") << "";
    std::ofstream(dir / "notes.tmp1") << "not ours";
    SettingsStore s(dir);
    EXPECT_EQ(s.getInt("Sen"), 1);
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp4242"));
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp1"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp1"));
    EXPECT_TRUE(complaints().empty()) << logText();
}

// Files the store must not replace: left exactly as they are, their settings (if readable) used,
// changes kept for the run and the reason told once.
TEST_F(Store, ReadOnlyAndOddFilesAreLeftAsTheyAre) {
    const fs::path file = dir / "settings.json";
    std::ofstream(file) << "{\"Sen\": 3}";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        SettingsStore s(dir);
        EXPECT_EQ(s.getInt("Sen"), 3);
        EXPECT_TRUE(logged(LogLevel::Warning, "Settings file " + file.string() + " is read-only; it is left as it is")) << logText();
        EXPECT_FALSE(s.setInt("CON", 1));
        EXPECT_EQ(s.getInt("CON"), 1);
        EXPECT_EQ(complaints().size(), 1u) << logText();
    }
    EXPECT_EQ(readFile(file), "{\"Sen\": 3}");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // A FIFO (or any file that is not a regular one) is never opened for reading: it would block.
    const fs::path fifoDir = dir / "fifo";
    fs::create_directories(fifoDir);
    ASSERT_EQ(mkfifo((fifoDir / "settings.json").c_str(), 0644), 0);
    e().log().clear();
    SettingsStore f(fifoDir);
    EXPECT_TRUE(f.entries().empty());
    EXPECT_TRUE(logged(LogLevel::Warning, "is not a regular file; it is left alone")) << logText();
    EXPECT_FALSE(f.setInt("CON", 1));
    EXPECT_TRUE(fs::is_fifo(fifoDir / "settings.json"));
}

// A settings.json that links elsewhere is followed: read there, written there, the link kept.
TEST_F(Store, ALinkedFileIsReadAndWrittenThroughTheLink) {
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "real" / "settings.json") << "{\"Sen\": 3}";
    fs::create_symlink("../real/settings.json", dir / "data" / "settings.json");
    SettingsStore s(dir / "data");
    EXPECT_EQ(s.getInt("Sen"), 3);
    EXPECT_TRUE(s.setInt("CON", 1));
    EXPECT_TRUE(fs::is_symlink(dir / "data" / "settings.json"));
    EXPECT_EQ(SettingsStore(dir / "real").entries(), (std::map<std::string, int>{{"CON", 1}, {"Sen", 3}}));
    for (const char* folder : {"real", "data"})
        for (auto& f : fs::directory_iterator(dir / folder))
            EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << f.path();
    EXPECT_TRUE(complaints().empty()) << logText();
}

// Permission denied: reported as unreadable, left where it is, not replaced by this run's writes.
// Run as an unprivileged user in a child, since the file's owner (root, in CI) may read anything.
TEST_F(Store, AnUnreadableFileIsReportedAndLeftInPlace) {
    const fs::path file = dir / "settings.json";
    std::ofstream(file) << "{\"Sen\": 3}";
    fs::permissions(dir, fs::perms::all);
    fs::permissions(file, fs::perms::none);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipefd[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string said;
        SettingsStore s(dir, [&](LogLevel, const std::string& text) { said += text + "\n"; });
        const bool wrote = s.setInt("CON", 1);
        said += std::string(wrote ? "wrote" : "not written") + (s.entries().size() == 1 ? " 1 entry" : " other");
        (void)!write(pipefd[1], said.data(), said.size());
        _exit(0);
    }
    close(pipefd[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(said.find("Settings file " + file.string() + " cannot be read (Permission denied); it is left in place"),
              std::string::npos) << said;
    EXPECT_NE(said.find("not written 1 entry"), std::string::npos) << said;
    EXPECT_EQ(readFile(file), "{\"Sen\": 3}");
    EXPECT_FALSE(fs::exists(dir / "settings.json.corrupt"));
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
