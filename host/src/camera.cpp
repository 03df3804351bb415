#include <gloam/camera.h>
#include <gloam/engine.h>

#include <vector>

namespace gloam {

namespace {
// The active cameras. A camera is listed from Activated to Deactivated (or its destruction), so
// every pointer here is to a live component.
std::vector<Camera*>& activeCameras() {
    static std::vector<Camera*> list;
    return list;
}
void unlist(Camera* c) { std::erase(activeCameras(), c); }
}  // namespace

Camera::~Camera() { unlist(this); }

void Camera::Activated() {
    unlist(this);
    activeCameras().push_back(this);
}

void Camera::Deactivated() { unlist(this); }

Ref<Camera> Camera::main() {
    Engine* e = Engine::current();
    if (!e) return {};
    // The first active object tagged "MainCamera" in scene order, as findWithTag finds it; with
    // the usual single tagged camera the list gives it without walking the scene.
    Ref<Camera> found;
    int tagged = 0;
    for (Camera* cam : activeCameras()) {
        if (&cam->engine() != e || !cam->object().compareTag("MainCamera")) continue;
        if (++tagged == 1) found = Ref<Camera>(cam);
    }
    if (tagged > 1) {
        Ref<SceneObject> o = e->findWithTag("MainCamera");
        found = o ? o->getComponent<Camera>() : Ref<Camera>{};
    }
    return found && found->isActiveAndEnabled() ? found : Ref<Camera>{};
}

Ref<Camera> Camera::drawing() {
    if (Ref<Camera> m = main()) return m;
    Engine* e = Engine::current();
    const auto& list = activeCameras();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (&(*it)->engine() == e && (*it)->isActiveAndEnabled()) return Ref<Camera>(*it);
    return {};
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
