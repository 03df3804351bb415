// Scene files: what a designer gets told about a broken file, references between objects and
// components, templates and copies, the build list.
#include "engine_fixture.h"

#include <gloam/collider.h>
#include <gloam/engine.h>
#include <gloam/signal.h>

#include <fstream>
#include <sys/stat.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Loads scenes from text and from files, good and broken, and checks what ends up in the engine,
// what the log tells the designer, and which scene stays when a load is refused. Holder gives
// those scenes a script with values, references and a signal to fill. SceneFiles registers it and
// starts the engine at once, since its scenes come from strings; BuildList leaves the start to
// each test, because the folder of scene files goes in with the config. A change asked for with
// loadScene() shows only after a frame has run.
struct Holder : ScriptComponent {
    int count = 0;
    float speed = 1;
    bool flag = false;
    std::string label;
    Vec3 point;
    std::vector<Vec3> points;
    Ref<SceneObject> other;
    Ref<Holder> peer;
    std::vector<Ref<SceneObject>> list;
    Signal<> onUse;
    void Use() {}
    // The names given here are the keys a scene may use. Their order matters too: the message for
    // an unknown field lists them in it, and one test expects the list to begin with count, speed.
    static void describe(auto& c) {
        c.field("count", &Holder::count);
        c.field("speed", &Holder::speed);
        c.field("flag", &Holder::flag);
        c.field("label", &Holder::label);
        c.field("point", &Holder::point);
        c.field("points", &Holder::points);
        c.field("other", &Holder::other);
        c.field("peer", &Holder::peer);
        c.field("list", &Holder::list);
        c.field("onUse", &Holder::onUse);
        c.operation("Use", &Holder::Use);
    }
};

// A script that works by the volume on its object.
struct Doorbell : ScriptComponent {
    // Doorbell describes no fields and says nothing else about volumes, so having this method is
    // what marks it as a script that works by a volume.
    void VolumeEntered(Collider&) {}
};

class SceneFiles : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Holder>("Holder");
        registry.add<Doorbell>("Doorbell");
        start();
    }
};

// Each broken scene loads what it can and names the file and element of the problem.
TEST_F(SceneFiles, ProblemsAreReportedWithFileAndElement) {
    // Each scene holds one mistake; the message is the part of the log line that must appear. The
    // numbers lie outside what the field can hold: 3000000000 is above the int maximum of
    // 2147483647, 1e39 is above the largest float, about 3.4e38, and layer 40 is outside 0..31.
    // For Twin the load finds two objects with the name and reports the count.
    struct Case { const char* scene; const char* message; } cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "bad.json: object 'A': unknown script 'Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "cuont": 1}]}]})",
         "bad.json: object 'A': component 'Holder': unknown field 'cuont' (fields: count, speed"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "three"}]}]})",
         "bad.json: object 'A': component 'Holder': field 'count': expected an integer, got the string \"three\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 1.5}]}]})",
         "field 'count': expected an integer, got the number 1.5"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "point": [1, 2]}]}]})",
         "field 'point': expected three numbers [x, y, z], got a list"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "other": "Ghost"}]}]})",
         "field 'other': no object or template named 'Ghost'; the reference stays empty"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "peer": "B"}]}, {"name": "B"}]})",
         "field 'peer': object 'B' has no suitable component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "other": "Twin"}]}, {"name": "Twin"}, {"name": "Twin"}]})",
         "field 'other': 2 objects are named 'Twin'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 3000000000}]}]})",
         "field 'count': 3000000000 is out of range (-2147483648 to 2147483647); the field keeps its value"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": -1e39}]}]})",
         "field 'speed': -1e+39 is out of range; the field keeps its value"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "point": [0, 1e39, 0]}]}]})",
         "field 'point': [0,1e+39,0] is out of range for a float"},
        {R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})", "object 'A': [1e+39,0,0] is out of range for a float"},
        {R"({"objects": [{"name": "A", "layer": 40}]})", "object 'A': \"layer\" must be a number 0..31"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "object 'A': unknown key 'colour'"},
        {R"({"objects": [{"name": "A", "static": 1}]})", "object 'A': \"static\" must be true or false"},
        {R"({"objects": [{"components": []}]})", "an object needs a \"name\""},
        {R"({"objcts": []})", "unknown key 'objcts'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "A", "operation": "Uze"}]}]}]})",
         "field 'onUse': 'A' has no operation 'Uze' (its operations: Use); the call is left out"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "A:Holder", "operation": "Uze"}]}]}]})",
         "field 'onUse': 'A:Holder' has no operation 'Uze' (its operations: Use); the call is left out"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "A:Holdr", "operation": "Use"}]}]}]})",
         "field 'onUse': object 'A' has no script 'Holdr' (its scripts: Holder); the call is left out"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "Ghost", "operation": "Use"}]}]}]})",
         "field 'onUse': no object or template named 'Ghost'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "A", "operation": "Use", "argument": {"object": "Ghost"}}]}]}]})",
         "field 'onUse': no object or template named 'Ghost'; the call is left out"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onUse": [{"target": "A", "operation": "Use", "argument": [1]}]}]}]})",
         "field 'onUse': a wiring's \"argument\" is a number, true/false, a string or {\"object\": \"Name\"}"},
    };
    for (auto& c : cases) {
        e().log().clear();
        // True even though something was wrong: mistakes in the content are logged and the load
        // goes on, unlike broken JSON, which the next test expects to fail.
        EXPECT_TRUE(e().loadSceneFromString(c.scene, "bad.json"));
        EXPECT_TRUE(logged(LogLevel::Error, c.message)) << "scene: " << c.scene << "\nlog:\n" << logText();
    }
}

