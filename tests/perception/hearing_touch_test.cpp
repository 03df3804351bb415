// AudioSensor with the player's noise, TouchSensor, on real physics volumes.
#include "perception_fixture.h"

#include "AudioSensor.h"
#include "PlayerAudioSensorDataProvider.h"
#include "TouchSensor.h"

#include <gloam/character_controller.h>

using namespace gloam;
using namespace perception_test;
using Sensors::AudioSensor;
using Sensors::AudioSensorDataProvider;
using Sensors::PlayerAudioSensorDataProvider;

namespace {

std::string player(const std::string& name, Vec3 at, bool controller = true) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
           std::to_string(at.z) + R"(], "components": [
        {"type": "Collider", "shape": "capsule", "radius": 0.4}, {"type": "Rigidbody", "isKinematic": true},)" +
           (controller ? R"({"type": "CharacterController"},)" : "") +
           R"({"type": "Sensors.PlayerAudioSensorDataProvider"}]})";
}

class Hearing : public PerceptionTest {
protected:
    void begin(const std::string& objects, const std::string& sensorFields = "") {
        load(R"({"objects": [{"name": "Ear", "components": [{"type": "Collider", "shape": "sphere", "radius": 15, "isTrigger": true},
                                                    {"type": "Sensors.AudioSensor")" + sensorFields + R"(}]}, )" +
             objects + "]}");
        comp<AudioSensor>("Ear").OnDetected().AddListener(
            [this](Ref<AudioSensorDataProvider> p) {
                note(p->object().name() + " @" + std::to_string(e().clock().frameCount()));
            },
            this);
    }
    void run(const std::string& name, float speed) {
        comp<CharacterController>(name).setVelocity({speed, 0, 0});
    }
};

TEST_F(Hearing, LoudnessTableAtTheDefaults) {
    struct Case {
        float distance, speed, loudness;
    };
    const Case cases[] = {
        {0, 5, 10}, {2.5f, 5, 7.5f}, {0, 0, 0}, {5, 2.5f, 2.5f}, {10, 5, 0}, {12, 5, 0}, {0, 8, 10},
    };
    load(R"({"objects": [)" + player("P", {0, 0, 0}) + R"(, {"name": "Bare", "components": [{"type": "Sensors.PlayerAudioSensorDataProvider"}]}]})");
    auto& provider = comp<PlayerAudioSensorDataProvider>("P");
    for (const Case& c : cases) {
        run("P", c.speed);
        EXPECT_NEAR(provider.GetVolume({c.distance, 0, 0}), c.loudness, 1e-4f) << c.distance << " m, " << c.speed << " m/s";
    }
    // Without the kit's controller the player is silent.
    EXPECT_EQ(comp<PlayerAudioSensorDataProvider>("Bare").GetVolume({0, 0, 0}), 0);
}

TEST_F(Hearing, ThresholdIncludesEqualityAndStillPlayersAreNotHeard) {
    begin(player("Runner", {0, 0, 0}) + "," + player("Walker", {2.5f, 0, 0}) + "," + player("Still", {1, 0, 0}));
    run("Runner", 5);  // exactly 10
    run("Walker", 5);  // 7.5
    steps(1);
    frames(30);
    auto heard = take();
    ASSERT_FALSE(heard.empty());
    for (auto& h : heard) EXPECT_EQ(h.rfind("Runner", 0), 0u) << h;
}

TEST_F(Hearing, OneDetectionPerSourcePerPassThenAPause) {
    begin(player("A", {0, 0, 1}) + "," + player("B", {0, 0, -1}), R"(, "threshold": 5)");
    run("A", 5);
    run("B", 5);
    steps(1);  // both enter; the pass that started at load found nobody and is pausing
    take();
    // Follow the passes for a while and look at the gaps between detections.
    std::vector<std::pair<std::string, int64_t>> seen;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        for (auto& s : take()) seen.push_back({s.substr(0, 1), std::stoll(s.substr(s.find('@') + 1))});
    }
    ASSERT_GE(seen.size(), 6u);
    // Pairs A then B one frame apart, then 0.3 s (18 frames of 1/60 s, the wait never ends in the
    // frame it began) before the next A.
    for (size_t i = 0; i + 1 < seen.size(); i += 2) {
        EXPECT_EQ(seen[i].first, "A");
        EXPECT_EQ(seen[i + 1].first, "B");
        EXPECT_EQ(seen[i + 1].second - seen[i].second, 1);
        if (i + 2 < seen.size()) {
            int64_t gap = seen[i + 2].second - seen[i + 1].second;
            EXPECT_GE(gap, 19);  // one frame for B's poll, then the 0.3 s wait
            EXPECT_LE(gap, 20);
        }
    }
}

