// The level quests: the collectables' countdown and its doors and win objects, the totem
// countdown with its display, doors, ghost and way out, the totem's distortion, notes and keys.
#include "interaction_fixture.h"

#include "LevelQest.h"
#include "PicapTotem.h"
#include "PicapTotemL.h"

#include <gloam/camera_effects.h>

#include <fmt/format.h>

using namespace gloam;
using gloam::testing::InteractionTest;

namespace {

// ---------------------------------------------------------------- LevelQest

// The quest object and `count` collectables, each a LevelPicap object (switched off) with the
// toy it removes. `before`: scene text placed ahead of the quest object.
std::string collectablesScene(int count, const std::string& before = {}) {
    std::string items;
    // Each entry brings its own leading comma because the list follows Block2 in the scene; with a
    // count of 0 the JSON stays valid. Text passed as `before` needs the opposite, a trailing
    // comma.
    for (int i = 1; i <= count; ++i)
        items += fmt::format(R"(, {{"name": "Dino{0}"}},
          {{"name": "Take{0}", "active": false, "components": [{{"type": "LevelPicap", "Dinozavr": "Dino{0}"}}]}})", i);
    // Doubled braces come out of fmt::format as single ones. The inserted `before` and `items` are
    // arguments and are not parsed again, so their braces must be single already.
    return fmt::format(R"({{"objects": [{}
      {{"name": "Quest", "components": [{{"type": "LevelQest", "LevelWin1": "Win1", "LevelWin": "Win",
        "DoorBlocDoom1": "Block1", "DoorBlocDoom2": "Block2"}}]}},
      {{"name": "Win1", "active": false}}, {{"name": "Win", "active": false}},
      {{"name": "Block1"}}, {{"name": "Block2"}}{}]}})",
                       before, items);
}

class LevelQuest : public InteractionTest {};

// What the quest switches may move the count on from its hooks: switched off, it puts the count
// at `to`.
struct MovesTheCount : ScriptComponent {
    int to = 0;
    void Deactivated() { LevelQest::mainCount = to; }
    static void describe(auto& c) { c.field("to", &MovesTheCount::to); }
};

// The quest's steps run from the top down in one tick: a step whose switching moves the count to
// a lower one hands over to that count's step in the same frame; to a higher one, to none.
TEST_F(LevelQuest, AStepThatMovesTheCountHandsOverToTheStepBelowInTheSameFrame) {
    struct Case {
        int to;             // where switching the first block off puts the count
        bool secondBlockOn; // after the frame the count reached 14
    };
    // The type has to be registered before the scene is opened, since the scene creates it by this
    // name.
    registry.add<MovesTheCount>("MovesTheCount");
    // Count 2 is the one whose step removes the second block, so it runs in the same frame. Count
    // 13 is lower than 14 but has no step, and 20 lies above the step being run; both leave the
    // second block on.
    for (const Case c : {Case{2, false}, Case{13, true}, Case{20, true}}) {
        open(fmt::format(R"({{"objects": [
          {{"name": "Quest", "components": [{{"type": "LevelQest", "LevelWin1": "Win1", "LevelWin": "Win",
            "DoorBlocDoom1": "Block1", "DoorBlocDoom2": "Block2"}}]}},
          {{"name": "Win1", "active": false}}, {{"name": "Win", "active": false}},
          {{"name": "Block1", "components": [{{"type": "MovesTheCount", "to": {}}}]}}, {{"name": "Block2"}}]}})",
                         c.to));
        frames(1);
        // Written straight to the counter in place of eleven finds (25 - 11 = 14), the count whose
        // step switches Block1 off and so fires the hook.
        LevelQest::mainCount = 14;
        frames(1);
        SCOPED_TRACE(c.to);
        EXPECT_FALSE(active("Block1"));
        EXPECT_EQ(active("Block2"), c.secondBlockOn);
        // The value set by the hook must survive the frame: the quest does not write its own idea
        // of the count back over it.
        EXPECT_EQ(LevelQest::mainCount, c.to);
        frames(1);
        EXPECT_EQ(active("Block2"), c.secondBlockOn) << "nothing a frame later either";
    }
}