TEST_F(SceneFiles, InvalidJsonIsNotLoadedAndTheLineIsNamed) {
    struct Case { const char* scene; const char* message; } cases[] = {
        {"{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         "broken.json: not valid JSON at line 3, column 18: syntax error while parsing object key"},
        // A number beyond a double is its own kind of failure in the parser; it must not escape.
        {R"({"objects": [{"name": "A", "position": [0, -1e400, 0]}]})",
         "broken.json: not valid JSON: number overflow parsing '-1e400'"},
    };
    load(R"({"objects": [{"name": "Stays"}]})");
    for (auto& c : cases) {
        e().log().clear();
        EXPECT_FALSE(e().loadSceneFromString(c.scene, "broken.json"));
        EXPECT_TRUE(logged(LogLevel::Error, c.message)) << logText();
        EXPECT_EQ(logText().find("json.exception"), std::string::npos) << "the parser's own tag means nothing to a designer";
        EXPECT_TRUE(e().find("Stays")) << "the current scene stays";
    }
}

// A volume script on an object without a trigger collider never hears anything; the designer is
// told when the scene loads, and only then.
TEST_F(SceneFiles, AVolumeScriptWithoutAVolumeIsNamed) {
    // The three cases are no collider, a solid collider and a trigger. The text is pasted in front
    // of the Doorbell entry, so a non-empty one has to end in a comma.
    struct Case { const char* colliders; bool warned; } cases[] = {
        {"", true},
        {R"({"type": "Collider", "size": [1, 1, 1]}, )", true},
        {R"({"type": "Collider", "size": [1, 1, 1], "isTrigger": true}, )", false},
    };
    for (auto& c : cases) {
        e().log().clear();
        load(std::string(R"({"objects": [{"name": "Porch", "components": [)") + c.colliders + R"({"type": "Doorbell"}]}]})");
        // Compared with the flag and not just expected, so the third case also proves that the
        // warning stays away when a trigger is there. That needs the log cleared before each load.
        EXPECT_EQ(logged(LogLevel::Warning, "object 'Porch': component 'Doorbell': it works by a volume, but its object has "
                                            "no Collider with \"isTrigger\": true"),
                  c.warned)
            << c.colliders << "\n" << logText();
    }
}

// A runaway nesting stops at a fixed depth with a message, instead of running out of stack.
TEST_F(SceneFiles, NestingIsCutAtItsLimit) {
    const int levels = 5000;
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) scene += R"({"name": "N", "children": [)";
    for (int i = 0; i < levels; ++i) scene += "]}";
    scene += "]}";
    EXPECT_TRUE(e().loadSceneFromString(scene, "deep.json"));
    EXPECT_TRUE(logged(LogLevel::Error, "deep.json: object 'N/N/N/")) << logText();
    EXPECT_TRUE(logged(LogLevel::Error, "': objects nest at most 64 deep; its children are left out"));
    int depth = 0;
    // Every object has at most one child here, so following the first child down from the root
    // counts the whole depth. Objects 1 to 64 are kept and the 65th is left out, with everything
    // below it.
    for (SceneObject* o = e().find("N").get(); o; o = o->children().empty() ? nullptr : o->children()[0]) ++depth;
    EXPECT_EQ(depth, 64);
    frames(2);
}

