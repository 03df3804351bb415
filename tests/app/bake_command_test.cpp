// `gloam bake` and the baked navigation meshes as the game loads them: a bake is written beside
// its scene and used by the next load; a level changed since its bake, or a damaged or misplaced
// bake, is not used, and the load log and `gloam check` say so; the shipped level's bake is the
// mesh a build of it gives today.
#include "FadeInOut.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"
#include "shipped_run.h"

#include <gloam/engine.h>
#include <gloam/navigation_system.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace gloam;
using gloam::testing::ShippedScriptTest;
using gloam::testing::sourceDir;

struct Result {
    int status;
    std::string out;
};

Result cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = app::gloamMain(args, out, err);
    return {status, out.str() + err.str()};
}

// The game's scene as it loads: its navigation system, whether the mesh came from the bake, and
// the warnings of the load.
struct Loaded {
    bool mesh = false, baked = false;
    std::string bake;       // the mesh's bake
    std::string freshBake;  // the bake of a build of the same geometry and settings, when asked
    std::vector<std::string> warnings;
};

Loaded load(const fs::path& scenes, const std::string& scene, bool buildAgain = false) {
    FadeInOut::resetClassValues();
    resetQuestCounters();
    ScriptRegistry registry = app::gameRegistry();
    EngineConfig config;
    config.scenesDir = scenes;
    Engine engine(config, &registry);
    engine.log().setEcho(false);
    app::installGameSystems(engine);
    Loaded l;
    if (!engine.boot(scene)) return l;
    const NavigationSystem* nav = NavigationSystem::current();
    l.mesh = nav && nav->mesh();
    l.baked = nav && nav->meshBaked();
    if (l.mesh) l.bake = nav->mesh()->bake();
    if (l.mesh && buildAgain) {
        std::string error;
        auto built = NavMesh::build(nav->geometry(), nav->buildSettings(), &error);
        l.freshBake = built ? built->bake() : "not built: " + error;
    }
    for (auto& line : engine.log().lines())
        if (line.level == LogLevel::Warning) l.warnings.push_back(line.text);
    return l;
}

class Bake : public ShippedScriptTest {
protected:
    // A scenes folder with "Level" (a floor and a wall of the mesh, the wall `wallX` along) and
    // "Menu" (no mesh), each with the fader the checker asks for.
    fs::path scenes(float wallX = 0) {
        const fs::path s = dir_ / "scenes";
        fs::create_directories(s);
        std::ofstream(s / "build.json") << R"({"scenes": ["Menu", "Level"]})";
        std::ofstream(s / "Menu.json") << R"({"objects": [{"name": "Fader", "components": [{"type": "FadeInOut"}]}]})";
        std::ofstream(s / "Level.json") << R"({"objects": [
          {"name": "Fader", "components": [{"type": "FadeInOut"}]},
          {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
          {"name": "Wall", "position": [)" << wallX << R"(, 1.5, 0], "components": [{"type": "Collider", "size": [0.4, 3, 12]}, {"type": "NavMeshSource", "surface": "obstacle"}]}
        ]})";
        return s;
    }
};

