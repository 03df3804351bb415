#pragma once
// A short vision, played once when its object first becomes active: a blackout, two figures, the
// picture back under old-film noise for eight seconds, another blackout, and the ambient sound
// changed.

#include <gloam/script_component.h>

class EffectCamera1 : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> PlayerCamera;  // carries the FilmNoiseEffect
    gloam::Ref<gloam::SceneObject> Jena, Ubica;   // the two figures of the vision
    gloam::Ref<gloam::SceneObject> Zvuk;          // sound active from the start of the vision
    gloam::Ref<gloam::SceneObject> Zvuk2;         // sound that replaces Zvuk at the end

    void FirstTick();
    gloam::Sequence Qest();

    static void describe(auto& c) {
        c.field("PlayerCamera", &EffectCamera1::PlayerCamera);
        c.field("Jena", &EffectCamera1::Jena).optional();
        c.field("Ubica", &EffectCamera1::Ubica).optional();
        c.field("Zvuk", &EffectCamera1::Zvuk).optional();
        c.field("Zvuk2", &EffectCamera1::Zvuk2).optional();
        c.operation("Qest", &EffectCamera1::Qest);
    }
};
