#pragma once
// Camera post-processing effects that scripts switch on and off on a camera's object. Scene data
// places them switched off ("enabled": false); scripts switch them with setEnabled. Headless the
// picture is not changed; each switch is traced as "effect" {"object", "effect" (the class
// name), "enabled"}, also while the camera's object is inactive.

#include <gloam/script_component.h>

namespace gloam {

class CameraEffect : public ScriptComponent {
protected:
    void enabledChanged() override;
};

/// A VHS-tracking distortion: the picture rolls and tears like a worn tape.
class VhsTrackingEffect : public CameraEffect {
public:
    float strength = 1.0f;  // 0 none .. 1 full
    static void describe(auto& c) { c.field("strength", &VhsTrackingEffect::strength); }
};

/// A TV-artefact distortion: the picture breaks into analogue-TV artefacts.
class TvArtefactEffect : public CameraEffect {
public:
    float strength = 1.0f;  // 0 none .. 1 full
    static void describe(auto& c) { c.field("strength", &TvArtefactEffect::strength); }
};

/// An old-film effect: film grain and scratches over the picture.
class FilmNoiseEffect : public CameraEffect {
public:
    float grain = 1.0f;      // 0 none .. 1 full
    float scratches = 1.0f;  // 0 none .. 1 full
    static void describe(auto& c) {
        c.field("grain", &FilmNoiseEffect::grain);
        c.field("scratches", &FilmNoiseEffect::scratches);
    }
};

}  // namespace gloam