TEST_F(Bake, ABakeIsWrittenBesideItsSceneAndTheNextLoadUsesIt) {
    const fs::path s = scenes();
    EXPECT_FALSE(load(s, "Level").baked) << "never baked: built, and nothing said";
    EXPECT_TRUE(load(s, "Level").warnings.empty());

    Result r = cli({"bake", "--scenes", s.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find((s / "Level.navmesh").string() + ": baked ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gloam bake: 1 baked, 0 up to date, 0 failed"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(s / "Menu.navmesh")) << "a scene without a mesh has no bake";
    EXPECT_FALSE(fs::exists(s / "Level.navmesh.part"));

    const Loaded l = load(s, "Level");
    EXPECT_TRUE(l.baked);
    EXPECT_TRUE(l.warnings.empty());
    std::ifstream f(s / "Level.navmesh", std::ios::binary);
    EXPECT_EQ(l.bake, std::string(std::istreambuf_iterator<char>(f), {})) << "the loaded mesh bakes to its file";

    r = cli({"bake", "--scenes", s.string(), "Level"});
    EXPECT_NE(r.out.find("Level.navmesh: up to date"), std::string::npos) << r.out;
    r = cli({"bake", "--scenes", s.string(), "Levle"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: scene 'Levle' is not in the build list"), std::string::npos) << r.out;
}

TEST_F(Bake, AStaleOrDamagedBakeIsNotUsedAndTheLoadAndTheCheckSaySo) {
    fs::path s = scenes();
    ASSERT_EQ(cli({"bake", "--scenes", s.string()}).status, 0);
    const std::string file = (s / "Level.navmesh").string();
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string warning;
    };
    const Case cases[] = {
        {"the wall moved after the bake", [&] { scenes(2); },
         file + ": the navigation mesh's bake is not used: it was baked from other geometry or settings; the mesh is "
                "built at every load until `gloam bake Level` bakes it again"},
        {"a byte damaged",
         [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(50);
             f.put('\x7f');
         },
         file + ": the navigation mesh's bake is not used: it is damaged (its checksum does not match)"},
        {"a link out of the scenes folder",
         [&] {
             std::ofstream(dir_ / "outside.navmesh") << "x";
             fs::remove(file);
             fs::create_symlink(dir_ / "outside.navmesh", file);
         },
         file + ": the navigation mesh's bake is not used: it leads outside the scenes folder"},
    };
    for (const Case& c : cases) {
        fs::remove_all(s);
        s = scenes();
        ASSERT_EQ(cli({"bake", "--scenes", s.string()}).status, 0);
        c.spoil();
        const Loaded l = load(s, "Level");
        EXPECT_TRUE(l.mesh) << c.name << ": built instead";
        EXPECT_FALSE(l.baked) << c.name;
        ASSERT_EQ(l.warnings.size(), 1u) << c.name;
        EXPECT_EQ(l.warnings[0].substr(0, c.warning.size()), c.warning) << c.name;
        Result r = cli({"check", "--scenes", s.string()});
        EXPECT_EQ(r.status, 0) << c.name << ": a warning; the level plays as built";
        EXPECT_NE(r.out.find("warning: " + c.warning), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(cli({"check", "--strict", "--scenes", s.string()}).status, 1) << c.name;
    }
    // Baking again mends it.
    Result r = cli({"bake", "--scenes", s.string()});
    EXPECT_NE(r.out.find(file + ": baked"), std::string::npos) << r.out;
    EXPECT_TRUE(load(s, "Level").baked);
}

TEST_F(Bake, ABakeThatCannotBeWrittenFailsAndTheGameStillLoads) {
    const fs::path s = scenes();
    fs::create_directories(s / "Level.navmesh" / "in-the-way");  // a folder where the file goes
    Result r = cli({"bake", "--scenes", s.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: " + (s / "Level.navmesh").string() + ": cannot be written ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 baked, 0 up to date, 1 failed"), std::string::npos) << r.out;
    const Loaded l = load(s, "Level");
    EXPECT_TRUE(l.mesh && !l.baked);
}

TEST(ShippedBake, EachShippedMeshLoadsFromItsBakeWhichIsWhatABuildGivesToday) {
    // A bake that went stale without its key changing (the builder changed) would show here.
    const fs::path scenes = sourceDir() / "scenes";
    const Loaded l = load(scenes, "Level1d", true);
    ASSERT_TRUE(l.mesh);
    EXPECT_TRUE(l.baked) << "run `gloam bake Level1d` and commit scenes/Level1d.navmesh";
    EXPECT_TRUE(l.freshBake == l.bake) << "run `gloam bake Level1d`: the builder makes another mesh from the same level";
}

}  // namespace