TEST_F(Hearing, SourceLeavingBeforeItsTurnIsNotPolled) {
    begin(player("A", {0, 0, 1}) + "," + player("B", {0, 0, -1}), R"(, "threshold": 5)");
    run("A", 5);
    run("B", 5);
    // Wait for a pass to poll A, then take B out of the volume within that frame.
    for (int i = 0; i < 60; ++i) {
        steps(0);
        frames(1);
        auto got = take();
        if (!got.empty() && got[0].rfind("A", 0) == 0) break;
    }
    obj("B").setActive(false);  // leaves the volume at once
    frames(2);
    EXPECT_TRUE(take().empty());
    frames(40);
    for (auto& h : take()) EXPECT_EQ(h.rfind("A", 0), 0u) << h;
}

TEST_F(Hearing, SourceEnteringDuringAPassIsPolledInIt) {
    // Frames of exactly one physics step, so that a source moved in enters before the next poll.
    EngineConfig config;
    config.frameTime = 0.02f;
    start(config);
    installPhysics(e());
    begin(player("A", {0, 0, 1}) + "," + player("B", {30, 0, 0}), R"(, "threshold": 5)");
    run("A", 5);
    run("B", 5);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        auto got = take();
        if (!got.empty()) break;  // A polled; the pass now waits a frame before its next index
    }
    obj("B").transform().setPosition({0, 0, -1});
    std::vector<std::string> after;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        for (auto& s : take()) after.push_back(s.substr(0, 1));
    }
    // B was appended behind A and is polled in the same pass, before the pause.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "B");
}

TEST_F(Hearing, DeactivatingStopsThePassAndActivatingStartsAFreshOne) {
    begin(player("A", {0, 0, 1}), R"(, "threshold": 5)");
    run("A", 5);
    steps(1);
    frames(30);
    take();
    comp<AudioSensor>("Ear").setEnabled(false);
    frames(60);
    EXPECT_TRUE(take().empty());
    comp<AudioSensor>("Ear").setEnabled(true);  // the new pass polls at once
    EXPECT_EQ(take().size(), 1u);
}

class Touch : public PerceptionTest {
protected:
    void begin() {
        load(R"({"objects": [
            {"name": "Skin", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": "Sensors.TouchSensor"}]},
            {"name": "Hand", "position": [5, 0, 0], "components": [
                {"type": "Collider", "shape": "sphere", "radius": 0.3},
                {"type": "Collider", "shape": "sphere", "radius": 0.3, "center": [0, 2, 0]},
                {"type": "Rigidbody", "isKinematic": true}, {"type": "Sensors.TouchSensorDataProvider"}]},
            {"name": "Rock", "position": [5, 0, 0], "components": [{"type": "Collider"}, {"type": "Rigidbody", "isKinematic": true}]}]})");
        auto& s = comp<Sensors::TouchSensor>("Skin");
        s.OnTouchStart().AddListener([this](Ref<Sensors::TouchSensorDataProvider> p) { note("start " + p->object().name()); }, this);
        s.OnTouchEnd().AddListener([this](Ref<Sensors::TouchSensorDataProvider> p) { note("end " + p->object().name()); }, this);
    }
};

TEST_F(Touch, StartAndEndOncePerProvider) {
    begin();
    obj("Hand").transform().setPosition({0, -0.5f, 0});  // the lower collider in, the upper out
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"start Hand"});
    obj("Hand").transform().setPosition({0, -1, 0});  // now both colliders touch the volume
    obj("Hand").transform().setPosition({0, -1.2f, 0});
    steps(2);
    EXPECT_TRUE(take().empty());
    obj("Hand").transform().setPosition({5, 0, 0});
    steps(1);
    // Either collider leaving ends the contact; the second leaving finds it ended already.
    EXPECT_EQ(take(), std::vector<std::string>{"end Hand"});
    obj("Rock").transform().setPosition({0, 0, 0});
    steps(2);
    EXPECT_TRUE(take().empty());
}

}  // namespace
