// The monster volumes (TriggerEnterMonstr, DestroyMonstr) on the real physics world: a collider
// walked into the volume by a script, tagged "Monstri" or not.
#include "chaser_fixture.h"

#include <fmt/format.h>

namespace chaser_test {
namespace {

using gloam::Vec3;

// A volume at the origin, a lamp (inactive) and a wall to switch, a crate and a door to remove,
// and a visitor 5 m away with a solid collider and the tag `tag`.
std::string hall(const std::string& volume, const std::string& tag) {
    // Doubled braces come out as single ones, while the text of `volume` goes in as it is and must
    // use single braces. Lamp starts off and Wall on, so switching in either direction shows. The
    // volume reaches 1 m from the origin, which leaves the visitor at x = 5 well clear until it is
    // moved.
    return fmt::format(R"({{"objects": [
  {{"name": "Volume", "components": [{{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}}, {}]}},
  {{"name": "Lamp", "active": false}},
  {{"name": "Wall"}},
  {{"name": "Crate"}},
  {{"name": "Door"}},
  {{"name": "Visitor", "tag": "{}", "position": [5, 0, 0], "components": [{{"type": "Collider", "size": [0.6, 1.8, 0.6]}}]}}
]}})",
                       volume, tag);
}

class MonsterVolumeTest : public ChaserFixture {
protected:
    /// Walks the visitor into the volume and out again, a physics step or more at each end.
    void visit() {
        // The visitor is put straight at the centre, not moved along a path, so the frames after
        // each placement are what let physics notice the overlap beginning and ending. Without the
        // way out, a second visit would not count as a new entry.
        place("Visitor", {0, 0, 0});
        frames(3);
        place("Visitor", {5, 0, 0});
        frames(3);
    }
    // Asks both lookups, because findForTool also reaches inactive objects such as the Lamp. An
    // object that is only switched off must not pass for removed.
    bool alive(const char* name) { return static_cast<bool>(e().find(name)) || static_cast<bool>(e().findForTool(name)); }
    // Uses the result unchecked, so the named object must still exist. Lamp and Wall qualify, as
    // no case deletes them.
    bool activeSelf(const char* name) { return e().findForTool(name)->activeSelf(); }
};

TEST_F(MonsterVolumeTest, AMonsterEnteringSwitchesAndRemovesTheListedObjects) {
    struct Case {
        const char* name;
        std::string volume;
        const char* tag;
        // What is expected after one visit. An object the volume leaves alone keeps its starting
        // state, Lamp off and Wall on, so in the "switch off" case it is the Wall that proves the
        // change.
        bool lampOn, wallOn, crateGone, doorGone, volumeGone;
    } cases[] = {
        {"switch on, remove, and go",
         R"({"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp"], "objectsToDelete": ["Crate", "Door"]})", "Monstri",
         true, true, true, true, true},
        {"switch off", R"({"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp", "Wall"], "active": false, "selfDestroy": false})",
         "Monstri", false, false, false, false, false},
        {"the player changes nothing",
         R"({"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp"], "objectsToDelete": ["Crate"]})", "Player", false, true,
         false, false, false},
        {"an empty entry is passed over",
         R"({"type": "TriggerEnterMonstr", "objectsToSet": [null, "Lamp"], "objectsToDelete": [null, "Door"]})", "Monstri",
         true, true, false, true, true},
        {"DestroyMonstr only removes", R"({"type": "DestroyMonstr", "objectsToDelete": ["Crate"]})", "Monstri", false, true, true,
         false, true},
        {"DestroyMonstr ignores the player", R"({"type": "DestroyMonstr", "objectsToDelete": ["Crate"]})", "Player", false, true,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads a new hall for each case, so objects removed by the case before are back.
        load(hall(c.volume, c.tag));
        frames(2);
        visit();
        EXPECT_EQ(activeSelf("Lamp"), c.lampOn);
        EXPECT_EQ(activeSelf("Wall"), c.wallOn);
        EXPECT_EQ(!alive("Crate"), c.crateGone);
        EXPECT_EQ(!alive("Door"), c.doorGone);
        EXPECT_EQ(!alive("Volume"), c.volumeGone);
        // Holds for the null entries too: they are skipped without a warning, and the entries
        // after them are still handled.
        EXPECT_EQ(complaints(), std::vector<std::string>{});
    }
}

TEST_F(MonsterVolumeTest, WithoutSelfDestroyItFiresOnEveryEntry) {
    load(hall(R"({"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp"], "selfDestroy": false})", "Monstri"));
    frames(2);
    visit();
    ASSERT_TRUE(activeSelf("Lamp"));
    // Switched off by hand so that the second entry has something visible to do. Otherwise the
    // Lamp would still be on from the first.
    e().findForTool("Lamp")->setActive(false);
    visit();
    EXPECT_TRUE(activeSelf("Lamp")) << "the second entry switched it on again";

    // The same volume with selfDestroy left out. By default it removes itself after firing, so the
    // second visit finds nothing to enter and the Lamp stays off.
    load(hall(R"({"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp"]})", "Monstri"));
    frames(2);
    visit();
    e().findForTool("Lamp")->setActive(false);
    visit();
    EXPECT_FALSE(activeSelf("Lamp")) << "gone after the first entry";
}

TEST_F(MonsterVolumeTest, AMonsterWalkedInByItsAgentTriggersTheVolume) {
    load(R"({"objects": [
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
      {"name": "Volume", "position": [0, 1, 0], "components": [
        {"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": "TriggerEnterMonstr", "objectsToSet": ["Lamp"]}]},
      {"name": "Lamp", "active": false},
      {"name": "Walker", "tag": "Monstri", "position": [-6, 0, 0], "components": [
        {"type": "Collider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]}, {"type": "NavAgent", "speed": 3}]}
    ]})");
    // The 12 m route at 3 m/s takes about 4 s and leads through the volume, which spans x from -1
    // to 1. The 5 s that follow leave a second to spare. Here the agent moves the collider step by
    // step, where the other tests place it.
    ASSERT_TRUE(comp<gloam::NavAgent>("Walker").setDestination({6, 0, 0}));
    seconds(5);
    EXPECT_TRUE(activeSelf("Lamp"));
    EXPECT_FALSE(alive("Volume"));
}

}  // namespace
}  // namespace chaser_test
