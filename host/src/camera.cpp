#include <gloam/camera.h>
#include <gloam/engine.h>

namespace gloam {

Ref<Camera> Camera::main() {
    Engine* e = Engine::current();
    if (!e) return {};
    Ref<SceneObject> o = e->findWithTag("MainCamera");
    if (!o) return {};
    Ref<Camera> cam = o->getComponent<Camera>();
    return cam && cam->isActiveAndEnabled() ? cam : Ref<Camera>{};
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.verticalFovDegrees = fieldOfView;
    v.nearClip = nearClipPlane;
    const Screen& s = engine().screen();
    if (s.width > 0 && s.height > 0) v.aspect = float(s.width) / float(s.height);
    return v;
}

Ray Camera::screenPointToRay(Vec3 screen) const {
    const Screen& s = engine().screen();
    return gloam::screenPointToRay(view(), screen.x, screen.y, float(s.width), float(s.height));
}

void Camera::enabledChanged() {
    Engine& e = engine();
    if (e.tracing()) e.trace("camera", {{"object", object().name()}, {"enabled", enabled()}});
}

Ray Camera::viewportPointToRay(Vec3 v) const { return viewPointToRay(view(), v.x, v.y); }

}  // namespace gloam