TEST_F(SceneFiles, FieldsAndReferencesAreSet) {
    // A comes before Room in the file yet points at Room/B, so a reference must not need its
    // target to be loaded already. A slash walks down to a child, and a colon picks the script on
    // the object.
    load(R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "count": 3, "speed": 2.5, "flag": true, "label": "hi",
            "point": [1, 2, 3], "points": [[0, 1, 0], [0, 2, 0]], "other": "Room/B", "peer": "Room/B:Holder",
            "list": ["Room", null, "Room/B"]}]},
        {"name": "Room", "children": [{"name": "B", "components": [{"type": "Holder"}]}]}]})");
    Ref<Holder> h = e().find("A")->getComponent<Holder>();
    EXPECT_EQ(h->count, 3);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->label, "hi");
    EXPECT_EQ(h->point, Vec3(1, 2, 3));
    ASSERT_EQ(h->points.size(), 2u);
    EXPECT_EQ(h->other->name(), "B");
    EXPECT_EQ(h->peer->object().name(), "B");
    // The null entry keeps its place as an empty reference. Dropping it would move Room/B from
    // index 2 to 1 and break lists whose positions mean something.
    ASSERT_EQ(h->list.size(), 3u);
    EXPECT_FALSE(h->list[1]);
    EXPECT_EQ(h->list[2]->name(), "B");
}

TEST_F(SceneFiles, CopiesRemapInternalReferencesAndKeepOutsideOnes) {
    // Spider has references of both sorts: other leads outside the template, peer leads to its
    // child Model, and Model points back up to Spider. peer names only the object, and the Holder
    // on it is found without being named.
    load(R"({"objects": [{"name": "Outside"}],
        "templates": [{"name": "Spider", "position": [0, 0, 0], "components": [{"type": "Holder", "count": 7, "other": "Outside", "peer": "Model"}],
                       "children": [{"name": "Model", "components": [{"type": "Holder", "other": "Spider"}]}]}]})");
    SceneObject* tpl = e().findTemplate("Spider");
    ASSERT_NE(tpl, nullptr);
    EXPECT_FALSE(tpl->activeInHierarchy()) << "a template is never active";
    EXPECT_FALSE(e().find("Spider")) << "nor found like a scene object";
    SceneObject& copy = e().instantiate(*tpl, Vec3{1, 2, 3});
    Ref<Holder> h = copy.getComponent<Holder>();
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_EQ(h->count, 7);
    EXPECT_EQ(h->other->name(), "Outside");
    EXPECT_EQ(&h->peer->object(), copy.children()[0]) << "the copy's own child, not the template's";
    // The reference from child to root is remapped as well, so it has to be this very copy;
    // comparing names would not tell it from the template.
    EXPECT_EQ(copy.children()[0]->getComponent<Holder>()->other.get(), &copy);
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
}

TEST_F(SceneFiles, StaticObjectsAreMarkedAndTheirCopiesToo) {
    load(R"({"objects": [{"name": "Wall", "static": true}, {"name": "Crate"}]})");
    EXPECT_TRUE(e().find("Wall")->isStatic());
    EXPECT_FALSE(e().find("Crate")->isStatic());
    EXPECT_TRUE(e().instantiate(*e().find("Wall")).isStatic());
}

// Each test sets dir before it writes a file or starts the engine, because the folder is handed
// over in the config and boot() reads the build list from it.
class BuildList : public EngineTest {
protected:
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is closed and complete at the end of the
        // statement. Subfolders must exist already: a stream that cannot open its file drops the
        // text without a word.
        std::ofstream(dir / name) << text;
    }
    std::filesystem::path dir;
};

