// The door package's keyed door: its lock, the E key within reach, its swing.
#include "engine_fixture.h"

#include <gloam/keyed_door.h>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// Each test loads a one-door scene through begin(), acts as the player through press(), then reads
// the door's state and the trace's "door" events, which the trace gathers from begin() on.
class KeyedDoors : public EngineTest {
protected:
    // The text in fields is pasted straight after the type's value, so it must be empty or start
    // with a comma: `, "lockedSound": "rattle"` continues the component's object. The player's y
    // is ignored and written as 0.
    void begin(const std::string& fields, Vec3 player = {1, 0, 0}) {
        start();
        trace.events.clear();
        trace.attach(e());
        load(R"({"objects": [{"name": "Vault", "rotation": [0, 30, 0], "components": [{"type": "KeyedDoor")" + fields + R"(}]},
                 {"name": "Player", "tag": "Player", "position": [)" +
             std::to_string(player.x) + ", 0, " + std::to_string(player.z) + "]}]}");
    }
    KeyedDoor& door() { return *e().find("Vault")->getComponent<KeyedDoor>(); }
    // The key is read during a frame, so one frame must run before the door's answer can be
    // checked.
    void press() {
        e().input().pressKey("E");
        frames(1);
    }
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("door")) out.push_back(ev.data["state"]);
        return out;
    }
    TraceRecorder trace;
};

TEST_F(KeyedDoors, TheLockHoldsUntilUnlockedOrDisabled) {
    struct Case {
        const char* fields;
        bool opens;
    };
    const Case cases[] = {
        {"", false},
        {R"(, "keyLock": {"unlocked": true})", true},
        {R"(, "keyLock": {"enabled": false})", true},
    };
    for (const Case& c : cases) {
        begin(c.fields);
        press();
        EXPECT_EQ(door().isOpen(), c.opens) << c.fields;
        // Comparing the whole list also shows that one press gives exactly one event.
        EXPECT_EQ(actions(), std::vector<std::string>{c.opens ? "opening" : "locked"}) << c.fields;
    }
}

TEST_F(KeyedDoors, UnlockingLetsTheNextUseOpenIt) {
    begin(R"(, "lockedSound": "rattle")");
    press();
    EXPECT_FALSE(door().isOpen());
    ASSERT_EQ(trace.ofType("sound").size(), 1u);
    door().keyLock.unlocked = true;
    press();
    EXPECT_TRUE(door().isOpen());
    seconds(1.1);
    EXPECT_FLOAT_EQ(door().openAmount(), 90);
    // The swing is added to the rotation the scene gave: 30 + 90 = 120 degrees of yaw.
    EXPECT_LT(angleBetween(e().find("Vault")->transform().localRotation(), Quat::euler(0, 120, 0)), 0.01f);
    press();
    seconds(1.1);
    EXPECT_FLOAT_EQ(door().openAmount(), 0);
    EXPECT_EQ(actions(), (std::vector<std::string>{"locked", "opening", "closing"}));
}

TEST_F(KeyedDoors, OnlyThePlayerWithinReachUsesItWithE) {
    // With the lock disabled, distance alone decides: 3 units fail, 2 succeed.
    begin(R"(, "keyLock": {"enabled": false})", {3, 0, 0});
    press();
    EXPECT_FALSE(door().isOpen());
    e().find("Player")->transform().setPosition({2, 0, 0});  // exactly at reach
    press();
    EXPECT_TRUE(door().isOpen());
}

TEST_F(KeyedDoors, BadLockDataIsReported) {
    start();
    load(R"({"objects": [{"name": "Vault", "components": [{"type": "KeyedDoor", "keyLock": {"unlocked": 1, "open": true}}]}]})");
    EXPECT_TRUE(logged(LogLevel::Error, "keyLock")) << logText();
    // A lock whose data is rejected still holds, so bad data does not open the door.
    EXPECT_TRUE(e().find("Vault")->getComponent<KeyedDoor>()->keyLock.holds());
}

}  // namespace
