#pragma once
// NavAgent: the navigation-mesh agent of a scene object. It walks paths on the scene's
// navigation mesh and moves its object there once per frame, in the engine systems' update
// phase (after Tick, sequences and delayed calls, before LateTick; docs/frame.md).
//
// How it moves is NavWalker's (gloam/nav_walker.h, docs/navigation.md): no inertia, stands
// exactly on its destination on arrival and then has no path, and the stopping distance is a
// braking distance: inside it the agent keeps its path and still closes in.
//
// The agent is switched with the component's enabled flag: a disabled agent (or one on an
// inactive object) has no path, ignores destinations and moves, and leaves its object alone.
// Enabling it places it on the mesh point nearest to its object.
//
// Scripts that move the object themselves (a push forward, a turn) are followed: before each
// step the agent takes its object's position (sliding along the mesh for moves up to 1 m, a
// jump to the nearest mesh point for longer ones, which drops the path) and its rotation.

#include <gloam/navigation.h>
#include <gloam/script_component.h>

#include <memory>

namespace gloam {

class NavWalker;
class NavigationSystem;

class NavAgent : public ScriptComponent {
public:
    NavAgent();
    ~NavAgent() override;

    // Scene fields.
    float speed = 3.5f;             ///< m/s along the path
    float stoppingDistance = 0.0f;  ///< braking distance before the destination, metres
    float angularSpeed = 120.0f;    ///< turn rate along the path, degrees per second
    bool updateRotation = true;     ///< whether the agent turns its object along its path
    bool passesMonsterDoors = false; ///< its paths cross the doors the level opens for its monster
    float baseOffset = 0.0f;        ///< the object's pivot above the mesh surface, metres

    /// Sets the destination and plans the whole path at once (see NavWalker::setDestination:
    /// off-mesh destinations snap; false, with no path and status Invalid, when nothing of the
    /// mesh is near). False as well, changing nothing, while disabled or off the mesh.
    bool setDestination(Vec3 destination);
    /// What `setEnabled(true); setDestination(destination); setEnabled(false);` does (an idle
    /// chaser asks so every frame, switching its agent off again in the same tick): the agent is
    /// placed where its object stands, plans to `destination` and is off again. An agent that is
    /// off and was on before does it without switching the component (nothing else runs between).
    void askSwitchedOff(Vec3 destination);
    /// The destination's stand-in on the mesh.
    Vec3 destination() const;
    /// Halts path following (the agent stands and keeps its path); resume() goes on.
    void halt();
    void resume();
    bool isStopped() const;
    void resetPath();

    bool hasPath() const;
    /// Status of the last path planned; Invalid before any and while the agent has no mesh.
    NavPathStatus pathStatus() const;
    /// Along the path to its end, metres; 0 without a path.
    float remainingDistance() const;
    /// `std::min(remainingDistance(), limit)`, cheaper when the path's end lies farther than `limit`
    /// (see NavWalker::remainingDistanceUpTo).
    float remainingDistanceUpTo(float limit) const;
    /// The velocity of the agent's last step, m/s.
    Vec3 velocity() const;
    /// Where the agent stands on the mesh (its object is there, raised by baseOffset).
    Vec3 nextPosition() const;
    /// Moves along the mesh by `offset` (sliding along edges, height from the mesh), keeping
    /// the path, and moves the object with it at once.
    void move(Vec3 offset);
    /// Places the agent (and its object) on the mesh point nearest to `position`, dropping its
    /// path; false, changing nothing, when the mesh is not within reach.
    bool warp(Vec3 position);
    bool isOnNavMesh() const;

    // Hooks.
    void Activated();
    void Deactivated();
    void Destroyed();

    /// Where the agent stands on the mesh, its path's destination, and whether it walks.
    void hashState(StateHasher& h) const override;

    static void describe(auto& c) {
        c.field("speed", &NavAgent::speed);
        c.field("stoppingDistance", &NavAgent::stoppingDistance);
        c.field("angularSpeed", &NavAgent::angularSpeed);
        c.field("updateRotation", &NavAgent::updateRotation);
        c.field("passesMonsterDoors", &NavAgent::passesMonsterDoors);
        c.field("baseOffset", &NavAgent::baseOffset);
        c.operation("Stop", &NavAgent::halt);
        c.operation("Resume", &NavAgent::resume);
        c.operation("ResetPath", &NavAgent::resetPath);
    }

private:
    friend class NavigationSystem;
    /// (Re)binds to the system's current mesh at the object's position.
    void bind(const std::shared_ptr<const NavMesh>& mesh);
    void unbind();
    /// One frame: follow script moves of the object, step, write the object back.
    void frame(float dt);
    void pushSettings();
    void writeObject();

    NavigationSystem* system_ = nullptr;
    std::unique_ptr<NavWalker> walker_;
    Vec3 written_{};       // where the agent last put its object (before baseOffset)
    bool warnedNoMesh_ = false;
};

}  // namespace gloam