TEST_F(BuildList, OnlyPlainNamesFromTheListCanBeLoaded) {
    dir = tempDir();
    write("build.json", R"({"scenes": ["Boot", "Next", "../etc/passwd", "a/b"]})");
    write("Boot.json", R"({"objects": [{"name": "B"}]})");
    write("Next.json", R"({"objects": [{"name": "N"}]})");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());
    EXPECT_EQ(e().buildList(), (std::vector<std::string>{"Boot", "Next"}));
    EXPECT_TRUE(logged(LogLevel::Error, "scene names are letters, digits, '_' and '-' only; skipping \"../etc/passwd\""));
    EXPECT_EQ(e().sceneName(), "Boot");
    // Neither request may be queued, since neither name is in the build list. The frame run
    // further down gives a wrongly queued load the chance to show itself.
    e().loadScene("../Boot");
    e().loadScene("Missing");
    EXPECT_TRUE(logged(LogLevel::Error, "Scene '../Boot' cannot be loaded: it is not in the build list"));
    EXPECT_FALSE(e().boot("next"));
    EXPECT_TRUE(logged(LogLevel::Error, "Scene 'next' is not in the build list (" + (dir / "build.json").string() + ": Boot, Next)"))
        << logText();
    frames(1);
    EXPECT_EQ(e().sceneName(), "Boot");
    e().loadScene("Next");
    EXPECT_EQ(e().sceneName(), "Boot") << "replaced at the end of the frame, not at once";
    frames(1);
    EXPECT_EQ(e().sceneName(), "Next");
    // The index counts from zero in the list as it was kept: Boot is 0 and Next is 1.
    EXPECT_EQ(e().sceneIndex(), 1);
}

TEST_F(BuildList, AFileBesideASceneIsNamedByTheSceneAloneAndNoneBesideText) {
    dir = tempDir();
    write("build.json", R"({"scenes": ["Boot"]})");
    write("Boot.json", R"({"objects": []})");
    write("Boot.navmesh", "baked");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());
    EXPECT_EQ(e().sceneFileBeside(".navmesh"), dir / "Boot.navmesh");
    std::string text, problem;
    EXPECT_TRUE(e().readSceneFileBeside(".navmesh", text, problem)) << problem;
    EXPECT_EQ(text, "baked");
    // The scene has a folder here but no such file, so the read fails with a reason in problem.
    // After the load from text below there is no folder to look in at all, and the call fails for
    // that cause.
    EXPECT_FALSE(e().readSceneFileBeside(".other", text, problem));
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    load(R"({"objects": []})");
    EXPECT_EQ(e().sceneFileBeside(".navmesh"), std::filesystem::path()) << "a scene from text has no folder";
    EXPECT_FALSE(e().readSceneFileBeside(".navmesh", text, problem));
}

TEST_F(BuildList, AsyncLoadCompletesForASequenceThatSurvivesTheLoad) {
    dir = tempDir();
    write("build.json", R"({"scenes": ["Boot", "Next"]})");
    write("Boot.json", R"({"objects": []})");
    write("Next.json", R"({"objects": [{"name": "N"}]})");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());
    struct Loader : ScriptComponent {
        int stage = 0;
        Sequence run() {
            stage = 1;
            co_await SceneLoader::LoadSceneAsync("Next");
            stage = 2;
        }
    };
    SceneObject& keeper = e().createObject("Keeper");
    // Without this the load would destroy Keeper along with Boot, and both the waiting sequence
    // and the object behind l would be gone before stage could reach 2.
    e().dontDestroyOnLoad(keeper);
    Loader& l = keeper.addComponent<Loader>();
    l.StartSequence(l.run());
    EXPECT_EQ(l.stage, 1);
    frames(1);
    EXPECT_EQ(e().sceneName(), "Next");
    // The scene has been swapped within this frame, but the sequence is still at its wait. It goes
    // on in the next frame, where stage becomes 2.
    EXPECT_EQ(l.stage, 1);
    frames(1);
    EXPECT_EQ(l.stage, 2);
}

