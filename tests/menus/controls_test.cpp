// Look sensitivity (applied at start, chosen and stored), the options navigation and vibration.
#include "menus_fixture.h"

#include "GameSettings.h"

#include <gloam/touch_look.h>

using namespace gloam;
using gloam::testing::MenusTest;

namespace {

// The scene sets no sensitivities on TouchLook, so the control keeps its own 0.5 and 0.5, which
// the tests read as "nothing applied".
const char* kLevel = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "TouchLook"}]},
  {"name": "Prefs", "components": [{"type": "MouseLookPref", "Player": "Player"}]}]})";

class LookSensitivity : public MenusTest {
protected:
    // Horizontal comes first, vertical second. The component is looked up on each call, so the
    // values belong to the scene loaded last. The result is used unchecked, so Player must carry a
    // TouchLook.
    std::pair<float, float> look() {
        Ref<TouchLook> t = object("Player").getComponent<TouchLook>();
        return {t->horizontalSensitivity, t->verticalSensitivity};
    }
};

TEST_F(LookSensitivity, TheStoredChoiceIsAppliedAtStart) {
    const std::pair<float, float> kit{0.5f, 0.5f};  // the control's own setting
    // An absent key acts like 0 and gives 0.3 and 0.2, while the stored values 4 and -1, outside
    // the range 0 to 3, leave the control as it was.
    struct Case {
        std::optional<int> sen;
        std::pair<float, float> applied;
    } cases[] = {{std::nullopt, {0.3f, 0.2f}}, {0, {0.3f, 0.2f}}, {1, {0.5f, 0.4f}}, {2, {0.9f, 0.6f}},
                 {3, {1.0f, 0.8f}},           {4, kit},          {-1, kit}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.sen ? std::to_string(*c.sen) : "absent");
        start();
        // The value goes in after start() and before the first tick, because that tick is when the
        // component reads it.
        if (c.sen) e().settings().setInt(game::Keys::Sen, *c.sen);
        load(kLevel);
        EXPECT_EQ(look(), kit) << "nothing before the first tick";
        frames(1);
        EXPECT_EQ(look(), c.applied);
    }
}

TEST_F(LookSensitivity, EachChoiceAppliesStoresAndComesBackAfterARestart) {
    struct Case {
        const char* operation;
        int sen;
        std::pair<float, float> applied;
    } cases[] = {{"Standart", 0, {0.3f, 0.2f}}, {"Low", 1, {0.5f, 0.4f}}, {"Medium", 2, {0.9f, 0.6f}},
                 {"Ultra", 3, {1.0f, 0.8f}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // One directory serves both starts of a case, so the second start reads what the first one
        // stored.
        auto data = tempDir();
        EngineConfig config;
        config.dataDir = data;
        start(config);
        load(kLevel);
        frames(1);
        ASSERT_TRUE(e().sendMessage(object("Prefs"), c.operation));
        // No frame runs between the message and this check, so the operation has to change the
        // control at once, not on the next tick.
        EXPECT_EQ(look(), c.applied);
        EXPECT_EQ(e().settings().getInt(game::Keys::Sen), c.sen);
        start(config);  // a new run on the same device
        load(kLevel);
        frames(1);
        // The reloaded control begins at 0.5 and 0.5 again, so these values can come only from the
        // stored choice.
        EXPECT_EQ(look(), c.applied);
    }
}

// Player exists here but has no TouchLook. The message must still be accepted, yet have no effect
// and log no error.
TEST_F(LookSensitivity, WithoutATouchLookControlNothingIsAppliedOrStored) {
    // The seed differs from the 3 that "Ultra" would store, so an unwanted write would show.
    e().settings().setInt(game::Keys::Sen, 2);
    load(R"({"objects": [
      {"name": "Player", "tag": "Player"},
      {"name": "Prefs", "components": [{"type": "MouseLookPref", "Player": "Player"}]}]})");
    frames(1);
    ASSERT_TRUE(e().sendMessage(object("Prefs"), "Ultra"));
    EXPECT_EQ(e().settings().getInt(game::Keys::Sen), 2);
    EXPECT_FALSE(logged(LogLevel::Error, "MouseLookPref")) << logText();
}

class OptionsNavigation : public MenusTest {};

TEST_F(OptionsNavigation, ButtonsClickAndSwitchThePanels) {
    trace.attach(e());
    load(R"({"objects": [
      {"name": "Audio", "components": [{"type": "SoundEmitter"}]},
      {"name": "Menu", "children": [{"name": "Options_F", "components": [{"type": "Collider"},
        {"type": "Options_F", "Menu": "Menu", "Options": "Options", "touchSound": "click", "Sound": "Audio"}]}]},
      {"name": "Options", "active": false, "children": [{"name": "OptionsBack", "components": [{"type": "Collider"},
        {"type": "OptionsBack", "Menu": "Menu", "Options": "Options", "touchSound": "back", "Sound": "Audio"}]}]}]})");
    tap("Options_F");
    frames(1);
    EXPECT_FALSE(object("Menu").activeSelf());
    EXPECT_TRUE(object("Options").activeSelf());
    // OptionsBack sits under Options, which starts inactive, so this tap depends on the first one
    // having opened that panel.
    tap("OptionsBack");
    frames(1);
    EXPECT_TRUE(object("Menu").activeSelf());
    EXPECT_FALSE(object("Options").activeSelf());
    std::vector<std::string> switched, clips;
    for (auto& ev : trace.ofType("active")) switched.push_back(std::string(ev.data["object"]) + (ev.data["active"] ? "+" : "-"));
    for (auto& ev : trace.ofType("sound")) clips.push_back(ev.data["clip"]);
    // Menu is switched before Options in both directions, whichever of the two is being hidden.
    EXPECT_EQ(switched, (std::vector<std::string>{"Menu-", "Options+", "Menu+", "Options-"}));
    EXPECT_EQ(clips, (std::vector<std::string>{"click", "back"}));
}

class Vibration : public MenusTest {};

TEST_F(Vibration, VibratesOnceEvenWhenItsObjectStartsAgain) {
    trace.attach(e());
    load(R"({"objects": [{"name": "Buzz", "components": [{"type": "Vibra"}]}]})");
    // Loading alone must not vibrate; that waits for the first tick.
    EXPECT_EQ(e().device().vibrationCount(), 0);
    frames(1);
    EXPECT_EQ(e().device().vibrationCount(), 1);
    // The object spends a whole frame inactive, so switching it back on is a real restart and not
    // a change undone within the same frame.
    object("Buzz").setActive(false);
    frames(1);
    object("Buzz").setActive(true);
    frames(2);
    EXPECT_EQ(e().device().vibrationCount(), 1);
    EXPECT_EQ(trace.ofType("vibrate").size(), 1u);
}

}  // namespace
