// The torch, the flickering lamp and the random lamp pair.
#include "engine_fixture.h"

#include "CharacteLamp.h"
#include "Flashlight.h"
#include "InteractionScripts.h"
#include "Lamp.h"

#include <gloam/engine.h>
#include <gloam/light.h>
#include <gloam/sound.h>

#include <fmt/format.h>

#include <set>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// Base for the torch and lamp tests. Tests load a scene, run frames, and compare the light's state
// with the recorded "sound" and "light" events.
class Lights : public EngineTest {
protected:
    // The scripts are registered before the engine starts, and the trace is attached before a
    // scene is loaded, so that switches made in the first frame are recorded too.
    void SetUp() override {
        registerInteractionScripts(registry);
        start();
        trace.attach(e());
    }
    // The object must exist and carry a Light, as neither is checked here. The search also covers
    // inactive objects, which the flicker test needs after switching the bulb off.
    Light& light(const char* name) { return *e().findForTool(name)->getComponent<Light>(); }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (auto& s : trace.ofType("sound")) out.push_back(s.data["clip"].get<std::string>());
        return out;
    }
    void pressF() {
        e().input().pressKey("F");
        frames(1);
    }
    TraceRecorder trace;
};

// The light is a child of the player, and each sound has an emitter of its own, so the two clips
// can overlap. The off clip lasts 2 s, long enough to be still playing when the torch is switched
// again half a second later.
const char* kTorchScene = R"({"objects": [
  {"name": "Player", "components": [{"type": "Flashlight", "spotlight": "Torch", "Onsound": "On", "Offsound": "Off"}],
   "children": [{"name": "Torch", "components": [{"type": "Light", "kind": "spot"}]}]},
  {"name": "On", "components": [{"type": "SoundEmitter", "clip": "torch_on"}]},
  {"name": "Off", "components": [{"type": "SoundEmitter", "clip": {"name": "torch_off", "length": 2}}]}]})";

TEST_F(Lights, TheTorchStartsOffAndTheFKeySwitchesItWithASoundEachWay) {
    load(kTorchScene);  // the scene left the light on
    frames(1);
    EXPECT_FALSE(light("Torch").enabled());
    frames(30);
    EXPECT_FALSE(light("Torch").enabled()) << "nothing but the key switches it";

    pressF();
    EXPECT_TRUE(light("Torch").enabled());
    e().input().pressKey("E");
    frames(1);
    EXPECT_TRUE(light("Torch").enabled()) << "another key does nothing";
    pressF();
    EXPECT_FALSE(light("Torch").enabled());
    frames(30);
    pressF();  // the off sound still plays; the on sound starts beside it
    pressF();  // and off again at once: the off sound starts over from its beginning
    EXPECT_FALSE(light("Torch").enabled());
    // Four presses of F give four sounds in turn. Neither the switching off at the start nor the E
    // key makes one.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"torch_on", "torch_off", "torch_on", "torch_off"}));
    auto lights = trace.ofType("light");
    // The first event, in frame 1, is the torch being put out at the start.
    ASSERT_EQ(lights.size(), 5u);  // off at the start, then four presses
    EXPECT_EQ(lights[0].frame, 1);
    EXPECT_EQ(lights[1].data["enabled"], true);
}

TEST_F(Lights, ATouchControlCallingSwitchWorksTheTorchAsTheFKeyDoes) {
    // The level's torch button: a phone has no F key.
    std::string scene = kTorchScene;
    // The last "]}" in the text closes the object list and the scene, so the button is inserted as
    // one more object at the end of the list.
    scene.insert(scene.rfind("]}"), R"(,
  {"name": "TorchButton", "components": [{"type": "Collider", "size": [1, 1, 0.1]},
     {"type": "TouchButton", "onPress": [{"target": "Player", "operation": "Switch"}]}]})");
    load(scene);
    frames(1);
    auto tap = [&] {
        e().input().tap(e().findForTool("TorchButton"));
        frames(1);
    };
    tap();
    EXPECT_TRUE(light("Torch").enabled());
    pressF();
    EXPECT_FALSE(light("Torch").enabled()) << "the key and the button share one switch";
    tap();
    tap();
    EXPECT_FALSE(light("Torch").enabled());
    // Tap, key, tap, tap alternate on and off without a gap. If the button kept a state of its
    // own, the order would break at the key press.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"torch_on", "torch_off", "torch_on", "torch_off"}));
}

// The player is its own spotlight here and neither sound object is given. The missing references
// must be reported under the object and script name but must not stop the key from working.
TEST_F(Lights, ATorchWithoutItsSoundObjectsIsNamedInTheLogAndStillSwitches) {
    load(R"({"objects": [{"name": "Player", "components": [{"type": "Flashlight", "spotlight": "Player"},
                                                          {"type": "Light"}]}]})");
    frames(1);
    pressF();
    EXPECT_TRUE(light("Player").enabled());
    EXPECT_TRUE(logged(LogLevel::Error, "Player:Flashlight")) << logText();
}

std::string lampScene(const char* fields) {
    // Doubled braces come out as single ones; the one plain pair takes `fields`, which is empty or
    // starts with a comma.
    return fmt::format(R"({{"objects": [{{"name": "Bulb", "components": [{{"type": "Light"}}, {{"type": "Lamp"{}}}]}}]}})",
                       fields);
}