TEST_F(BuildList, AMissingOrBrokenBuildListIsReported) {
    dir = tempDir();
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    EXPECT_FALSE(e().boot());
    EXPECT_TRUE(logged(LogLevel::Error, "Cannot read the build list"));
    // The same engine is asked again: the second boot() reads the file anew, so a list that
    // appears after the start is noticed, and its stray comma is reported with the line.
    write("build.json", "{\"scenes\": [\"Boot\",]}");
    EXPECT_FALSE(e().boot());
    EXPECT_TRUE(logged(LogLevel::Error, "build.json: not valid JSON at line 1"));
}

// A level split over files: the parts join one scene, references cross between them, and a part
// that is missing, broken or named unsafely is reported and left out while the rest loads.
TEST_F(BuildList, IncludedFilesJoinTheSceneAndBrokenOnesAreLeftOut) {
    dir = tempDir();
    std::filesystem::create_directories(dir / "Level" / "rooms");
    write("build.json", R"({"scenes": ["Level"]})");
    // The seven entries are two good parts, a missing file, one with broken JSON, two that lead
    // out of the scenes folder and a repeat of the first. Main refers to Cellar, which exists only
    // in a part.
    write("Level.json", R"({"include": ["Level/hall.json", "Level/rooms/cellar.json", "Level/missing.json",
                                        "Level/broken.json", "../secret.json", "/etc/passwd", "Level/hall.json"],
                            "objects": [{"name": "Main", "components": [{"type": "Holder", "other": "Cellar"}]}]})");
    write("Level/hall.json", R"({"objects": [{"name": "Hall", "components": [{"type": "Holder", "other": "Main", "cuont": 1}]}],
                                 "templates": [{"name": "Spark"}]})");
    write("Level/rooms/cellar.json", R"({"objects": [{"name": "Cellar", "components": [{"type": "Holder", "other": "Spark"}]}],
                                         "include": ["Level/hall.json"]})");
    write("Level/broken.json", "{\"objects\": [\n  {\"name\": \"X\",}\n]}");
    registry.add<Holder>("Holder");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());

    SceneObject* main = e().find("Main").get();
    SceneObject* hall = e().find("Hall").get();
    SceneObject* cellar = e().find("Cellar").get();
    ASSERT_TRUE(main && hall && cellar) << logText();
    EXPECT_EQ(main->getComponent<Holder>()->other.get(), cellar);
    EXPECT_EQ(hall->getComponent<Holder>()->other.get(), main);
    ASSERT_TRUE(cellar->getComponent<Holder>()->other);
    EXPECT_EQ(cellar->getComponent<Holder>()->other->name(), "Spark") << "templates of a part are the scene's";
    // The broken part is left out whole: the object's name stands before the bad spot, and it must
    // not slip in half read.
    EXPECT_FALSE(e().find("X"));
    for (const std::string& message : std::vector<std::string>{
             "Level/hall.json: object 'Hall': component 'Holder': unknown field 'cuont'",
             "Level/rooms/cellar.json: an included file cannot include further files",
             "the included file Level/missing.json cannot be read (No such file or directory); the scene loads without it",
             "Level/broken.json: not valid JSON at line 2",
             // Parts are named by their place on disk, as the scene file is.
             (dir / "Level/hall.json").string() + ": object 'Hall'",
             "cannot include ../secret.json: name a .json file inside the scenes folder",
             "cannot include /etc/passwd",
             "\"Level/hall.json\" is included twice"})
        EXPECT_TRUE(logged(LogLevel::Error, message)) << message << "\n" << logText();
    // The hall is asked for three times, twice by the scene and once by the cellar. Loading it
    // more than once would put two objects at the path Hall and bring this warning.
    EXPECT_FALSE(logged(LogLevel::Warning, "another object has this path")) << logText();
}

