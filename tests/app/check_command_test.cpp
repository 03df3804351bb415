// `gloam check`: a table of broken levels, one mistake each, against the line the checker must
// print for it; a clean level and the shipped scenes pass, --strict makes warnings fail.
#include "shipped_run.h"

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using gloam::testing::ShippedScriptTest;
using gloam::testing::sourceDir;

// The smallest level the checker finds nothing in: a fader, nothing else.
constexpr const char* kFader = R"({"name": "Fader", "components": [{"type": "FadeInOut"}]})";

// Rows fill these fields by position, so their order is part of the table's format. A row that
// sets a late field must spell out those before it: the level without a fader passes "" for build
// and top just to reach false.
struct Broken {
    const char* mistake;
    std::string objects;     // the level's objects after the fader, as JSON list items
    // Matched as a substring of the output. "<scenes>" in it stands for the temporary folder, and
    // whether it starts with "error: " also decides the exit status the test expects.
    std::string line;        // what the checker must print (a part of the line)
    // Pasted in right after the scenes list, so a non-empty value must bring its own leading
    // comma, as in , "scene": ["X"].
    std::string build = {};  // extra keys of build.json
    // Pasted in after the closing bracket of the objects list, so it needs a leading comma too.
    std::string top = {};    // extra keys of the scene file
    bool fader = true;
};

// A floor of 10 x 10 m about the origin that the navigation mesh is built on, and a second one
// 20 m east of it that no path joins to the first.
constexpr const char* kFloor =
    R"({"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [10, 0.2, 10]}, {"type": "NavMeshSource"}]})";
// Centred at x = 25 and 6 m wide, it spans x from 22 to 28, while the floor ends at x = 5. Both
// boxes are 0.2 m thick and centred at y = -0.1, so their tops lie at y = 0, the height the agents
// and the reachable waypoints are placed at.
constexpr const char* kIsland =
    R"({"name": "Island", "position": [25, -0.1, 0], "components": [{"type": "Collider", "size": [6, 0.2, 6]}, {"type": "NavMeshSource"}]})";
