#pragma once
// MonsterAnimatorController: feeds the monster's measured speed (m/s) to its PoseAnimator's float
// parameter `velocityName`, so the walk and run animations follow what the navigation agent does.
// The speed is measured over a whole frame, from one LateTick to the next: the agent moves the
// monster after the frame's Tick (in the engine systems' update), so a measure that ended at Tick
// would never see the walk. The animator reads the value in the next frame's update.
// Global namespace, as scene data names it.

#include <gloam/nav_agent.h>
#include <gloam/pose_animator.h>
#include <gloam/script_component.h>

#include <string>

class MonsterAnimatorController : public gloam::ScriptComponent {
public:
    void FirstTick();
    void LateTick();

    static void describe(auto& c) { c.field("velocityName", &MonsterAnimatorController::velocityName); }

private:
    std::string velocityName = "Velocity";
    gloam::Ref<gloam::PoseAnimator> animator;
    gloam::Ref<gloam::NavAgent> agent;  // the monster's agent; the speed is measured, not asked of it
    gloam::Vec3 previousPosition;
};
