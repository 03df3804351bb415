// The gloam program: the first-run tour on the shipped scenes, the event log, options, input
// scripts that name missing things, and the store commands.
#include "Cli.h"

#include "engine_fixture.h"

#include <gloam/settings_store.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using gloam::app::gloamMain;
namespace fs = std::filesystem;

namespace {

// The length of one frame when a run is given no --fps, so an expected time is a frame number
// times this: frame 420 is 7.0 s. Sums such as 4.5 + kFrame mean one frame after a timetable's
// mark.
constexpr double kFrame = 1.0 / 60;

// Runs the whole program inside the test process by calling gloamMain with string streams in place
// of the console. The tests judge a run by what a user or a tool gets from it: the exit status,
// the two text outputs, the JSON-lines event log and the files left in a temporary folder.
// runFolder builds on gloam and readEvents, and ofType then picks out the kind of event under
// test.
class Program : public gloam::testing::EngineTest {
protected:
    // After a plain gloam call the events stay empty even if --events was among the arguments;
    // such tests read the log themselves with readEvents.
    struct Result {
        int status;
        std::string out, err;
        std::vector<nlohmann::json> events;  // filled by runFolder
    };
    // The arguments start at the command, without a program name in front. Each call has streams
    // of its own, so the text of one command can't leak into the checks on the next; only what is
    // on disk, such as the data folder, carries over.
    Result gloam(std::vector<std::string> args) {
        std::ostringstream out, err;
        int status = gloamMain(args, out, err);
        return {status, out.str(), err.str(), {}};
    }
    /// `gloam run` on the scenes folder `dir` with an input script, its data in dir/d; with the event log.
    Result runFolder(const fs::path& dir, const fs::path& input) {
        // The log's name is the same for each run in a folder. A test that calls this several
        // times on one folder expects the events of the latest run alone, so a run has to replace
        // the old log, not append to it.
        const fs::path events = dir / "e.jsonl";
        // No --seconds is passed, so the input script decides how long the run lasts: up to its
        // quit line, or for some seconds after its last input.
        Result r = gloam({"run", "--scenes", dir.string(), "--data", (dir / "d").string(), "--input", input.string(),
                          "--events", events.string()});
        // The log is read only once gloamMain has returned and the run is over. If the run failed
        // before it made a log, this gives an empty list, so callers check the status first to get
        // the useful message.
        r.events = readEvents(events);
        return r;
    }
    // Takes one JSON value per line, in file order. A file that can't be opened yields an empty
    // list and no error, so a test that loops over the result needs its own check that something
    // was there.
    static std::vector<nlohmann::json> readEvents(const fs::path& file) {
        std::vector<nlohmann::json> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) out.push_back(gloam::testing::parseJson(line));
        return out;
    }
    // Keeps the log's order, which the tests lean on when they compare sequences. Each event must
    // have a "type" field, since reading an absent key of a const JSON object is undefined. The
    // matches are copies, so a caller may change or erase them and the full list stays as it was.
    static std::vector<nlohmann::json> ofType(const std::vector<nlohmann::json>& events, const std::string& type) {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["type"] == type) out.push_back(e);
        return out;
    }
    // The stream is a temporary that is destroyed, and so flushed and closed, at the end of its
    // statement; the text is on disk before the path is returned. An existing file is replaced.
    // Folders are not created, so the caller must make any subfolder first.
    fs::path write(const fs::path& dir, const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    std::string shippedTour() const { return (sourceDir() / "scenes" / "input" / "first-run.txt").string(); }
    std::string shippedScenes() const { return (sourceDir() / "scenes").string(); }
};

