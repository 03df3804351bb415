// Runs that can be compared: the same seed and input hash alike in two processes of the program,
// and `gloam diff` points at where two runs part.
#include "shipped_run.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using gloam::testing::ShippedRun;
using gloam::testing::sourceDir;

class Determinism : public gloam::testing::ShippedScriptTest {
protected:
    /// Plays `script` (under scenes/input, or a path) on "Level1d" with a hash every second; keeps
    /// its event log as `name` and returns that file.
    fs::path play(const std::string& script, const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--start", "Level1d", "--hash-every", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        fs::remove_all(dir_ / "data");  // the store is part of the state: each run starts with none
        ShippedRun r = run(script, args);
        EXPECT_EQ(r.status, 0) << r.errors;
        fs::copy_file(dir_ / "events.jsonl", dir_ / name, fs::copy_options::overwrite_existing);
        return dir_ / name;
    }
    struct Diff {
        int status;
        std::string out, err;
    };
    Diff diff(const std::vector<std::string>& files) {
        std::vector<std::string> args{"diff"};
        args.insert(args.end(), files.begin(), files.end());
        std::ostringstream out, err;
        const int status = gloam::app::gloamMain(args, out, err);
        return {status, out.str(), err.str()};
    }
    static std::vector<std::string> hashes(const fs::path& log) {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (auto j = gloam::testing::parseJson(line); j["type"] == "hash") out.push_back(j["frame"].dump() + " " + j["hash"].get<std::string>());
        return out;
    }
};

TEST_F(Determinism, TwoProcessesGiveTheSameHashes) {
    // The spiders' attic: copies made at run time, each drawing from a stream of its own.
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 2; ++i) {
        const fs::path log = dir_ / ("process" + std::to_string(i) + ".jsonl");
        const std::string command = fmt::format(
            "'{}' run --start Level1d --hash-every 30 --data '{}' --events '{}' --input '{}' > /dev/null", GLOAM_BINARY,
            (dir_ / ("data" + std::to_string(i))).string(), log.string(), (sourceDir() / "scenes/input/spiders.txt").string());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        runs.push_back(hashes(log));
    }
    ASSERT_GT(runs[0].size(), 100u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(Determinism, DiffPointsAtWhereTwoRunsPart) {
    const fs::path a = play("monster-hunt.txt", "a.jsonl");
    const fs::path same = play("monster-hunt.txt", "same.jsonl");
    // One input line changed: at 46 s the player walks to a spot a metre further south.
    std::ifstream in(sourceDir() / "scenes/input/monster-hunt.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string edited = std::regex_replace(text.str(), std::regex("\n46 +walk 10 14"), "\n46     walk 10 15");
    ASSERT_NE(edited, text.str());
    std::ofstream(dir_ / "edited.txt") << edited;
    const fs::path b = play((dir_ / "edited.txt").string(), "b.jsonl");

    Diff d = diff({a.string(), same.string()});
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("the logs are the same"), std::string::npos) << d.out;

    d = diff({a.string(), b.string()});
    EXPECT_EQ(d.status, 1) << d.err;
    // The state parts in the frame of the edited line (46 s is frame 2760), the last hash alike a
    // second before; what shows of it comes later, when the monster sees the player.
    EXPECT_NE(d.out.find("the logs part at event"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\"frame\":2760,\"type\":\"hash\""), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("the state hashes part at frame 2760"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("the last frame alike is 2700"), std::string::npos) << d.out;
    const size_t aside = d.out.find("leaving the hashes aside, the logs part at event");
    ASSERT_NE(aside, std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\"action\":\"sight gained\"", aside), std::string::npos) << d.out;
    // Context: the events before the parting, then each log's own after it.
    EXPECT_NE(d.out.find("\n- {"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\n+ {"), std::string::npos) << d.out;

    // A log cut short differs from the whole one, and says where it ends.
    {
        std::ifstream whole(a);
        std::ofstream cut(dir_ / "cut.jsonl");
        std::string line;
        for (int i = 0; i < 10 && std::getline(whole, line); ++i) cut << line << "\n";
    }
    d = diff({(dir_ / "cut.jsonl").string(), a.string()});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.out.find("cut.jsonl ends after event 10;"), std::string::npos) << d.out;
}

TEST_F(Determinism, DiffRefusesBadUsageAndFilesItCannotRead) {
    std::ofstream(dir_ / "a.jsonl") << "{\"t\":0,\"frame\":0,\"type\":\"scene\",\"name\":\"Boot\"}\n";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{(dir_ / "a.jsonl").string()}, "usage: gloam diff A.jsonl B.jsonl"},
        {{(dir_ / "a.jsonl").string(), "--seed", "2"}, "usage: gloam diff A.jsonl B.jsonl"},
        {{(dir_ / "a.jsonl").string(), (dir_ / "missing.jsonl").string()}, "cannot read the event log"},
        {{(dir_ / "a.jsonl").string(), dir_.string()}, "cannot read the event log"},
    };
    for (auto& c : cases) {
        Diff d = diff(c.args);
        EXPECT_EQ(d.status, 2) << c.message;
        EXPECT_NE(d.err.find(c.message), std::string::npos) << d.err;
        EXPECT_EQ(d.out, "");
    }
}

}  // namespace