TEST_F(LevelQuest, TwentyFourFindsOpenTheWayAtTheEleventhAndTwentyThirdAndWinAtTheLast) {
    open(collectablesScene(24));
    frames(1);
    for (int found = 1; found <= 24; ++found) {
        // Switching the object on is the find itself: LevelPicap then lowers the count and removes
        // its toy.
        object(fmt::format("Take{}", found)).setActive(true);
        frames(1);
        SCOPED_TRACE(found);
        EXPECT_EQ(LevelQest::mainCount, 25 - found);
        EXPECT_FALSE(active(fmt::format("Dino{}", found)));
        // The blocks go at counts 14 and 2: find 11 gives 25 - 11 = 14 and find 23 gives 25 - 23 =
        // 2. Both win objects wait for find 24, at count 1.
        EXPECT_EQ(active("Block1"), found < 11);
        EXPECT_EQ(active("Block2"), found < 23);
        EXPECT_EQ(active("Win1"), found == 24);
        EXPECT_EQ(active("Win"), found == 24);
    }
    auto counts = trace.ofType("quest");
    ASSERT_EQ(counts.size(), 24u);
    // The record carries the count after the find has lowered it, so the last of 24 finds reports
    // 1 rather than 2.
    EXPECT_EQ(counts.back().data, (nlohmann::json{{"object", "Take24"}, {"counter", "LevelQest.mainCount"}, {"count", 1}}));
}

// A level's display of the countdown: a step per count hands the display on (off, then on), once,
// and a count passed over in one frame still takes its step.
TEST_F(LevelQuest, StepsHandTheDisplayOnAtTheirCountsAndOnlyOnce) {
    // The text handed in as `before` ends in a comma because the quest object follows it in the
    // list. The step at count 0 is a control: three finds lower the count no further than 22.
    open(collectablesScene(4, R"({"name": "Steps", "components": [
        {"type": "LevelQestStep", "count": 25, "switchOn": ["Shown0"]},
        {"type": "LevelQestStep", "count": 24, "switchOn": ["Shown1"], "switchOff": ["Shown0"]},
        {"type": "LevelQestStep", "count": 23, "switchOn": ["Shown2"], "switchOff": ["Shown1"]},
        {"type": "LevelQestStep", "count": 22, "switchOn": ["Shown3"], "switchOff": ["Shown2"]},
        {"type": "LevelQestStep", "count": 0, "switchOn": ["Never"]}]},
      {"name": "Shown0", "active": false}, {"name": "Shown1", "active": false}, {"name": "Shown2", "active": false},
      {"name": "Shown3", "active": false}, {"name": "Never", "active": false},)"));
    frames(1);
    EXPECT_TRUE(active("Shown0")) << "the display before anything is found";
    object("Take1").setActive(true);
    frames(2);
    EXPECT_FALSE(active("Shown0"));
    EXPECT_TRUE(active("Shown1"));
    // Shown0 was hidden by the step for 24, and the count still stands at 24. A step that acted on
    // each frame its count matched would hide it again.
    object("Shown0").setActive(true);  // someone else shows it again: the step does not act twice
    frames(1);
    EXPECT_TRUE(active("Shown0"));
    object("Shown0").setActive(false);
    // Two finds in one frame take the count from 24 to 22. The step for 23 must still hide Shown1,
    // and the step for 22 then hides the Shown2 it had just shown; run in the other order, they
    // would leave Shown2 on.
    object("Take2").setActive(true);
    object("Take3").setActive(true);
    frames(2);
    EXPECT_FALSE(active("Shown1"));
    EXPECT_FALSE(active("Shown2")) << "23 was passed over; its step ran and the next took over";
    EXPECT_TRUE(active("Shown3"));
    EXPECT_FALSE(active("Never"));
}