TEST_F(Program, FirstRunTourGoesFromBootToTheLevelOnTheTimetable) {
    auto dir = tempDir();
    const fs::path events = dir / "events.jsonl";
    // The data folder starts out absent, which is what makes this a first run: with no language
    // stored, the boot scene leads to Leng.
    auto r = gloam({"run", "--scenes", shippedScenes(), "--data", (dir / "data").string(), "--input", shippedTour(),
                    "--events", events.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto all = readEvents(events);
    // Without this an empty log would pass the loops below, as they would have nothing to check.
    ASSERT_FALSE(all.empty());

    // The fields of each event type that tools read; later types bring their own.
    const std::map<std::string, std::vector<std::set<std::string>>> fields = {
        {"scene", {{"name"}}},
        {"active", {{"object", "active"}}},
        {"destroyed", {{"object"}}},
        {"store", {{"key", "value"}, {"key", "deleted"}}},
        {"sound", {{"object", "clip", "volume"}}},
        {"log", {{"level", "text"}}},
        {"quality", {{"level"}}},
        {"inspect", {{"object", "active", "visible", "components", "position", "rotation"},
                     {"object", "active", "visible", "components", "position", "rotation", "fader"},
                     {"object", "active", "visible", "components", "position", "rotation", "look"}}},
    };
    // Starts at 0 and is compared with "greater or equal", because several events may share one
    // frame; only a step backwards is a failure.
    int64_t lastFrame = 0;
    for (auto& e : all) {
        ASSERT_TRUE(e.contains("t") && e.contains("frame") && e.contains("type")) << e.dump();
        EXPECT_GE(e["frame"].get<int64_t>(), lastFrame) << "events come in frame order";
        lastFrame = e["frame"].get<int64_t>();
        // The time must belong to the frame it is logged with. The small tolerance leaves room for
        // rounding in the clock's running sum, yet is far below the 0.0167 s of a frame, so an
        // event stamped one frame off still fails.
        EXPECT_NEAR(e["t"].get<double>(), e["frame"].get<int64_t>() * kFrame, 1e-4) << e.dump();
        auto it = fields.find(e["type"].get<std::string>());
        // Types without an entry in the table are let through, so a new event type doesn't break
        // this test until it is given one.
        if (it == fields.end()) continue;
        std::set<std::string> keys;
        // The fields common to all events are set aside, and what is left must equal one of the
        // listed sets exactly. A store event with "key" and "value" matches the first set for its
        // type; with "key" alone, or with one field more, it matches neither set and fails.
        for (auto& [k, v] : e.items())
            if (k != "t" && k != "frame" && k != "type") keys.insert(k);
        EXPECT_NE(std::find(it->second.begin(), it->second.end(), keys), it->second.end()) << e.dump();
    }
    for (auto& e : ofType(all, "log")) EXPECT_NE(e["level"], "error") << e.dump();

    // Scenes, and when each was asked for: the tour taps at 7.5, 10.5 and 16.5 s.
    struct Step {
        const char* scene;
        double at;
    };
    // The times follow from the taps: the tap at 7.5 s leads to MainMenu 1 s later, the one at
    // 10.5 s opens LoadGame at once, and the one at 16.5 s leads to IntroS at 17.5 s. Level1d
    // comes one frame and 53 s after that, 17.5 + 0.017 + 53 = 70.517 s, the time the timeline
    // check further down looks for.
    const Step steps[] = {{"Boot", 0},       {"Leng", 4.5 + kFrame},     {"MainMenu", 8.5},
                          {"LoadGame", 10.5}, {"IntroS", 17.5}, {"Level1d", 17.5 + kFrame + 53}};
    auto scenes = ofType(all, "scene");
    // Has to stop the test on a mismatch, because the loop uses the index of a logged scene to
    // read from steps.
    ASSERT_EQ(scenes.size(), std::size(steps));
    for (size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_EQ(scenes[i]["name"], steps[i].scene);
        // Two frames, about 0.033 s, cover the gap between the request for a scene and its load at
        // the end of a frame.
        EXPECT_NEAR(scenes[i]["t"].get<double>(), steps[i].at, 2 * kFrame) << steps[i].scene;
    }

    std::vector<std::string> writes;
    // Joins key and value so that one comparison covers the names, the numbers and the order of
    // the writes. A deletion has no "value"; reading it here gives null, so it would show up as
    // "key=null" and fail the comparison.
    for (auto& e : ofType(all, "store")) writes.push_back(e["key"].get<std::string>() + "=" + e["value"].dump());
    // The level's shake counter stores its count when the program ends.
    EXPECT_EQ(writes, (std::vector<std::string>{"seting=2", "NewLeng=2", "LengSett=1", "AccelerationCounter=0"}));
    auto quality = ofType(all, "quality");
    ASSERT_EQ(quality.size(), 1u);
    EXPECT_EQ(quality[0]["level"], 4);
    // The menus' sounds; the level brings ambient sounds of its own.
    auto sounds = ofType(all, "sound");
    // The last scene is the level, as the steps above have already established, so its load time
    // is the border between menu sounds and level sounds.
    const double levelLoaded = scenes.back()["t"].get<double>();
    // Sounds logged at the very moment of the load are dropped as well, since the level's objects
    // can start theirs in that frame.
    std::erase_if(sounds, [&](const nlohmann::json& e) { return e["t"].get<double>() >= levelLoaded; });
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["clip"], "click");
    EXPECT_EQ(sounds[0]["object"], "Audio");
    EXPECT_NEAR(sounds[0]["t"].get<double>(), 10.5, 1e-4);

    // The LoadGame controls 5 s after the screen's first frame, both in one frame.
    nlohmann::json logo, cey;
    // A later event for the same object overwrites an earlier one, so what remains is the last
    // change of each.
    for (auto& e : ofType(all, "active")) {
        if (e["object"] == "BattnLogo") logo = e;
        if (e["object"] == "BattnCey") cey = e;
    }
    // Only logo needs the check. If cey was not found, its "frame" reads as null, which doesn't
    // equal logo's number, and the next line fails.
    ASSERT_FALSE(logo.is_null());
    EXPECT_EQ(logo["frame"], cey["frame"]);
    // The tap at 10.5 s loads the scene, its first frame is one frame later, and the 5 s count
    // from there: 10.5 + 0.017 + 5 = 15.517 s.
    EXPECT_NEAR(logo["t"].get<double>(), 10.5 + kFrame + 5, 1e-4);

    auto inspected = ofType(all, "inspect");
    ASSERT_EQ(inspected.size(), 3u);
    ASSERT_TRUE(inspected[0].contains("position") && inspected[0].contains("rotation"));
    // Where the object stands is up to the scene's layout. With these two fields erased, the exact
    // comparison pins the rest of the event and doesn't break when somebody moves the object.
    inspected[0].erase("position");
    inspected[0].erase("rotation");
    EXPECT_EQ(inspected[0], gloam::testing::parseJson(R"({"t": 7.0, "frame": 420, "type": "inspect", "object": "ENGLEN",
        "active": true, "visible": true, "components": ["Collider", "ENGLEN"]})"));
    EXPECT_EQ(inspected[1]["object"], "ContinueOFF");
    EXPECT_EQ(inspected[1]["active"], true);

    // The timeline says the same in words.
    EXPECT_NE(r.out.find("scene Leng loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("store LengSett = 1"), std::string::npos);
    EXPECT_NE(r.out.find("  70.517  scene Level1d loaded"), std::string::npos);
    EXPECT_NE(r.out.find("  77.000  run ended"), std::string::npos) << "5 s after the last input";

    // The same data folder again: the language was chosen, so the boot scene goes to the menu.
    const fs::path again = dir / "again.jsonl";
    // A second log file keeps the first run's events apart, while the shared data folder carries
    // the stored language over. Six seconds are enough to see the boot scene's 4.5 s run out.
    r = gloam({"run", "--scenes", shippedScenes(), "--data", (dir / "data").string(), "--seconds", "6", "--events",
               again.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    scenes = ofType(readEvents(again), "scene");
    // Exactly two scenes, Boot and its successor: Leng must not appear in between.
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "MainMenu");
    EXPECT_NEAR(scenes[1]["t"].get<double>(), 4.5, 2 * kFrame);
}

TEST_F(Program, LanguageTourChangesOnlyTheLanguageFromTheOptions) {
    auto dir = tempDir();
    const std::string data = (dir / "d").string();
    auto events = dir / "e.jsonl";
    auto r = gloam({"run", "--scenes", shippedScenes(), "--data", data, "--input",
                    (sourceDir() / "scenes" / "input" / "languages.txt").string(), "--events", events.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto all = readEvents(events);
    // Stricter than the first-run tour, which rules out errors only: here a warning, for instance
    // about a target that was not found, fails the test too.
    for (auto& e : ofType(all, "log")) EXPECT_EQ(e["level"], "info") << e.dump();
    // The option button's groups change one second after its touch at 11 s (frame 660), while covered.
    std::vector<std::string> at12;
    // Frame 720 is 12 s at 60 frames a second, 60 frames after the touch. Events about objects are
    // named by "object" and store events by "key", hence the nested fallback; the result reads
    // "active RUS" or "store NewLeng", in the order in which they were logged.
    for (auto& e : all)
        if (e["frame"] == 720) at12.push_back(e["type"].get<std::string>() + " " + e.value("object", e.value("key", "")));
    EXPECT_EQ(at12, (std::vector<std::string>{"active RUS", "active POR", "store NewLeng"}));
    // The list is sorted by key with capitals before small letters, so it isn't in the order of
    // writing. NewLeng ends at 3 where the first-run tour leaves 2, while the other two settings
    // have the same values as there.
    EXPECT_EQ(gloam({"store", "list", "--data", data}).out, "LengSett 1\nNewLeng 3\nseting 2\n");
    // The label is compared as UTF-8 bytes, so this also shows that text outside ASCII gets from
    // the scene file to the timeline unharmed.
    EXPECT_NE(r.out.find("Text_RU shows \"Новая игра\""), std::string::npos) << r.out;
}

TEST_F(Program, TheBootTimetableIsInGameTimeAtAnyFrameRate) {
    for (int fps : {24, 30, 60, 144}) {
        SCOPED_TRACE(fps);
        // Each rate gets a new folder, so that nothing stored by one run can alter the path the
        // next one takes out of the boot scene.
        auto dir = tempDir();
        auto events = dir / "e.jsonl";
        auto r = gloam({"run", "--scenes", shippedScenes(), "--data", (dir / "d").string(), "--fps", std::to_string(fps),
                        "--seconds", "5", "--events", events.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        auto scenes = ofType(readEvents(events), "scene");
        ASSERT_EQ(scenes.size(), 2u);
        EXPECT_EQ(scenes[1]["name"], "Leng");
        // Requested 4.5 s after the boot scene's first frame; loaded at the end of that frame.
        EXPECT_NEAR(scenes[1]["t"].get<double>(), 4.5 + 1.0 / fps, 1.0 / fps + 1e-4);
        // Ties the time to the frame number at the rate asked for, so the rate must really have
        // been applied and not just accepted.
        EXPECT_NEAR(scenes[1]["t"].get<double>(), scenes[1]["frame"].get<int64_t>() / double(fps), 1e-4);
    }
}

TEST_F(Program, InputsReachTheirTargetsAndMissingOnesAreWarnedAbout) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Hum", "components": [{"type": "SoundEmitter", "clip": "hum", "volume": 0.5}]},
        {"name": "Lamp", "active": false},
        {"name": "Shelf", "children": [{"name": "Book"}]},
        {"name": "Sign", "components": [{"type": "TextLabel", "text": "Exit"}]}]})");
    auto input = write(dir, "in.txt", R"(
2 inspect Sign
1 send Hum Play
1.5 activate Lamp
2 deactivate Shelf/Book
2 inspect :SoundEmitter
3 tap Ghost
3 send Lamp Flicker 2
4 quit
9 activate Ghost
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    auto all = r.events;
    auto sounds = ofType(all, "sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["clip"], "hum");
    EXPECT_EQ(sounds[0]["volume"], 0.5);
    EXPECT_EQ(sounds[0]["t"], 1.0);
    auto active = ofType(all, "active");
    // Lamp is inactive from the start, yet only its later activation counts: the two events are
    // the two changes the script makes.
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]["object"], "Lamp");
    EXPECT_EQ(active[0]["active"], true);
    EXPECT_EQ(active[0]["t"], 1.5);
    // The script gives the path Shelf/Book, but the log names the object by its own name.
    EXPECT_EQ(active[1]["object"], "Book");
    EXPECT_EQ(active[1]["active"], false);
    auto inspected = ofType(all, "inspect");
    ASSERT_EQ(inspected.size(), 2u);
    EXPECT_EQ(inspected[0]["object"], "Sign");
    // A target that begins with a colon is looked up by component type, and Hum is the object that
    // carries a SoundEmitter. Both inspects are due at 2 s and run in the order of their lines.
    EXPECT_EQ(inspected[1]["object"], "Hum");
    EXPECT_EQ(inspected[1]["components"], nlohmann::json::array({"SoundEmitter"}));
    EXPECT_NE(r.out.find("   2.000    Sign shows \"Exit\""), std::string::npos) << r.out;

    std::vector<std::string> logs;
    for (auto& e : ofType(all, "log")) logs.push_back(e["level"].get<std::string>() + ": " + e["text"].get<std::string>());
    // Two, not three: the activate line at 9 s also names Ghost, but quit has ended the run by
    // then, so it gives no warning.
    ASSERT_EQ(logs.size(), 2u) << r.out;
    // The message starts with the script's path and line number, so that its writer can go
    // straight to the line.
    EXPECT_NE(logs[0].find("warning: " + input.string() + ":7: tap: no object 'Ghost'"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("Flicker"), std::string::npos) << logs[1];  // Lamp has no such operation
    EXPECT_NE(r.out.find("   4.000  run ended"), std::string::npos) << "quit ends the run at its time\n" << r.out;
}

TEST_F(Program, InspectShowsTurnsAnimatorsEffectsTheFaderAndTheLook) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Door", "rotation": [0, 90, 0], "components": [{"type": "PoseAnimator", "controller": {
            "states": ["Shut", {"name": "Open", "length": 1}], "transitions": [{"from": "Shut", "to": "Open", "duration": 2}]}}]},
        {"name": "Cam", "components": [{"type": "Camera"}, {"type": "VhsTrackingEffect", "enabled": false, "strength": 0.4},
                                       {"type": "FilmNoiseEffect", "grain": 0.25}]},
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Player", "children": [{"name": "LookPad", "components": [{"type": "TouchLook", "horizontalSensitivity": 0.7}]}]}]})");
    auto input = write(dir, "in.txt", R"(
0.5 inspect Fader
1 inspect Fader
1 inspect Door
2 inspect Cam
2 inspect Player
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::vector<nlohmann::json>> seen;
    // Grouped by object, each group in time order, so the checks needn't depend on how different
    // objects' inspects interleave.
    for (auto& e : ofType(r.events, "inspect")) seen[e["object"].get<std::string>()].push_back(e);
    ASSERT_EQ(seen["Door"].size(), 1u) << r.out;
    // The reference stays valid although seen[...] below may add entries, because inserting into a
    // std::map doesn't move the existing ones. For the same reason an object that was not
    // inspected shows as a size of 0, not as an exception.
    const nlohmann::json& door = seen["Door"][0];
    EXPECT_EQ(door["rotation"], nlohmann::json::array({0.0, 90.0, 0.0}));
    // Half way through its two-second blend from Shut to Open.
    EXPECT_EQ(door["animator"]["state"], "Shut") << door.dump();
    // In the middle of a blend the old state is still the current one and the new one is reported
    // as "next".
    EXPECT_EQ(door["animator"]["next"], "Open") << door.dump();
    EXPECT_NE(r.out.find("Door animator in Shut"), std::string::npos) << r.out;

    ASSERT_EQ(seen["Cam"].size(), 1u);
    // 0.4 has no exact form in binary. Held as a float and written out as a double it becomes
    // 0.4000000059604645, while 0.25 is exact and stays as it is. The scene doesn't set
    // "scratches", so its 1.0 is the component's default. Effects are listed in component order,
    // with disabled ones included.
    EXPECT_EQ(seen["Cam"][0]["effects"], gloam::testing::parseJson(R"([
        {"effect": "VhsTrackingEffect", "enabled": false, "strength": 0.4000000059604645},
        {"effect": "FilmNoiseEffect", "enabled": true, "grain": 0.25, "scratches": 1.0}])"));
    EXPECT_NE(r.out.find("Cam effect VhsTrackingEffect off, strength"), std::string::npos) << r.out;

    // The fader clears at 0.6 a second (both overlay passes), from opaque at its first frame.
    ASSERT_EQ(seen["Fader"].size(), 2u);
    // The first frame is one frame into the run, so by 0.5 s the fader has been clearing for 0.483
    // s: 1 - 0.6 * 0.483 = 0.71. The line after works out to 0.41 at 1 s. The tolerance of 0.01 is
    // what the fader moves in a single frame.
    EXPECT_NEAR(seen["Fader"][0]["fader"]["opacity"].get<double>(), 1 - 0.6 * (0.5 - kFrame), 0.01) << r.out;
    EXPECT_NEAR(seen["Fader"][1]["fader"]["opacity"].get<double>(), 1 - 0.6 * (1 - kFrame), 0.01) << r.out;
    EXPECT_EQ(seen["Fader"][1]["fader"]["direction"], -1);

    ASSERT_EQ(seen["Player"].size(), 1u);
    // The TouchLook sits on the child LookPad, yet inspecting Player reports it. The vertical
    // value isn't in the scene file, so 0.5 is the default.
    EXPECT_EQ(seen["Player"][0]["look"], gloam::testing::parseJson(R"({"horizontal": 0.7, "vertical": 0.5})"));
    EXPECT_NE(r.out.find("Player look sensitivity 0.7 x 0.5"), std::string::npos) << r.out;
}

