// `gloam check`: a table of broken levels, one mistake each, against the line the checker must
// print for it; a clean level and the shipped scenes pass, --strict makes warnings fail.
#include "shipped_run.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using gloam::testing::ShippedScriptTest;
using gloam::testing::sourceDir;

// The smallest level the checker finds nothing in: a fader, nothing else.
constexpr const char* kFader = R"({"name": "Fader", "components": [{"type": "FadeInOut"}]})";

struct Broken {
    const char* mistake;
    std::string objects;     // the level's objects after the fader, as JSON list items
    std::string line;        // what the checker must print (a part of the line)
    std::string build = {};  // extra keys of build.json
    std::string top = {};    // extra keys of the scene file
};

class Check : public ShippedScriptTest {
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    // A scenes folder with "Level" (and its parts in Level/) and runs `gloam check` on it.
    Result check(const Broken& b, std::vector<std::string> extra = {}) {
        const fs::path scenes = dir_ / "scenes";
        fs::create_directories(scenes / "Level");
        std::ofstream(scenes / "build.json") << R"({"scenes": ["Level"])" << b.build << "}";
        std::ofstream(scenes / "Level.json") << R"({"objects": [)" << kFader << (b.objects.empty() ? "" : ", ")
                                              << b.objects << "]" << b.top << "}";
        std::ofstream(scenes / "Level/part.json") << R"({"objects": [{"name": "Part"}]})";
        std::vector<std::string> args{"check", "--scenes", scenes.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        const int status = gloam::app::gloamMain(args, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(Check, EachMistakeIsNamedOnALineOfItsOwn) {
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
    };
    for (const Broken& b : table) {
        SCOPED_TRACE(b.mistake);
        const Result r = check(b);
        std::string line = b.line;
        const std::string scenes = (dir_ / "scenes").string();
        for (size_t at; (at = line.find("<scenes>")) != std::string::npos;) line.replace(at, 8, scenes);
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        const bool error = line.rfind("error: ", 0) == 0;
        EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
        EXPECT_EQ(check(b, {"--strict"}).status, 1) << "a warning fails a strict check";
    }
}

TEST_F(Check, ACleanLevelPassesAndNamedScenesMustBeInTheBuildList) {
    Result r = check({"nothing", "", ""}, {"--strict"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("gloam check: 1 scene, 0 errors, 0 warnings"), std::string::npos) << r.out;
    r = check({"nothing", "", ""}, {"Levle"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("scene 'Levle' is not in the build list"), std::string::npos) << r.out;
}

TEST_F(Check, EveryShippedScenePassesStrictly) {
    std::ostringstream out, err;
    EXPECT_EQ(gloam::app::gloamMain({"check", "--strict"}, out, err), 0) << out.str() << err.str();
}

}  // namespace