// A step follows the counter it names: the totems' as well as the collectables'; an unknown name
// is reported once and acts never.
TEST_F(LevelQuest, AStepFollowsTheCounterItNames) {
    open(collectablesScene(1, R"({"name": "Steps", "components": [
        {"type": "LevelQestStep", "counter": "PicapTotemL.mainCount", "count": 8, "switchOn": ["TotemShown"]},
        {"type": "LevelQestStep", "counter": "LevelQest.mainCount", "count": 24, "switchOn": ["RelicShown"]},
        {"type": "LevelQestStep", "counter": "Totems", "count": 25, "switchOn": ["Never"]}]},
      {"name": "TotemShown", "active": false}, {"name": "RelicShown", "active": false}, {"name": "Never", "active": false},)"));
    frames(2);
    EXPECT_FALSE(active("TotemShown"));
    // Set by hand because this scene holds no totem quest. The step needs only the counter, not
    // the script that usually moves it.
    PicapTotemL::mainCount = 8;  // a totem taken
    frames(1);
    EXPECT_TRUE(active("TotemShown"));
    EXPECT_FALSE(active("RelicShown")) << "the relic count is still 25";
    object("Take1").setActive(true);
    frames(2);
    EXPECT_TRUE(active("RelicShown"));
    EXPECT_FALSE(active("Never"));
    // The whole list is compared after several frames, so a complaint repeated each frame, or one
    // about the two valid counters, would fail here.
    EXPECT_EQ(complaints(), (std::vector<std::string>{
                                "Steps:LevelQestStep: no counter 'Totems' (LevelQest.mainCount, "
                                "PicapTotemL.mainCount); the step never acts"}));
}

TEST_F(LevelQuest, TwoFindsInOneFrameSkipTheCountBetween) {
    // Unlike the display steps above, the quest's own actions are tied to the exact count seen in
    // a frame, and a count jumped over loses its action for good.
    open(collectablesScene(24));
    frames(1);
    for (int i = 1; i <= 22; ++i) object(fmt::format("Take{}", i)).setActive(true);
    frames(1);  // 25 - 22 = 3 in one frame: the action of 14 never ran
    EXPECT_TRUE(active("Block1"));
    object("Take23").setActive(true);
    object("Take24").setActive(true);
    frames(1);  // from 3 straight to 1
    EXPECT_TRUE(active("Block2"));
    // The win still comes because the jump lands exactly on 1; only the counts in between are
    // lost.
    EXPECT_TRUE(active("Win"));
    EXPECT_EQ(LevelQest::mainCount, 1);
}

TEST_F(LevelQuest, CollectablesBelowOneChangeNothingMore) {
    // Two more collectables than the countdown needs: 24 bring the count to 1, and the last two
    // push it past the end.
    open(collectablesScene(26));
    frames(1);
    for (int i = 1; i <= 24; ++i) {
        object(fmt::format("Take{}", i)).setActive(true);
        frames(1);
    }
    // Taken after the win has run, so that its switches are not counted with the later ones.
    const size_t switches = trace.ofType("active").size();
    object("Take25").setActive(true);
    object("Take26").setActive(true);
    frames(2);
    // Nothing stops the counter at zero: 25 - 26 = -1.
    EXPECT_EQ(LevelQest::mainCount, -1);
    // Each find switches its own object on and its toy off, so two finds make 2 * 2 = 4 records. A
    // win or door action run again would add more.
    EXPECT_EQ(trace.ofType("active").size(), switches + 4) << "only the two takes and their toys";
}

// A collectable placed switched on counts at level start, wherever it sits in the scene.
TEST_F(LevelQuest, ACollectablePlacedSwitchedOnCountsWhereverItSits) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "ahead of the quest" : "after the quest");
        // The counters are static and outlast a scene, so the second pass would otherwise begin
        // with what the first one left.
        resetQuestCounters();
        const std::string early = R"({"name": "Early", "components": [{"type": "LevelPicap", "Dinozavr": "EarlyToy"}]},
                                     {"name": "EarlyToy"},)";
        std::string scene = collectablesScene(0, first ? early : std::string());
        // The last "]}" closes the object list, so the extra objects go in at its end. There they
        // need a comma in front and none behind, hence the substr that drops the trailing one.
        if (!first) scene.insert(scene.rfind("]}"), "," + early.substr(0, early.size() - 1));
        open(scene);
        frames(2);
        // One find from 25 gives 24 in both orders. If the quest set its starting count after the
        // early collectable had counted, the result would be 25.
        EXPECT_EQ(LevelQest::mainCount, 24);
        EXPECT_FALSE(active("EarlyToy"));
    }
}