// One change of the lamp: the frame in which it was seen, the new state and the intensity at that
// moment.
struct Switch {
    int64_t frame;
    bool on;
    float intensity;
};

class LampFlicker : public Lights {
protected:
    // Records the light's switches frame by frame.
    std::vector<Switch> run(int frameCount) {
        std::vector<Switch> out;
        Light& l = light("Bulb");
        bool was = l.enabled();
        // The first entry is the state at the start and not a switch, so a result of size 1 means
        // that nothing changed.
        out.push_back({e().clock().frameCount(), was, l.intensity});
        for (int i = 0; i < frameCount; ++i) {
            frames(1);
            // The assignment inside the braces stores the new state in the entry and remembers it
            // for the next comparison.
            if (l.enabled() != was) out.push_back({e().clock().frameCount(), was = l.enabled(), l.intensity});
        }
        return out;
    }
};

TEST_F(LampFlicker, ASteadyHalfSecondRhythmAtRandomBrightness) {
    // Equal limits leave no randomness in the period: 0.5 s is 30 frames at 60 a second, so 240
    // frames hold about eight switches. Only the brightness still varies.
    load(lampScene(R"(, "minFlickerSpeed": 0.5, "maxFlickerSpeed": 0.5, "minLightIntensity": 0.2, "maxLightIntensity": 0.8)"));
    auto switches = run(4 * 60);
    ASSERT_GE(switches.size(), 8u);
    EXPECT_TRUE(switches[0].on) << "the lamp comes on as it is created";
    std::set<float> brightness;
    for (size_t i = 1; i < switches.size(); ++i) {
        EXPECT_EQ(switches[i].frame - switches[i - 1].frame, 30) << "switch " << i;
        // The lamp starts on as entry 0, so even entries are on and odd ones off.
        EXPECT_EQ(switches[i].on, i % 2 == 0);
        if (switches[i].on) {
            EXPECT_GE(switches[i].intensity, 0.2f);
            EXPECT_LE(switches[i].intensity, 0.8f);
            brightness.insert(switches[i].intensity);
        }
    }
    EXPECT_GT(brightness.size(), 1u) << "a fresh brightness each time it comes on";
}

TEST_F(LampFlicker, WithTheDefaultsItChangesManyTimesASecondAndAtZeroIntensityGivesNoLight) {
    load(lampScene(R"(, "maxLightIntensity": 0)"));
    auto switches = run(2 * 60);
    // Periods of 0.01 to 0.1 s, each lasting at least one 1/60 s frame: 20 to 120 changes in 2 s.
    EXPECT_GE(switches.size(), 20u);
    // At most one change can be seen per frame, which makes 120, and the starting entry is the one
    // on top.
    EXPECT_LE(switches.size(), 121u);
    for (auto& s : switches) EXPECT_EQ(s.intensity, 0.0f);
    EXPECT_FALSE(light("Bulb").isLit());
}

TEST_F(LampFlicker, SwitchingTheObjectOffStopsTheFlickerForGood) {
    load(lampScene(R"(, "minFlickerSpeed": 0.5, "maxFlickerSpeed": 0.5)"));
    frames(40);  // on for 30 frames, then off
    SceneObject& bulb = *e().findForTool("Bulb");
    bulb.setActive(false);
    EXPECT_FALSE(light("Bulb").enabled()) << "it stays as it last was";
    frames(60);
    bulb.setActive(true);
    // A flicker that resumed would switch about six times in these 180 frames, so the single
    // starting entry shows that it has ended.
    auto switches = run(3 * 60);
    EXPECT_EQ(switches.size(), 1u) << "no switch after the object came back";
    EXPECT_FALSE(light("Bulb").enabled());
}

TEST_F(Lights, TheLampPairIsAlwaysInOneStateAndChangesAboutHalfTheFrames) {
    // The script sits on a third object, because it switches whole lamp objects off and would be
    // switched off with them if it sat on one.
    load(R"({"objects": [{"name": "Switch", "components": [{"type": "CharacteLamp", "lamp": "LampA", "lamp1": "LampB"}]},
        {"name": "LampA", "components": [{"type": "Light"}]}, {"name": "LampB", "components": [{"type": "Light"}]}]})");
    SceneObject& a = *e().findForTool("LampA");
    SceneObject& b = *e().findForTool("LampB");
    CharacteLamp& pair = *e().findForTool("Switch")->getComponent<CharacteLamp>();
    int changes = 0;
    bool was = a.activeSelf();
    for (int i = 0; i < 600; ++i) {
        frames(1);
        EXPECT_EQ(a.activeSelf(), b.activeSelf());
        // The roll runs from 0 to 99; 0 to 49 means both lamps are on and 50 to 99 both off, which
        // makes the chance even.
        EXPECT_EQ(a.activeSelf(), pair.rand < 50);
        EXPECT_GE(pair.rand, 0);
        EXPECT_LT(pair.rand, 100);
        changes += a.activeSelf() != was;
        was = a.activeSelf();
    }
    // An even chance each frame: about 300 changes in 600 frames (30 a second at 60 fps).
    EXPECT_GT(changes, 240);
    // The spread of 600 even chances is about sqrt(600 * 0.25) = 12, so limits 60 away from 300
    // are nearly five deviations out and chance alone hardly ever crosses them.
    EXPECT_LT(changes, 360);
}

}  // namespace
