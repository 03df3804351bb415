/*
 * Checks that a monster's measured speed reaches the "Velocity" parameter of the animator on its
 * child object. The speed is the distance moved since the last frame divided by the frame time.
 * The first fixture moves the monster by hand at a fixed frame time, so the expected numbers can
 * be worked out exactly. The second lets a navigation agent do the moving and checks that the
 * speed also drives the change between Idle and Walk.
 */
#include "MonsterAnimatorController.h"
#include "MonsterScripts.h"

#include "monster_fixture.h"

using namespace gloam;

namespace {

class AnimatorBridgeTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        registerMonsterScripts(registry);
        EngineConfig config;
        // The fixed frame time is the divisor behind the expected speeds: a move of 0.05 m reads
        // as 2.5.
        config.frameTime = 0.02f;
        start(config);
        load(R"({"objects": [{"name": "Monster", "components": [{"type": "MonsterAnimatorController"}],
            "children": [{"name": "Body", "components": [{"type": "PoseAnimator", "controller": {
                "parameters": {"Velocity": 0}, "states": ["Idle"]}}]}]}]})");
        monster = e().find("Monster");
        animator = e().find("Monster/Body")->getComponent<PoseAnimator>();
        frames(1);  // FirstTick takes the animator and the start position
    }
    Ref<SceneObject> monster;
    Ref<PoseAnimator> animator;
};

TEST_F(AnimatorBridgeTest, FeedsTheSpeedMeasuredSinceTheLastFrame) {
    // The planted 7 shows that the parameter is written even when the monster stands still;
    // otherwise it would remain.
    animator->SetFloat("Velocity", 7);
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);  // standing still
    monster->transform().setPosition({0.03f, 0, 0.04f});   // 0.05 m between two frames of 0.02 s
    frames(1);
    EXPECT_NEAR(animator->GetFloat("Velocity"), 2.5f, 1e-4);
}

TEST_F(AnimatorBridgeTest, DisabledAnimatorIsNotWrittenButThePositionKeepsBeingTaken) {
    animator->setEnabled(false);
    // Over one frame of 0.02 s this move would read as 50, so a leak into either check below would
    // be obvious.
    monster->transform().setPosition({1, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
    animator->setEnabled(true);
    frames(1);  // the move of the frame before the switch does not show
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
}

TEST_F(AnimatorBridgeTest, PausedGameFeedsZero) {
    e().clock().setTimeScale(0);
    // With time stopped the frame time is zero, so this move must give 0 and not a division by
    // zero.
    monster->transform().setPosition({1, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
}

// A real agent walking: it moves the monster in the engine systems' update, after Tick, and the
// speed fed must still be its walking speed, so the walk plays.
class AnimatorOnAWalkingAgent : public monster_test::MonsterTest {};

TEST_F(AnimatorOnAWalkingAgent, FeedsTheAgentsSpeedAndTheWalkPlays) {
    // The floor's top lies at height 0 and it spans 0 to 30 on both axes, so the start at 5 and
    // the destination at 25 are well inside it.
    load(R"({"objects": [
      {"name": "Floor", "position": [15, -0.1, 15], "components": [
        {"type": "Collider", "size": [30, 0.2, 30]}, {"type": "NavMeshSource"}]},
      {"name": "Monster", "position": [5, 0, 5], "components": [
        {"type": "NavAgent", "speed": 2, "angularSpeed": 720}, {"type": "MonsterAnimatorController"}],
       "children": [{"name": "Body", "components": [{"type": "PoseAnimator", "controller": {
         "parameters": {"Velocity": 0}, "default": "Idle",
         "states": ["Idle", {"name": "Walk", "length": 1.2, "loop": true}],
         "transitions": [{"from": "Idle", "to": "Walk", "when": [["Velocity", ">", 0.1]], "duration": 0.2},
                         {"from": "Walk", "to": "Idle", "when": [["Velocity", "<", 0.1]], "duration": 0.2}]}}]}]}]})");
    for (auto& line : complaints()) ADD_FAILURE() << line;
    auto& walker = comp<NavAgent>("Monster");
    auto body = obj("Monster/Body").getComponent<PoseAnimator>();
    frames(2);
    ASSERT_TRUE(walker.setDestination({25, 0, 5}));
    seconds(2);
    // At 2 m/s the agent could cover about 4 m in this time, so asking for more than 2 leaves room
    // for getting up to speed.
    ASSERT_GT(distance(obj("Monster").transform().position(), Vec3{5, 0, 5}), 2.0f) << "the agent walks";
    EXPECT_NEAR(body->GetFloat("Velocity"), 2.0f, 0.2f);
    EXPECT_TRUE(body->currentState().is("Walk"));
    // The 20 m path takes about 10 s at 2 m/s. With the 2 s before, 12 s have passed, which leaves
    // time to stop and blend back to Idle.
    seconds(10);  // arrived and standing
    EXPECT_LT(body->GetFloat("Velocity"), 0.01f);
    EXPECT_TRUE(body->currentState().is("Idle"));
}

}  // namespace