TEST_F(Program, TargetsPreferActiveObjectsThenSceneOrder) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    // The order matters here. Old comes before New and the top-level Twin before the one in Hall,
    // and both of the earlier ones are inactive. A lookup that took the first match in scene order
    // would pick the wrong object in each pair.
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Old", "active": false, "components": [{"type": "TextLabel", "text": "old"}]},
        {"name": "New", "components": [{"type": "TextLabel", "text": "new"}]},
        {"name": "Twin", "active": false},
        {"name": "Hall", "children": [{"name": "Twin", "components": [{"type": "TextLabel", "text": "in the hall"}]}]}]})");
    struct Case {
        const char* target;
        const char* object;  // inspected; empty: not found
        bool visible;
        const char* label;
    };
    const Case cases[] = {
        {":TextLabel", "New", true, "new"},   // active objects before inactive ones
        {"Twin", "Twin", true, "in the hall"},
        {"Old", "Old", false, "old"},          // an inactive object is still found
        {"Hall/Twin", "Twin", true, "in the hall"},
        {":Text", "", false, ""},              // a script's whole name, not a part of it
        {"Nobody", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The target is quoted in the script, so quotes have to be stripped before the lookup.
        // Each pass overwrites in.txt and reuses the folder.
        auto input = write(dir, "in.txt", std::string("1 inspect \"") + c.target + "\"\n");
        auto r = runFolder(dir, input);
        ASSERT_EQ(r.status, 0) << r.err;
        auto all = r.events;
        auto inspected = ofType(all, "inspect");
        if (!*c.object) {
            EXPECT_TRUE(inspected.empty());
            auto logs = ofType(all, "log");
            ASSERT_EQ(logs.size(), 1u);
            // A target that isn't there costs a warning and nothing more; the run has already been
            // checked to end with status 0.
            EXPECT_EQ(logs[0]["level"], "warning");
            // There is no inspect event to look at in this case, and the checks below read the
            // first one.
            continue;
        }
        ASSERT_EQ(inspected.size(), 1u);
        EXPECT_EQ(inspected[0]["object"], c.object);
        EXPECT_EQ(inspected[0]["visible"], c.visible);
        EXPECT_NE(r.out.find(std::string("shows \"") + c.label + "\""), std::string::npos) << r.out;
    }
}