// What the scenes folder may hold: files and folders linked inside it are read; a link leading
// outside (a file, a folder on the way, a device), a FIFO (it would block the load) and a file
// beyond the size limit are refused with a message, and the rest of the scene loads.
TEST_F(BuildList, OnlyRegularFilesInsideTheFolderAreRead) {
    namespace fs = std::filesystem;
    dir = tempDir();
    // Made canonical because the messages show where a link really leads; if the temporary folder
    // is itself reached through a link, the plain path would not match.
    const fs::path outside = fs::canonical(tempDir());
    std::ofstream(outside / "secret.json") << R"({"objects": [{"name": "Secret"}]})";
    fs::create_directories(outside / "parts");
    std::ofstream(outside / "parts" / "p.json") << R"({"objects": [{"name": "P"}]})";
    fs::create_directories(dir / "Level" / "real");
    write("build.json", R"({"scenes": ["Level", "Away"]})");
    write("Level/real/room.json", R"({"objects": [{"name": "Room"}]})");
    // A relative target is read from the folder the link is in, so this leads to
    // Level/real/room.json, inside the scenes folder, and is allowed.
    fs::create_symlink("real/room.json", dir / "Level" / "linked.json");
    fs::create_symlink(outside / "secret.json", dir / "Level" / "secret.json");
    // Here the link is a folder on the way: p.json itself is an ordinary file, so looking only at
    // the last part of the path would let it in.
    fs::create_symlink(outside / "parts", dir / "Level" / "parts");
    fs::create_symlink("/dev/zero", dir / "Level" / "zero.json");
    ASSERT_EQ(mkfifo((dir / "Level" / "fifo.json").c_str(), 0644), 0);
    {
        std::ofstream big(dir / "Level" / "big.json");
        // 8 << 20 is 8388608 bytes, exactly 8 MiB. The JSON text takes 15 and 8388594 spaces
        // follow, so the file is 8388609 bytes, one over the limit. It would be valid JSON, which
        // leaves the size as the only reason to refuse it. The enclosing block closes the stream
        // before anything reads the file.
        big << R"({"objects": []})" << std::string((8 << 20) - 14, ' ');
    }
    fs::create_symlink(outside / "secret.json", dir / "Away.json");
    write("Level.json", R"({"include": ["Level/linked.json", "Level/secret.json", "Level/parts/p.json", "Level/fifo.json",
                                        "Level/zero.json", "Level/big.json"], "objects": [{"name": "Main"}]})");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());
    EXPECT_TRUE(e().find("Main") && e().find("Room")) << logText();
    EXPECT_FALSE(e().find("Secret") || e().find("P"));
    for (const std::string& message : std::vector<std::string>{
             "the included file Level/secret.json leads outside the scenes folder (to " + (outside / "secret.json").string() +
                 "); it is not read; the scene loads without it",
             "the included file Level/parts/p.json leads outside the scenes folder (to " + (outside / "parts" / "p.json").string(),
             "the included file Level/zero.json leads outside the scenes folder (to /dev/zero)",
             "the included file Level/fifo.json is not a regular file; only regular files are read",
             "the included file Level/big.json is 8388609 bytes, more than the limit of 8 MiB; it is not read"})
        EXPECT_TRUE(logged(LogLevel::Error, message)) << message << "\n" << logText();
    EXPECT_FALSE(e().loadSceneNow("Away"));
    EXPECT_TRUE(logged(LogLevel::Error, "Scene 'Away' cannot be loaded: " + (dir / "Away.json").string() +
                                            " leads outside the scenes folder (to " + (outside / "secret.json").string()))
        << logText();
    EXPECT_TRUE(e().find("Main")) << "the scene that was there stays";
}

// Two parts of one level that each add an object of one name: told at load, naming both files.
TEST_F(BuildList, TwoPartsAddingOneNameAreTold) {
    dir = tempDir();
    std::filesystem::create_directories(dir / "Level");
    write("build.json", R"({"scenes": ["Level"]})");
    // Door stands at the top of both files, so both objects get the path Door. The two Handles
    // become Door/Handle and Gate/Handle and do not clash.
    write("Level.json", R"({"include": ["Level/doors.json"], "objects": [{"name": "Door", "children": [{"name": "Handle"}]}]})");
    write("Level/doors.json", R"({"objects": [{"name": "Door"}, {"name": "Gate", "children": [{"name": "Handle"}]}]})");
    EngineConfig cfg;
    cfg.scenesDir = dir;
    start(cfg);
    ASSERT_TRUE(e().boot());
    EXPECT_TRUE(logged(LogLevel::Warning, (dir / "Level/doors.json").string() + ": object 'Door': another object has this path (in " +
                                              (dir / "Level.json").string() + ")"))
        << logText();
    EXPECT_FALSE(logged(LogLevel::Warning, "'Gate/Handle'")) << "names repeat freely under different parents";
}

}  // namespace