TEST_F(LevelQuest, ALevelWithoutTheQuestLowersTheCounterAndTheNextQuestStartsAt25) {
    open(R"({"objects": [{"name": "Toy"}, {"name": "Take", "components": [{"type": "LevelPicap", "Dinozavr": "Toy"}]}]})");
    frames(1);
    // With no LevelQest in the scene the collectable still counts, because the counter belongs to
    // the class and not to an object.
    EXPECT_EQ(LevelQest::mainCount, 24);
    ASSERT_TRUE(e().loadSceneFromString(collectablesScene(1), "next")) << logText();
    frames(1);
    // The new quest starts from 25 rather than from the 24 left by the level before; its own
    // collectable is still off and has not counted.
    EXPECT_EQ(LevelQest::mainCount, 25);
    object("Take1").setActive(true);
    frames(1);
    EXPECT_EQ(LevelQest::mainCount, 24);
}

// ---------------------------------------------------------------- PicapTotemL

const char* kTotemObjects[] = {"Namber0", "Namber7", "Namber6", "Namber5", "Namber4", "Namber3", "Namber2",
                               "Namber1", "NamberWin", "DoorO1", "DoorO2", "DoorO3", "KavethV", "TotemEffect",
                               "DoorBlocDoom1OPEN", "KavethPortal", "Zadanie2", "TextPauseRUS", "TextPauseENG",
                               "TextPausePOR", "TriggerTeleport"};
// These begin switched on and are hidden as their counterparts in the list above appear: the DoorC
// objects at the fourth totem, DoorBlocDoom1CLOSE at the seventh and the text objects at the
// eighth.
const char* kTotemObjectsOn[] = {"DoorC1", "DoorC2", "DoorC3", "DoorBlocDoom1CLOSE", "TextPauseRUSOFF",
                                 "TextPauseENGOFF", "TextPausePOROFF"};

// The totem quest with every object it shows or hides, and `totems` totems: each a root with the
// script, its lying and taken versions; a camera with the distortion effect.
std::string totemScene(int totems, bool scriptOnTotemOff = false) {
    std::string objects, fields;
    for (const char* n : kTotemObjects) {
        // Each name serves both as the object's name and as the quest field that refers to it, so
        // a name added to either list is built and wired in one step.
        objects += fmt::format(R"(, {{"name": "{}", "active": false}})", n);
        fields += fmt::format(R"(, "{0}": "{0}")", n);
    }
    for (const char* n : kTotemObjectsOn) {
        objects += fmt::format(R"(, {{"name": "{}"}})", n);
        fields += fmt::format(R"(, "{0}": "{0}")", n);
    }
    for (int i = 1; i <= totems; ++i) {
        // The versions are given by path from their root, because every totem has children with
        // the same two names.
        const std::string picap = fmt::format(
            R"({{"type": "PicapTotem", "TotemOFF": "Totem{0}/Lying", "TotemON": "Totem{0}/Taken", "PlayerCamera": "Camera"}})", i);
        // The script goes on exactly one of the two objects. On the root it stays active when the
        // totem is taken; on the lying version it is switched off along with it.
        objects += fmt::format(R"(, {{"name": "Totem{}", "components": [{}], "children": [
            {{"name": "Lying", "components": [{}]}}, {{"name": "Taken", "active": false}}]}})",
                               i, scriptOnTotemOff ? "" : picap, scriptOnTotemOff ? picap : "");
    }
    return fmt::format(R"({{"objects": [
      {{"name": "Camera", "components": [{{"type": "TvArtefactEffect", "enabled": false}}]}},
      {{"name": "Audio", "components": [{{"type": "SoundEmitter"}}]}},
      {{"name": "Totems", "components": [{{"type": "PicapTotemL", "audioEnter": "Audio",
        "finalSound": {{"name": "teleport-hum", "length": 3}}{}}}]}}{}]}})",
                       fields, objects);
}

class TotemQuest : public InteractionTest {
protected:
    // The message has to go to the object that carries the script, so `onLying` must agree with
    // the `scriptOnTotemOff` used to build the scene.
    void take(int i, bool onLying = false) { send(fmt::format("Totem{}", i) + (onLying ? "/Lying" : ""), "Picap"); }
};