TEST_F(Program, AccelerometerInputReachesTheGameAndWhatScriptsDoAtExitIsLogged) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Counter", "components": [{"type": "Shake", "view": {"counter": "Count"}}]},
        {"name": "Count", "components": [{"type": "TextLabel", "text": "0"}]}]})");
    // Four samples must give a count of 2: what is counted is windows that held a jolt, not
    // samples. Both samples at 2 s arrive in the same frame.
    auto input = write(dir, "in.txt", "1 accel 0 1 0\n1.1 accel 0.5 2.5 0\n2 accel 3 0 0\n2 accel 0 0 3\n");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    // Two windows held a jolt; the count is stored when the counter goes at program exit.
    auto all = r.events;
    auto stored = ofType(all, "store");
    // A single write for the whole run: the count is kept in memory while jolts come in, and
    // stored once at the end.
    ASSERT_EQ(stored.size(), 1u) << r.out;
    EXPECT_EQ(stored[0]["key"], "AccelerationCounter");
    EXPECT_EQ(stored[0]["value"], 2);
    EXPECT_TRUE(ofType(all, "destroyed").empty()) << "exit does not list every object";
    // The store line must come before the closing line, so the timeline has to stay open while the
    // scripts shut down. If the store line were absent, find would return npos, the largest value,
    // and this would fail as well.
    EXPECT_LT(r.out.find("store AccelerationCounter = 2"), r.out.find("run ended"));
}