// It has no position of its own, and the expected messages place it at (0.00, 0.00, 0.00), the
// middle of kFloor. Rows using it therefore test the waypoint or the player, not where the monster
// stands.
constexpr const char* kMonster = R"({"name": "Monster", "components": [{"type": "NavAgent"}, {"type": "AI.MonsterAI"}]})";
// The separator goes in only once something has been written, so {a, b} gives "a, b" with no comma
// at either end, which JSON would reject. Parts are expected to be non-empty.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Each call to check() writes a small scenes folder, runs the checker on it within the test
// process and returns the exit status with both output streams. Calls in one test share the
// folder, but all three files are rewritten each time, so nothing of an earlier level is left in
// them.
class Check : public ShippedScriptTest {
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    // A scenes folder with "Level" (and its parts in Level/) and runs `gloam check` on it.
    Result check(const Broken& b, std::vector<std::string> extra = {}) {
        const fs::path scenes = dir_ / "scenes";
        // Makes both the scenes folder and Level/ in it, and accepts that they exist from an
        // earlier call. It must come before the writes, since an ofstream does not create folders
        // and would fail without a word here.
        fs::create_directories(scenes / "Level");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the checker reads it.
        std::ofstream(scenes / "build.json") << R"({"scenes": ["Level"])" << b.build << "}";
        // The comma is written only when there is both a fader and something after it. With no
        // objects the list holds the fader alone; with fader false and a Box it holds the Box
        // alone.
        std::ofstream(scenes / "Level.json") << R"({"objects": [)" << (b.fader ? kFader : "")
                                              << (b.fader && !b.objects.empty() ? ", " : "") << b.objects << "]" << b.top << "}";
        // Written for each level, though only the rows with an "include" refer to it. Lying there
        // unreferenced it must cause no finding, or the clean level would fail.
        std::ofstream(scenes / "Level/part.json") << R"({"objects": [{"name": "Part"}]})";
        std::vector<std::string> args{"check", "--scenes", scenes.string()};
        // The extras go last: either a flag such as --strict or the name of a scene to check.
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        const int status = gloam::app::gloamMain(args, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(Check, EachMistakeIsNamedOnALineOfItsOwn) {
    // A level may print further lines, since the expected one is searched for in the whole output.
    // A warning row has a tighter limit: its plain run must exit with 0, so its level must not
    // cause an error as well.
    const Broken table[] = {
        {"a needed reference left unset",
         R"({"name": "Totem", "components": [{"type": "PicapTotem", "TotemOFF": "Totem", "TotemON": "Totem"}]})",
         "error: " "<scenes>/Level.json: object 'Totem': component 'PicapTotem': field 'PlayerCamera': not set, and the script needs it"},
        {"an empty entry in a list of references",
         R"({"name": "P", "components": [{"type": "PlayerDamageReceiver", "activateOnDeath": ["Fader", null]}]})",
         "error: <scenes>/Level.json: object 'P': component 'PlayerDamageReceiver': field 'activateOnDeath': entry 1 of the list is empty"},
        {"a misspelt script",
         R"({"name": "Monster", "components": [{"type": "AI.MonsterAi"}]})",
         "error: <scenes>/Level.json: object 'Monster': unknown script 'AI.MonsterAi' (nearest: AI.MonsterAI"},
        {"a misspelt field",
         R"({"name": "F2", "components": [{"type": "FadeInOut", "fadeSpeeed": 2}]})",
         "error: <scenes>/Level.json: object 'F2': component 'FadeInOut': unknown field 'fadeSpeeed' (fields: "},
        {"an unknown key in build.json", "", "warning: <scenes>/build.json: unknown key 'scene'", R"(, "scene": ["X"])"},
        {"an unknown key in a scene file", "", "error: <scenes>/Level.json: unknown key 'object'", "", R"(, "object": [])"},
        {"an unknown key on an object", R"({"name": "Box", "postion": [0, 0, 0]})",
         "error: <scenes>/Level.json: object 'Box': unknown key 'postion'"},
        {"two objects with one path", R"({"name": "Part"})",
         "warning: <scenes>/Level/part.json: object 'Part': another object has this path (in <scenes>/Level.json)", "",
         R"(, "include": ["Level/part.json"])"},
        {"a part included twice", "", "error: <scenes>/Level.json: \"Level/part.json\" is included twice", "",
         R"(, "include": ["Level/part.json", "Level/part.json"])"},
        {"a misspelt key of an include", "", "error: <scenes>/Level.json: an include's unknown key 'positon'", "",
         R"(, "include": [{"file": "Level/part.json", "positon": [1, 0, 0]}])"},
        {"a level without a fader", R"({"name": "Box"})", "error: <scenes>/Level.json: the scene has no FadeInOut (the fader)",
         "", "", false},
        {"the death object placed switched on", R"({"name": "DeadLevel", "components": [{"type": "DeadLevel"}]})",
         "error: <scenes>/Level.json: object 'DeadLevel': the death object is switched on at load, so the level ends at once"},
        {"a player whose death switches nothing on", R"({"name": "P", "components": [{"type": "PlayerDamageReceiver"}]})",
         "error: <scenes>/Level.json: object 'P': component 'PlayerDamageReceiver': field 'activateOnDeath': the list is empty"},
        {"a gaze item whose only collider is a trigger",
         R"({"name": "Relic", "components": [{"type": "Collider", "isTrigger": true}, {"type": "InteractiveItem"}]})",
         "error: <scenes>/Level.json: object 'Relic': component 'InteractiveItem': field 'm_Collider': the item's only "
         "collider (on 'Relic') is a trigger volume"},
        {"a Destructable without health", R"({"name": "Jar", "components": [{"type": "Decorations.Destructable", "maxHealth": 0}]})",
         "error: <scenes>/Level.json: object 'Jar': component 'Decorations.Destructable': field 'maxHealth': 0 is not above 0"},
        {"a Destructable above full health",
         R"({"name": "Jar", "components": [{"type": "Decorations.Destructable", "currentHealthPercent": 150}]})",
         "error: <scenes>/Level.json: object 'Jar': component 'Decorations.Destructable': field 'currentHealthPercent': 150 is outside 0 to 100"},
        {"a translated text with two variants placed on",
         R"({"name": "Task", "components": [{"type": "RUSENG", "thisObjectENG": "Task/ENG", "thisObjectRU": "Task/RU", "thisObjectPOR": "Task/POR"}],
             "children": [{"name": "ENG"}, {"name": "RU"}, {"name": "POR", "active": false}]})",
         "warning: <scenes>/Level.json: object 'Task': component 'RUSENG': its variants 'Task/ENG', 'Task/RU' are all placed "
         "switched on: with no language stored they show at once"},
        {"a waypoint off the mesh", join({kFloor, kMonster, R"({"name": "WP", "position": [0, 0, 30], "components": [{"type": "AI.Waypoint"}]})"}),
         "error: <scenes>/Level.json: object 'Monster': component 'AI.MonsterAI': waypoint 'WP' at (0.00, 0.00, 30.00) is off the navigation mesh"},
        {"a waypoint no path reaches",
         join({kFloor, kIsland, kMonster, R"({"name": "WP", "position": [25, 0, 0], "components": [{"type": "AI.Waypoint"}]})"}),
         "warning: <scenes>/Level.json: object 'Monster': component 'AI.MonsterAI': waypoint 'WP' at (25.00, 0.00, 0.00) "
         "cannot be reached from where it stands, (0.00, 0.00, 0.00)"},
        {"a hound standing off the mesh",
         join({kFloor, R"({"name": "Hound", "position": [0, 0, 30], "components": [{"type": "NavAgent"}, {"type": "Infernal_Dog_AI"}]})"}),
         "error: <scenes>/Level.json: object 'Hound': component 'Infernal_Dog_AI': its NavAgent stands off the navigation mesh at (0.00, 0.00, 30.00)"},
        {"a monster hunting a player it cannot perceive", join({kFloor, kMonster, R"({"name": "Player", "tag": "Player"})"}),
         "error: <scenes>/Level.json: object 'Monster': component 'AI.MonsterAI': the player 'Player' has no sensor providers"},
        {"ears that cannot hear a walking player",
         join({R"({"name": "Player", "tag": "Player", "components": [{"type": "FirstPersonKit", "walkSpeed": 3}, {"type": "Sensors.PlayerAudioSensorDataProvider"}]})",
               R"({"name": "Ears", "position": [0, 1, 0], "components": [{"type": "Collider", "isTrigger": true}, {"type": "Sensors.AudioSensor"}]})"}),
         "warning: <scenes>/Level.json: object 'Ears': component 'Sensors.AudioSensor': field 'threshold': 10 is never reached by "
         "the player walking at 3 m/s: 5.4 at best, 1.00 m from the ear's height"},
    };
    for (const Broken& b : table) {
        // Adds the row's mistake to failure messages. The checks below are EXPECTs, so one failing
        // row does not keep the later ones from running.
        SCOPED_TRACE(b.mistake);
        const Result r = check(b);
        std::string line = b.line;
        const std::string scenes = (dir_ / "scenes").string();
        // Replaces the placeholder until none is left, as a line can name two files (see "two
        // objects with one path"). The 8 is the length of "<scenes>". The loop ends because the
        // folder's path does not contain the placeholder itself.
        for (size_t at; (at = line.find("<scenes>")) != std::string::npos;) line.replace(at, 8, scenes);
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        // With a start position of 0, rfind can match only at the beginning, so this asks whether
        // the line starts with "error: ".
        const bool error = line.rfind("error: ", 0) == 0;
        EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
        // Writes the same level again and checks it strictly. Error rows give 1 both times;
        // warning rows go from 0 to 1.
        EXPECT_EQ(check(b, {"--strict"}).status, 1) << "a warning fails a strict check";
    }
}

TEST_F(Check, ACleanLevelPassesAndNamedScenesMustBeInTheBuildList) {
    // Empty objects and the defaults for the rest leave a level with just the fader. Running it
    // strictly proves that there are no warnings either.
    Result r = check({"nothing", "", ""}, {"--strict"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("gloam check: 1 scene, 0 errors, 0 warnings"), std::string::npos) << r.out;
    // A chaser on its defaults stands off at 4 m and strikes within 2 m: a player must come in to
    // be struck, which is how it is meant to fight, not a mistake.
    for (const char* chaser : {"AI", "AIMuvi", "AIZvuk"}) {
        // The raw string is cut in two around the script's name, so the same ghoul, standing at
        // the middle of kFloor, is built for each of the three chaser types.
        const std::string ghoul = std::string(R"({"name": "Ghoul", "position": [0, 0, 0], "components": [{"type": "NavAgent"}, {"type": "ClipPlayer"}, {"type": ")") +
                                  chaser + R"(", "anim": "Ghoul"}]})";
        // Run without --strict, so the status of 0 rules out errors but would let a warning
        // through. The search for "Range" below is what catches a complaint about the distances at
        // any severity.
        r = check({"a chaser on its defaults", join({kFloor, ghoul}), ""});
        EXPECT_EQ(r.status, 0) << chaser << ": " << r.out;
        EXPECT_NE(r.out.find("0 errors"), std::string::npos) << chaser << ": " << r.out;
        EXPECT_EQ(r.out.find("Range"), std::string::npos) << chaser << ": " << r.out;
    }
    // The build list holds only "Level", so asking for "Levle" must fail by itself, without
    // --strict.
    r = check({"nothing", "", ""}, {"Levle"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("scene 'Levle' is not in the build list"), std::string::npos) << r.out;
}