TEST_F(TotemQuest, EachTotemMovesTheDisplayOnAndTheEighthArmsTheWayOut) {
    open(totemScene(8));
    frames(1);
    EXPECT_TRUE(active("Namber0"));
    // What is on after each number of totems found (the display shows one step at a time).
    const char* display[] = {"Namber0", "Namber7", "Namber6", "Namber5", "Namber4",
                             "Namber3", "Namber2", "Namber1", "NamberWin"};
    for (int found = 1; found <= 8; ++found) {
        take(found);
        frames(1);
        SCOPED_TRACE(found);
        // The count starts at 9, not 8, so the eighth totem leaves 1, just as the last collectable
        // does in the other quest.
        EXPECT_EQ(PicapTotemL::mainCount, 9 - found);
        EXPECT_FALSE(active(fmt::format("Totem{}/Lying", found)));
        EXPECT_TRUE(active(fmt::format("Totem{}/Taken", found)));
        // The array is ordered by totems found, so the index equal to `found` is the one object
        // on. After two totems that is display[2], Namber6, and the other eight must be off.
        for (int step = 0; step <= 8; ++step) EXPECT_EQ(active(display[step]), step == found) << display[step];
        // The doors and KavethV change together at the fourth totem, when the count is 9 - 4 = 5,
        // and keep that state for the rest of the quest.
        for (const char* d : {"DoorO1", "DoorO2", "DoorO3", "KavethV"}) EXPECT_EQ(active(d), found >= 4) << d;
        for (const char* d : {"DoorC1", "DoorC2", "DoorC3"}) EXPECT_EQ(active(d), found < 4) << d;
        for (const char* d : {"TotemEffect", "DoorBlocDoom1OPEN", "KavethPortal"}) EXPECT_EQ(active(d), found >= 7) << d;
        EXPECT_EQ(active("DoorBlocDoom1CLOSE"), found < 7);
        for (const char* d : {"Zadanie2", "TextPauseRUS", "TextPauseENG", "TextPausePOR", "TriggerTeleport"})
            EXPECT_EQ(active(d), found == 8) << d;
        for (const char* d : {"TextPauseRUSOFF", "TextPauseENGOFF", "TextPausePOROFF"}) EXPECT_EQ(active(d), found < 8) << d;
    }
    EXPECT_TRUE(soundPlayed("Audio", "teleport-hum", 1));
    EXPECT_EQ(script<SoundEmitter>("Audio").clip.name, "teleport-hum");
}

TEST_F(TotemQuest, TakingATotemDistortsThePictureForFiveAndAQuarterSeconds) {
    open(totemScene(1));
    frames(1);
    take(1);
    frames(1);
    // Read one frame after the message went out, which is why the check below allows one frame of
    // difference.
    const double taken = now();
    auto& fx = script<TvArtefactEffect>("Camera");
    EXPECT_TRUE(fx.enabled());
    // The limit of 6 seconds only has to exceed the expected 5.25.
    const double off = runUntil("effect", [](auto& d) { return d["enabled"] == false; }, 6);
    EXPECT_NEAR(off - taken, PicapTotem::kDistortionTime, kFrame + 1e-9);
    EXPECT_FALSE(fx.enabled());
}

TEST_F(TotemQuest, TheSameTotemTakenTwiceCountsTwice) {
    open(totemScene(1));
    frames(1);
    take(1);
    frames(1);
    take(1);
    frames(1);
    // A totem does not remember being taken: 9 - 2 = 7, and the display moves on to the object for
    // two finds.
    EXPECT_EQ(PicapTotemL::mainCount, 7);
    EXPECT_TRUE(active("Namber6"));
}

TEST_F(TotemQuest, AScriptOnTheLyingTotemEndsItsWaitAndTheDistortionStaysOn) {
    // Here the script sits on the lying version. Taking the totem switches that object off, which
    // ends the wait that would have switched the effect off again.
    open(totemScene(1, true));
    frames(1);
    take(1, true);
    // Well past the 5.25 seconds of a normal distortion, so an effect still on now is not merely
    // late.
    seconds(7);
    // The count is lowered all the same: 9 - 1 = 8. Only the delayed part is lost.
    EXPECT_EQ(PicapTotemL::mainCount, 8);
    EXPECT_TRUE(script<TvArtefactEffect>("Camera").enabled());
}

