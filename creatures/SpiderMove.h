#pragma once
// SpiderMove: a spider that crawls over any surface (floors, walls, ceilings) by four probe rays,
// wanders at random and now and then lets itself down from a ceiling on a silk thread.
//
// The spider is a rigid body (gravity and forces) with four probe child objects; each probe casts a
// ray from its own position along its own forward direction. The front probe looks ahead, the
// three belly probes (back, middle, front) look down out of the belly. Its visible model is a
// child with a ClipPlayer holding "Walk" and "Descent".
//
// While some probe touches a surface, gravity is off and a small force in the spider's own frame
// presses it onto that surface; with no surface found it falls, turned belly down so that it lands
// on its feet, and keeps nothing of the fall's speed along the ground it lands on. A descent starts
// only with the belly against a ceiling.
//
// Along a surface a spider never goes faster than its size allows: surfaceSpeedLimit(), its own
// crawl at the fastest its dice can roll for its size (all three belly probes on the surface at
// MaxSpeed, scaled by size / 2 for a spider larger than 2). Its crawl keeps within that by its
// rolls; what its body is given along the surface besides (a knock from another spider or a
// prop, a slide) is cut so that the two together keep within it. During a descent the spider hangs
// below the point where its thread is attached and is lowered at its speed until its belly probe
// meets a surface, or until its height stalls for more than 100 ticks.
//
// A descent starting and ending is traced as "spider" {"object", "action", "detail"} with the
// actions "descent" and "landed".

#include <gloam/clip_player.h>
#include <gloam/physics_system.h>
#include <gloam/rigidbody.h>
#include <gloam/script_component.h>

#include <optional>
#include <string_view>

class SpiderMove : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> SpiderModel;
    gloam::Ref<gloam::SceneObject> CheckFront;
    gloam::Ref<gloam::SceneObject> CheckBackBelow;
    gloam::Ref<gloam::SceneObject> CheckBelow;
    gloam::Ref<gloam::SceneObject> CheckFrontBelow;
    float MaxSpeed = 3;
    float MinSpeed = 0.1f;
    float MaxSize = 4;
    float MinSize = 0.5f;
    bool CanProduceSilk = false;
    gloam::Ref<gloam::SceneObject> SilkStringModel;
    int SpiderChoice = 100;

    void FirstTick();
    void Tick();
    void PhysicsTick();
    /// The authoring view's debug drawing, into the overlay's current pass: each probe's ray at its
    /// reach (red) and a white line of 0.3 x size straight up from the spider. Nothing in the game
    /// calls it.
    void DrawLinesAndIcons();
    /// The most it moves along a surface, in m/s: 1.7 x max(MaxSpeed, MinSpeed) x max(1, size / 2).
    float surfaceSpeedLimit() const;

    static void describe(auto& c) {
        c.field("SpiderModel", &SpiderMove::SpiderModel);
        c.field("CheckFront", &SpiderMove::CheckFront);
        c.field("CheckBackBelow", &SpiderMove::CheckBackBelow);
        c.field("CheckBelow", &SpiderMove::CheckBelow);
        c.field("CheckFrontBelow", &SpiderMove::CheckFrontBelow);
        c.field("MaxSpeed", &SpiderMove::MaxSpeed);
        c.field("MinSpeed", &SpiderMove::MinSpeed);
        c.field("MaxSize", &SpiderMove::MaxSize);
        c.field("MinSize", &SpiderMove::MinSize);
        c.field("CanProduceSilk", &SpiderMove::CanProduceSilk);
        c.field("SilkStringModel", &SpiderMove::SilkStringModel).optional();  // no silk: a warning, no descent
        c.field("SpiderChoice", &SpiderMove::SpiderChoice);
    }

private:
    friend struct SpiderMoveTestAccess;

    void CheckMovement();
    void Upright();
    void Land();
    void Brain();
    void CreateSilk();
    void EndDescent(std::string_view how);

    /// The probe's ray of `length` metres; none when nothing is met (or the probe is missing).
    std::optional<gloam::RaycastHit> Probe(const gloam::Ref<gloam::SceneObject>& probe, float length) const;
    /// Whether the model's ClipPlayer has the clip; a model without one has none.
    bool HasClip(std::string_view clip) const;
    void PlayClip(std::string_view clip);
    void PaceClip(std::string_view clip);
    void Move(float speed);
    void trace(const char* action, std::string detail);

    bool _touchsomething = false;
    int _airTicks = 0;                      // ticks in a row with no probe touching
    int _landing = 0;                       // physics ticks left of a landing
    gloam::Vec3 _heading = gloam::Vec3::forward();  // its facing on its last surface
    float _speed = 0;
    float _size = 1;
    float _crawl = 0;                       // m/s along its surface that its probes moved it this tick
    gloam::RaycastHit _hit;
    bool _silkCreated = false;
    gloam::Vec3 _silkStringStartPosition{};
    gloam::Ref<gloam::SceneObject> _slikString;
    float _oldPositionY = 0;
    int _timeOut = 0;
    gloam::Quat _lastRotation{};

    gloam::Ref<gloam::Rigidbody> body;
    gloam::Ref<gloam::ClipPlayer> model;
};