TEST_F(Check, EveryShippedSceneAndTheWorkedExamplePassStrictly) {
    // The first run names no folder and so checks the program's default scenes; the second checks
    // the examples folder. The first item spells out its type because the element type of the
    // braced list is deduced from it.
    for (std::vector<std::string> args : {std::vector<std::string>{"check", "--strict"},
                                          {"check", "--strict", "--scenes", (sourceDir() / "scenes/examples").string()}}) {
        std::ostringstream out, err;
        EXPECT_EQ(gloam::app::gloamMain(args, out, err), 0) << out.str() << err.str();
    }
}

// The player has one definition, the part every level includes: a copy pasted into a scene
// would drift from it.
TEST(ShippedPlayer, IsDefinedOnlyInItsPart) {
    std::vector<std::string> definitions;
    // A std::function held by name, so that the lambda can call itself for children at whatever
    // depth.
    std::function<void(const nlohmann::json&, const fs::path&)> walk = [&](const nlohmann::json& objects, const fs::path& file) {
        if (!objects.is_array()) return;
        for (auto& o : objects) {
            // An object without a tag reads as "" and is passed over. The path is kept relative to
            // the source folder and with forward slashes, to compare equal on each platform.
            if (o.value("tag", "") == "Player") definitions.push_back(fs::relative(file, sourceDir()).generic_string());
            if (o.contains("children")) walk(o["children"], file);
        }
    };
    for (auto& entry : fs::recursive_directory_iterator(sourceDir() / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        const nlohmann::json doc = gloam::testing::parseJson(std::ifstream(entry.path()));
        if (doc.is_object() && doc.contains("objects")) walk(doc["objects"], entry.path());
        // Templates are searched like placed objects, so a player defined as a template counts as
        // a definition too.
        if (doc.is_object() && doc.contains("templates")) walk(doc["templates"], entry.path());
    }
    // Comparing the whole list also catches a second definition inside player.json, which would
    // list that path twice. With one entry expected, the order in which the folders are walked
    // does not matter.
    EXPECT_EQ(definitions, std::vector<std::string>{"scenes/parts/player.json"});
}

}  // namespace
