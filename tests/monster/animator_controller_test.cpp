#include "MonsterAnimatorController.h"
#include "MonsterScripts.h"

#include "engine_fixture.h"

using namespace gloam;

namespace {

class AnimatorBridgeTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        registerMonsterScripts(registry);
        EngineConfig config;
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
    animator->SetFloat("Velocity", 7);
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);  // standing still
    monster->transform().setPosition({0.03f, 0, 0.04f});   // 0.05 m between two frames of 0.02 s
    frames(1);
    EXPECT_NEAR(animator->GetFloat("Velocity"), 2.5f, 1e-4);
}

TEST_F(AnimatorBridgeTest, DisabledAnimatorIsNotWrittenButThePositionKeepsBeingTaken) {
    animator->setEnabled(false);
    monster->transform().setPosition({1, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
    animator->setEnabled(true);
    frames(1);  // the move of the frame before the switch does not show
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
}

TEST_F(AnimatorBridgeTest, PausedGameFeedsZero) {
    e().clock().setTimeScale(0);
    monster->transform().setPosition({1, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("Velocity"), 0);
}

}  // namespace