TEST_F(Program, StartsAtAnotherSceneOfTheBuildOrStopsForGood) {
    auto dir = tempDir();
    auto events = dir / "e.jsonl";
    auto r = gloam({"run", "--scenes", shippedScenes(), "--data", (dir / "d").string(), "--start", "Level1d",
                    "--seconds", "1", "--events", events.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto scenes = ofType(readEvents(events), "scene");
    // One scene event only: --start goes straight to the level without passing through the boot
    // scene.
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["name"], "Level1d");

    r = gloam({"run", "--scenes", shippedScenes(), "--data", (dir / "d").string(), "--start", "Nowhere"});
    // An unknown start scene and an unreadable scenes folder both end with status 1, the result of
    // a command that was well formed but could not be carried out. Mistakes in the arguments
    // themselves give kExitUsage.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nowhere"), std::string::npos) << r.err;
    r = gloam({"run", "--scenes", (dir / "missing").string(), "--data", (dir / "d").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not start"), std::string::npos) << r.err;
}

TEST_F(Program, ABadInputScriptStopsTheRunBeforeAnythingRuns) {
    auto dir = tempDir();
    // The first line is good and the second isn't, which shows that the whole script is parsed
    // before any of it is played.
    auto input = write(dir, "bad.txt", "1 tap ENGLEN\n2 tapp StartGame\n");
    auto events = dir / "e.jsonl";
    auto r = gloam({"run", "--data", (dir / "d").string(), "--input", input.string(), "--events", events.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(input.string() + ":2: unknown verb 'tapp'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Neither the log nor the data folder may exist afterwards. The script therefore has to be
    // parsed before the log is opened and before the settings store can create anything; moving
    // either step forward breaks this.
    EXPECT_FALSE(fs::exists(events));
    EXPECT_FALSE(fs::exists(dir / "d"));

    r = gloam({"run", "--data", (dir / "d").string(), "--input", (dir / "none.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open the input script"), std::string::npos) << r.err;
}

TEST_F(Program, BadOptionsAreNamedAndNothingRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // A word starting with two dashes is not taken as a value, so "--input --events x" lacks one,
    // while "-2" does reach --seconds and is refused for its range. An unknown option is named
    // without its "=1" part and wherever it stands. 99999999999 is a whole number but exceeds the
    // 2147483647 that a 32-bit int can hold, so it gets the same message as a word.
    const Case cases[] = {
        {{}, "say what to do"},
        {{"fly"}, "unknown command 'fly'"},
        {{"run", "--fps", "0"}, "--fps needs a whole number from 1 to 1000, got '0'"},
        {{"run", "--fps", "sixty"}, "--fps needs a whole number"},
        {{"run", "--display", "1920"}, "--display needs a size WxH such as 2560x1440, got '1920'"},
        {{"run", "--display", "0x720"}, "--display needs a size WxH"},
        {{"run", "--display", "1920x-1"}, "--display needs a size WxH"},
        {{"run", "--seconds", "-2"}, "--seconds needs a number above 0"},
        {{"run", "--seconds", "soon"}, "--seconds needs a number above 0"},
        {{"run", "--seed", "1.5"}, "--seed needs a whole number"},
        {{"run", "--seed"}, "--seed needs a value"},
        {{"run", "--input", "--events", "x"}, "--input needs a value"},
        {{"run", "--colour", "red"}, "unknown option --colour for run"},
        {{"run", "--bogus"}, "unknown option --bogus for run"},
        {{"run", "--bogus=1"}, "unknown option --bogus for run"},
        {{"run", "--seed", "2", "--bogus", "--fps", "30"}, "unknown option --bogus for run"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"check", "--bogus"}, "unknown option --bogus for check"},
        {{"run", "extra"}, "run takes no argument 'extra'"},
        {{"run", "--scenes="}, "--scenes needs a value"},
        {{"store"}, "store needs a command"},
        {{"store", "wipe"}, "store has no command 'wipe'"},
        {{"store", "get"}, "usage: gloam store get KEY"},
        {{"store", "set", "Sen"}, "usage: gloam store set KEY N"},
        {{"store", "set", "Sen", "high"}, "a setting is a whole number, got 'high'"},
        {{"store", "set", "Sen", "99999999999"}, "a setting is a whole number"},
        {{"store", "list", "--verbose", "1"}, "unknown option --verbose for store"},
        {{"store", "list", "--verbose"}, "unknown option --verbose for store"},
    };
    for (const Case& c : cases) {
        auto r = gloam(c.args);
        EXPECT_EQ(r.status, gloam::app::kExitUsage) << c.message;
        // Looks for part of the message, so some cases pin the full wording with the offending
        // value and others just its beginning.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << r.err;
        EXPECT_NE(r.err.find("gloam --help"), std::string::npos);
        // Complaints go to standard error alone, so a script that captures standard output gets
        // nothing from a refused command.
        EXPECT_EQ(r.out, "");
    }
    // Help that was asked for is a success and is printed to standard output, unlike the hint that
    // follows a usage error.
    auto help = gloam({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"gloam run", "--scenes", "--data", "--start", "--seed", "--fps", "--display", "--seconds", "--input",
                             "--events", "store list", "store get", "store set", "store delete", "tap", "send",
                             "activate", "deactivate", "inspect", "key", "accel", "quit"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // There is one help text for all commands; asking for it after a command doesn't narrow it.
    EXPECT_EQ(gloam({"run", "--help"}).out, help.out);
}

TEST_F(Program, StoreCommandsReadAndEditTheSettings) {
    auto dir = tempDir();
    const std::string data = (dir / "d").string();
    // The data folder doesn't exist yet. That counts as having no settings, not as an error.
    auto r = gloam({"store", "list", "--data", data});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(gloam({"store", "set", "LengSett", "1", "--data", data}).status, 0);
    // The option may stand before the subcommand and take its value after an equals sign, and "-3"
    // is read as a negative number, not as an option.
    EXPECT_EQ(gloam({"store", "--data=" + data, "set", "Sen", "-3"}).status, 0);
    r = gloam({"store", "list", "--data", data});
    EXPECT_EQ(r.out, "LengSett 1\nSen -3\n");
    r = gloam({"store", "get", "Sen", "--data", data});
    EXPECT_EQ(r.out, "-3\n");
    // A successful get prints the bare number and no remark, so its output can be used as it is.
    EXPECT_EQ(r.err, "");
    r = gloam({"store", "get", "CON", "--data", data});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");  // absent reads 0, and says so
    EXPECT_NE(r.err.find("CON is not stored"), std::string::npos);
    EXPECT_EQ(gloam({"store", "delete", "Sen", "--data", data}).status, 0);
    // Deleting a key twice is allowed: the second time succeeds with a note, since the key is gone
    // either way.
    r = gloam({"store", "delete", "Sen", "--data", data});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Sen was not stored"), std::string::npos);
    // A key the game never reads is refused, naming the game's keys, unless forced.
    r = gloam({"store", "set", "Seting", "2", "--data", data});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gloam: warning: the game does not use the key 'Seting' (its keys: LengSett, NewLeng, seting, Sen, CON, "
                     "AccelerationCounter); nothing stored (--force stores it all the same)\n");
    // Opens the folder afresh, so this checks what the refused command left on disk. "Seting"
    // differs from the game's "seting" only in its first letter, which shows that keys are
    // case-sensitive.
    EXPECT_EQ(gloam::SettingsStore{fs::path(data)}.hasKey("Seting"), false);
    r = gloam({"store", "set", "Seting", "2", "--force", "--data", data});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("stored as --force asks"), std::string::npos);
    // Deleting needs no --force even for a key the game doesn't use, so a forced entry is easy to
    // get rid of.
    EXPECT_EQ(gloam({"store", "delete", "Seting", "--data", data}).status, 0);
    // The game reads what the store commands wrote.
    gloam::SettingsStore store{fs::path(data)};
    // An exact comparison: Sen and Seting were deleted, and reading the absent CON earlier must
    // not have created an entry for it.
    EXPECT_EQ(store.entries(), (std::map<std::string, int>{{"LengSett", 1}}));
}

}  // namespace

namespace {

// A settings file found unusable as the run starts is told where the player and tools look: on
// the timeline, in the event log and on standard error, naming the file and the problem.
TEST_F(Program, ARunTellsOfABadSettingsFile) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": []})");
    // Has to come before the next line, because write doesn't create folders and would otherwise
    // leave no file without saying so.
    fs::create_directories(dir / "d");
    // One entry is bad and one is good. The file as a whole is still a JSON object, so the good
    // entry can be rescued.
    write(dir / "d", "settings.json", R"({"Sen": 0.5, "LengSett": 1})");
    const fs::path events = dir / "e.jsonl";
    auto r = gloam({"run", "--scenes", dir.string(), "--data", (dir / "d").string(), "--seconds", "0.1", "--events",
                    events.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = (dir / "d" / "settings.json").string();
    const std::string problem = "Settings file " + file + ": \"Sen\" holds 0.5, not a whole number";
    EXPECT_NE(r.out.find("warning: " + problem), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("gloam: warning: " + problem), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kept as " + file + ".corrupt"), std::string::npos) << r.err;
    bool inLog = false;
    // The message must begin with the problem but may go on after it, so find has to give 0, not
    // just any position.
    for (auto& e : ofType(readEvents(events), "log")) inLog = inLog || e["text"].get<std::string>().find(problem) == 0;
    EXPECT_TRUE(inLog);
    // Read by a new command after the run: the original was moved aside, so LengSett must still be
    // found in the data folder through the settings the run left behind.
    EXPECT_EQ(gloam({"store", "get", "LengSett", "--data", (dir / "d").string()}).out, "1\n") << "the good key is kept";
}

TEST_F(Program, StoreCommandsThatCannotWriteFailWithOneMessage) {
    auto dir = tempDir();
    write(dir, "plain", "x");
    // A plain file stands where the data folder should be, so the system refuses any path below it
    // with "Not a directory".
    const std::string notAFolder = (dir / "plain").string();
    auto unwritable = gloam({"store", "set", "Sen", "3", "--data", notAFolder});
    EXPECT_EQ(unwritable.status, gloam::app::kExitFailed);
    // The whole of standard error is compared, which is how the test proves that the failure is
    // told once and not again by another layer.
    EXPECT_EQ(unwritable.err, "gloam: Settings could not be written to " + notAFolder + "/settings.json: Not a directory\n");
    // A bad file is told of, kept aside, and the setting still stored.
    fs::create_directories(dir / "d");
    // The text breaks off in the middle, so nothing in it can be rescued. That is why CON is
    // absent from the list checked below, unlike the good key of a file that merely holds one
    // wrong value.
    write(dir / "d", "settings.json", "{\"CON\": 1,");
    auto r = gloam({"store", "set", "Sen", "3", "--data", (dir / "d").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("gloam: Settings file " + (dir / "d" / "settings.json").string() + " is not a JSON object"),
              std::string::npos) << r.err;
    EXPECT_EQ(gloam({"store", "list", "--data", (dir / "d").string()}).out, "Sen 3\n");
    // A read-only file is not replaced: the command fails and says why, once.
    fs::permissions(dir / "d" / "settings.json", fs::perms::owner_read);
    r = gloam({"store", "set", "CON", "4", "--data", (dir / "d").string()});
    EXPECT_EQ(r.status, gloam::app::kExitFailed);
    // Again compared in full, to catch a second message about the same failure. The list after it
    // still shows Sen 3 and no CON: the file was left as it was.
    EXPECT_EQ(r.err, "gloam: Settings file " + (dir / "d" / "settings.json").string() +
                         " is read-only; it is left as it is and changes are kept for this run only\n");
    EXPECT_EQ(gloam({"store", "list", "--data", (dir / "d").string()}).out, "Sen 3\n");
}

// Output that does not reach its file (a full disk: /dev/full) fails the command, with a message,
// though every line was written into a buffer without complaint.
TEST_F(Program, OutputThatCannotBeWrittenFailsTheCommand) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [{"name": "A"}]})");
    const std::vector<std::string> run = {"run", "--scenes", dir.string(), "--data", (dir / "d").string(), "--seconds", "0.1"};
    std::vector<std::string> toFull = run;
    toFull.insert(toFull.end(), {"--events", "/dev/full"});
    // /dev/full opens normally and refuses data only when it is really written out, so the failure
    // appears at a flush or close. The command has to check its streams after that point to notice
    // it.
    auto r = gloam(toFull);
    EXPECT_EQ(r.status, gloam::app::kExitFailed);
    EXPECT_NE(r.err.find("gloam: writing the event log /dev/full failed"), std::string::npos) << r.err;

    // The same requirement for standard output, tried with a run's timeline and with a store
    // listing.
    for (const auto& args : {run, std::vector<std::string>{"store", "list", "--data", (dir / "d").string()}}) {
        // Opened anew for each pass, because a stream that has failed keeps its error state and
        // would make the next pass fail from the start.
        std::ofstream full("/dev/full");
        ASSERT_TRUE(full.is_open());
        std::ostringstream err;
        // Calls gloamMain directly, since the gloam helper writes to string streams, which can't
        // run full. An empty listing would write nothing and so could not fail, hence the stored
        // setting.
        gloamMain({"store", "set", "Sen", "1", "--data", (dir / "d").string()}, full, err);  // something to list
        std::ostringstream err2;
        // Has an error stream of its own, so the message checked next can come only from this
        // command.
        EXPECT_EQ(gloamMain(args, full, err2), gloam::app::kExitFailed) << args[0];
        EXPECT_NE(err2.str().find("gloam: writing to standard output failed"), std::string::npos) << err2.str();
    }
}

TEST_F(Program, ThePlayerWalksLooksIsPlacedHurtAndDies) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Floor", "position": [10, -0.1, 10],
         "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
        {"name": "Dead", "active": false},
        {"name": "Player", "tag": "Player", "position": [5, 0, 5], "components": [
          {"type": "CharacterController"},
          {"type": "FirstPersonKit", "walkSpeed": 2, "camera": "Player/Eyes"},
          {"type": "PlayerDamageReceiver", "activateOnDeath": ["Dead"]}],
         "children": [{"name": "Eyes", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]}]})");
    auto input = write(dir, "in.txt", R"(
0.5 walk 5 9
3 look 90 20
3 place 15 0 15
4 send Player Damage 60
4.5 send Player Damage 60
5 quit
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    auto all = r.events;
    for (auto& e : ofType(all, "log")) EXPECT_EQ(e["level"], "info") << r.out;  // every player verb found the player
    auto damage = ofType(all, "damage");
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[0]["object"], "Player");
    EXPECT_EQ(damage[0]["amount"], 60.0);
    // The two hits show a starting health of 100: 100 - 60 = 40, and then 40 - 60 would be -20 but
    // is held at 0.
    EXPECT_EQ(damage[0]["health"], 40.0);
    EXPECT_EQ(damage[1]["health"], 0.0);
    auto death = ofType(all, "death");
    ASSERT_EQ(death.size(), 1u);
    EXPECT_EQ(death[0]["object"], "Player");
    // The death is logged at the time of the second hit, not a frame or more later.
    EXPECT_EQ(death[0]["t"], 4.5);
    auto active = ofType(all, "active");
    // Must stop the test if the list is empty, because back() may not be called on an empty
    // vector.
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active.back()["object"], "Dead");
    EXPECT_NE(r.out.find("Player hurt by 60, health 40"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Player died"), std::string::npos) << r.out;
}

// A pause holds game time from the next frame on; while it stands still a line's "+frames" says
// which frame it belongs to, and a long pause does not end the run as a stuck clock would.
TEST_F(Program, APauseHoldsGameTimeAndFramesAfterATimeSayWhichFrame) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [{"name": "A", "active": false}, {"name": "B", "active": false}]})");
    auto input = write(dir, "in.txt", R"(
1        pause
1+1      pause       # paused already: a warning
1+30     activate A
1+7000   activate B  # two minutes of frames into the pause
1+8000   resume
1.5      pause
1.5      resume      # within one frame: nothing stands still
2        quit
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> seen;
    for (auto& e : ofType(r.events, "active")) seen.push_back(e["object"].get<std::string>() + " at frame " + std::to_string(e["frame"].get<int>()) + ", " + e["t"].dump() + " s");
    // 1 s is frame 60, so 1+30 is frame 90 and 1+7000 is frame 7060. Both events carry the time
    // 1.0 because the clock stood still in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"A at frame 90, 1.0 s", "B at frame 7060, 1.0 s"}));
    EXPECT_NE(r.out.find("in.txt:3: pause: the game is paused already"), std::string::npos) << r.out;
    // The resume at 1+8000 is frame 8060, and the way from 1 s to the quit at 2 s takes 60 more
    // frames, which makes 8120. The pause and resume at 1.5 s share a frame and must add none.
    EXPECT_NE(r.out.find("run ended (frame 8120)"), std::string::npos) << "a second of game time after the resume";
    EXPECT_EQ(r.out.find("stood still"), std::string::npos);
}

// Late in a run the clock's time drifts from round times (frame 2400 is at 40.000002 s): a pause
// at 40 s still holds the frames named "40+N" after it, as a shot of the pause screen needs.
TEST_F(Program, FramesAfterATimeKeepTheirFrameLateInARun) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [{"name": "A", "active": false}, {"name": "B", "active": false}]})");
    auto input = write(dir, "in.txt", "40 pause\n40+3 activate A\n40+6 resume\n40.5 activate B\n41 quit\n");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> seen;
    for (auto& e : ofType(r.events, "active")) seen.push_back(e["object"].get<std::string>() + " at frame " + std::to_string(e["frame"].get<int>()));
    // 40 s is frame 2400, so A comes at 2403. The resume at 40+6 is frame 2406, and the 0.5 s of
    // game time to 40.5 are 30 frames more: 2436. Being one frame out at the pause would shift
    // these numbers.
    EXPECT_EQ(seen, (std::vector<std::string>{"A at frame 2403", "B at frame 2436"}));
}

