#include "mn_FallingObject.h"

#include <gloam/engine.h>

namespace {
constexpr float kHardImpactSpeed = 2.0f;   // m/s; a contact at exactly this speed is soft
constexpr float kTorquePerDegree = 0.15f;  // N·m of spin per degree of a random rotation
constexpr float kMaxSpin = 100.0f;         // rad/s
}  // namespace

void mn_FallingObject::Created() {
    m_Rigidbody = getComponent<gloam::Rigidbody>();
    m_Audio = getComponent<gloam::SoundEmitter>();
    if (gloam::SoundEmitter* audio = m_Audio.get()) {
        audio->playOnAwake = false;
        audio->dopplerLevel = 0;
    }
}

void mn_FallingObject::Activated() {
    // The collider first: the body takes velocities only while it is in the world.
    getComponent<gloam::Collider>()->setEnabled(true);
    m_Rigidbody->setMaxAngularVelocity(kMaxSpin);
    m_Rigidbody->setVelocity({});
    m_Rigidbody->setAngularVelocity({});
    m_Rigidbody->setConstraints(0);
}

void mn_FallingObject::ContactBegan(const gloam::Contact& collision) {
    const float s = collision.relativeVelocity.length();
    const float v = random().value();
    if (s > kHardImpactSpeed) {
        gloam::Vec3 torque = random().rotation().eulerAngles() * kTorquePerDegree;
        if (v > 0.5f) torque = -torque;
        m_Rigidbody->addRelativeTorque(torque);
        AudioCollision();
    } else if (v > m_Persistence) {
        getComponent<gloam::Collider>()->setEnabled(false);
    }
}

void mn_FallingObject::AudioCollision() {
    gloam::SoundEmitter* audio = m_Audio.get();
    if (!audio || m_BounceSounds.empty()) return;
    audio->pitch = gloam::gameClock().timeScale();
    const int index = random().range(0, int(m_BounceSounds.size()));
    audio->PlayOneShot(m_BounceSounds[size_t(index)]);
}
