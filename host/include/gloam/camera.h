#pragma once
// Camera: a perspective viewpoint on a scene object. Headless, nothing is rendered; cameras give
// rays through the picture (taps, the screen-centre ray) and carry the flags scripts switch.
// Switching a camera on or off is traced as "camera" {"object", "enabled"}.

#include <gloam/camera_ray.h>
#include <gloam/script_component.h>

namespace gloam {

class Camera : public ScriptComponent {
public:
    float fieldOfView = 60.0f;     // vertical, degrees
    float nearClipPlane = 0.3f;    // metres
    float farClipPlane = 1000.0f;  // metres
    bool allowHDR = false;         // high-dynamic-range rendering

    /// The main camera: the enabled Camera of the first active object tagged "MainCamera";
    /// none when there is no such object or its camera is disabled.
    static Ref<Camera> main();
    /// The camera the picture is drawn from: the main camera while it is on, else the enabled
    /// camera on an active object that was switched on last (a cut-scene camera); none when
    /// no camera is on.
    static Ref<Camera> drawing();

    // Cameras keep a list of the active ones, so that finding the main camera (every frame, for
    // the pointer) does not walk the scene.
    void Activated();
    void Deactivated();
    ~Camera() override;

    /// The camera as rays see it, with the aspect of the engine's screen.
    CameraView view() const;
    /// The ray through a screen point in pixels, origin at the bottom left (as
    /// Input::pointerPosition gives it); z is ignored.
    Ray screenPointToRay(Vec3 screen) const;
    /// The ray through a view point: (0, 0) bottom left, (1, 1) top right; z is ignored.
    Ray viewportPointToRay(Vec3 view) const;

    static void describe(auto& c) {
        c.field("fieldOfView", &Camera::fieldOfView);
        c.field("nearClipPlane", &Camera::nearClipPlane);
        c.field("farClipPlane", &Camera::farClipPlane);
        c.field("allowHDR", &Camera::allowHDR);
    }

protected:
    void enabledChanged() override;
};

}  // namespace gloam