TEST_F(Program, WalkAndLookReachNothingWhileTheTouchControlsAreOff) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Controls", "tag": "OVLY", "active": false},
        {"name": "Player", "tag": "Player", "components": [{"type": "CharacterController"},
          {"type": "FirstPersonKit", "camera": "Player/Eyes"}],
         "children": [{"name": "Eyes", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]}]})");
    auto input = write(dir, "in.txt", R"(
0.5 walk 5 9
0.5 look 90 20
1 place 2 0 2
2 activate Controls
2.5 walk 5 9
2.5 look 90 20
3 quit
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> warnings;
    // Treating the message as a path and taking its file name cuts off everything up to the last
    // slash, so the temporary folder drops out and "in.txt:2: walk: ..." remains. This works as
    // long as the message itself contains no slash.
    for (auto& e : ofType(r.events, "log"))
        if (e["level"] == "warning") warnings.push_back(fs::path(e["text"].get<std::string>()).filename().string());
    // place is a tool and works; once the overlay is on, walk and look reach the player again.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "in.txt:2: walk: the touch controls (the overlay tagged \"OVLY\") are switched off; the player does not move",
                            "in.txt:3: look: the touch controls (the overlay tagged \"OVLY\") are switched off; the player does not move"}))
        << r.out;
}

// What a designer asks of anything that moves: where it is, where its agent is going, how the
// player's health stands.
TEST_F(Program, InspectTellsWhereThingsAreWhereTheyWalkAndThePlayersHealth) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Floor", "position": [10, -0.1, 10],
         "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
        {"name": "Post", "position": [15, 0, 10], "components": [{"type": "AI.Waypoint"}]},
        {"name": "Walker", "position": [5, 0, 10], "components": [
          {"type": "NavAgent", "speed": 1},
          {"type": "AI.MonsterAI", "movementType": 1, "minPatroolDelay": 0.5, "maxPatroolDelay": 0.5}]},
        {"name": "Player", "tag": "Player", "position": [2, 0, 2], "components": [
          {"type": "CharacterController"},
          {"type": "FirstPersonKit", "camera": "Player/Eyes"},
          {"type": "PlayerDamageReceiver"}],
         "children": [{"name": "Eyes", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]}]})");
    auto input = write(dir, "in.txt", R"(
0.25 inspect Walker
2.5 inspect Walker
3 send Player Damage 30
3.5 inspect Player
4 quit
)");
    auto r = runFolder(dir, input);
    ASSERT_EQ(r.status, 0) << r.err;
    auto inspected = ofType(r.events, "inspect");
    // Two inspects of Walker and one of Player, in time order; index 2 below is therefore the
    // player.
    ASSERT_EQ(inspected.size(), 3u);
    EXPECT_EQ(inspected[0]["position"], nlohmann::json::array({5.0, 0.0, 10.0}));
    EXPECT_EQ(inspected[2]["position"], nlohmann::json::array({2.0, 0.0, 2.0}));
    // Walker's x at 2.5 s is checked only up to "7.": 5 plus about 2 m of walking, where the sway
    // makes the decimals unfit to pin. At 0.25 s it is still in its 0.5 s wait and has no path.
    // The player's health is 100 - 30 = 70.
    for (const char* line : {"   0.250    Walker at (5.00, 0.00, 10.00)", "   0.250    Walker agent standing (no path)",
                             // Waited 0.5 s, then 2 s at 1 m/s toward the post 10 m away, swaying.
                             "   2.500    Walker at (7.", "   2.500    Walker agent walking to (15.00, 0.00, 10.00), ",
                             "   3.500    Player at (2.00, 0.00, 2.00)", "   3.500    Player health 70"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// A lamp whose second bulb was never wired fails every frame: 36,000 times in ten minutes. The
// loader names the field, the error is told once, and the timeline stays a handful of lines.
TEST_F(Program, TenMinutesWithAnUnsetPerFrameReferencePrintAHandfulOfLines) {
    auto dir = tempDir();
    write(dir, "build.json", R"({"scenes": ["Room"]})");
    // Only "lamp" is given; "lamp1" is left out, and that is the field both messages below must
    // name.
    write(dir, "Room.json", R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "Bulb"},
        {"name": "Lamp", "components": [{"type": "CharacteLamp", "lamp": "Bulb"}]}]})");
    // No --events here: the timeline on standard output is what has to stay short.
    auto r = gloam({"run", "--scenes", dir.string(), "--data", (dir / "d").string(), "--seconds", "600"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    // Each test of the condition first adds an empty string and then reads into it, so the loop
    // needs no body. The read that fails at the end leaves one empty entry behind: lines.size() is
    // one more than the lines printed, and the limit below allows 13 of them.
    for (std::istringstream in(r.out); std::getline(in, lines.emplace_back());) {
    }
    EXPECT_LT(lines.size(), 15u) << r.out;
    EXPECT_NE(r.out.find("warning: " + (dir / "Room.json").string() +
                         ": object 'Lamp': component 'CharacteLamp': field 'lamp1': not set, and the script needs it"),
              std::string::npos)
        << r.out;
    // Finding the text shows only that the error was told. That it isn't repeated for each of the
    // run's frames follows from the limit on the number of lines.
    EXPECT_NE(r.out.find("error: Lamp:CharacteLamp: Tick: field 'lamp1' is not set: used a reference to a missing or "
                         "destroyed object"),
              std::string::npos)
        << r.out;
}

}  // namespace