TEST_F(TotemQuest, TheCameraGoneDuringTheDistortionIsNoError) {
    open(totemScene(1));
    frames(1);
    take(1);
    frames(1);
    // Destroyed while the wait is running, so the script reaches its end with the effect it should
    // switch off no longer there.
    e().destroy(object("Camera"));
    seconds(6);
    EXPECT_FALSE(logged(LogLevel::Error, "PicapTotem")) << logText();
}

TEST_F(TotemQuest, TheCounterStartsAgainWithEveryQuestScript) {
    open(totemScene(2));
    frames(1);
    take(1);
    take(2);
    frames(1);
    // Two totems taken in the same frame both count, 9 - 2 = 7, which also leaves the counter away
    // from its start before the next scene loads.
    EXPECT_EQ(PicapTotemL::mainCount, 7);
    ASSERT_TRUE(e().loadSceneFromString(totemScene(1), "again")) << logText();
    frames(1);
    // Back at 9 although the counter is static and stood at 7: the quest script of the new scene
    // sets it.
    EXPECT_EQ(PicapTotemL::mainCount, 9);
    EXPECT_TRUE(active("Namber0"));
}

// ---------------------------------------------------------------- notes and keys

class NotesAndKeys : public InteractionTest {};

TEST_F(NotesAndKeys, ANoteLeavesTheWorldForItsPageAndThePageCloses) {
    // The opening script sits on the very note it hides, and the closing one on a child of the
    // page it hides. The sound goes through Paper, a separate object that stays active throughout.
    open(R"({"objects": [
      {"name": "Paper", "components": [{"type": "SoundEmitter"}]},
      {"name": "Note", "components": [{"type": "ZPOpen", "Saund": "Paper", "ZAPISKA3D": "Note", "ZAPISKAOVLY": "Page",
        "openSound": "page"}]},
      {"name": "Page", "active": false, "children": [
        {"name": "Close", "components": [{"type": "ZPClose", "Saund": "Paper", "ZAPISKAOVLY": "Page", "openSound": "page"}]}]}]})");
    frames(1);
    send("Note", "Open");
    frames(1);
    EXPECT_FALSE(active("Note"));
    EXPECT_TRUE(active("Page"));
    EXPECT_EQ(trace.ofType("sound").size(), 1u);
    EXPECT_TRUE(soundPlayed("Paper", "page", 0.6));
    send("Page/Close", "Close");
    frames(1);
    EXPECT_FALSE(active("Page"));
    // Closing the page does not bring the note back into the world.
    EXPECT_FALSE(active("Note"));
    EXPECT_EQ(trace.ofType("sound").size(), 2u);
    EXPECT_EQ(script<SoundEmitter>("Paper").clip.name, "page");
}

TEST_F(NotesAndKeys, TakingTheKeyChangesTheTaskAndRemovesTheDoors) {
    // The script's KeyPicap names its own object, so taking the key switches off the object the
    // script runs on along with the old tasks and the doors.
    open(R"({"objects": [
      {"name": "Key", "components": [{"type": "KeyApp", "KeyPicap": "Key", "Zadanie2": "Task2",
        "ZadanieRU": "NewRU", "ZadanieENG": "NewENG", "ZadaniePOR": "NewPOR",
        "ZadanieRUOFF": "OldRU", "ZadanieENGOFF": "OldENG", "ZadaniePOROFF": "OldPOR",
        "DoorClose1": "Shut1", "DoorClose2": "Shut2"}]},
      {"name": "Task2", "active": false},
      {"name": "NewRU", "active": false}, {"name": "NewENG", "active": false}, {"name": "NewPOR", "active": false},
      {"name": "OldRU"}, {"name": "OldENG"}, {"name": "OldPOR"}, {"name": "Shut1"}, {"name": "Shut2"}]})");
    frames(1);
    send("Key", "Picap");
    frames(1);
    for (const char* on : {"Task2", "NewRU", "NewENG", "NewPOR"}) EXPECT_TRUE(active(on)) << on;
    for (const char* off : {"OldRU", "OldENG", "OldPOR", "Key", "Shut1", "Shut2"}) EXPECT_FALSE(active(off)) << off;
}

}  // namespace
