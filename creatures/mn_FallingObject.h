#pragma once
// A loose prop that falls and bounces with physics. Each hard impact (faster than 2 m/s) spins it
// at random and plays one of its bounce sounds; a soft contact may, by chance, switch its collider
// off, and the prop drops through whatever it rests on. Every activation resets it for a fresh
// fall with its collider on. Needs a Collider and a Rigidbody on its object, and a SoundEmitter
// for the sounds.

#include <gloam/collider.h>
#include <gloam/rigidbody.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

#include <vector>

class mn_FallingObject : public gloam::ScriptComponent {
public:
    /// A soft contact switches the collider off when a uniform random value in [0, 1] exceeds it.
    float m_Persistence = 1;
    std::vector<gloam::SoundClip> m_BounceSounds;

    void Created();
    void Activated();
    void ContactBegan(const gloam::Contact& collision);

    static void describe(auto& c) {
        c.field("m_Persistence", &mn_FallingObject::m_Persistence);
        c.field("m_BounceSounds", &mn_FallingObject::m_BounceSounds);
    }

private:
    /// One random bounce sound, once, over whatever plays, at a pitch that follows slow motion.
    void AudioCollision();

    gloam::Ref<gloam::Rigidbody> m_Rigidbody;
    gloam::Ref<gloam::SoundEmitter> m_Audio;
};
