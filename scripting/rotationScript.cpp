/*
 * Stores the rest position in FirstTick, then has Tick set each wiggled coordinate from it. Since
 * offsets are taken from the rest position and not added to the last one, they do not build up
 * over time.
 */
#include "rotationScript.h"

#include <gloam/engine.h>

#include <cmath>

namespace {
float wave(float phase, bool cosine) { return cosine ? std::cos(phase) : std::sin(phase); }
}  // namespace

void rotationScript::FirstTick() { tempVector = transform().position(); }

void rotationScript::Tick() {
    if (wiggleX) {
        // The position is read afresh for each axis and one coordinate is replaced, so the others
        // keep their current values, including a wiggle just written.
        gloam::Vec3 p = transform().position();
        p.x = tempVector.x + wave(animationProgres, xCos) * amountX;
        transform().setPosition(p);
    }
    if (wiggleY) {
        gloam::Vec3 p = transform().position();
        p.y = tempVector.y + wave(animationProgres, yCos) * amountY;
        transform().setPosition(p);
    }
    if (wiggleZ) {
        gloam::Vec3 p = transform().position();
        p.z = tempVector.z + wave(animationProgres, zCos) * amountZ;
        transform().setPosition(p);
    }
    // Advanced after use, so the first Tick sees phase 0: a sine axis starts at rest, a cosine
    // axis at rest plus its full amount.
    animationProgres += animationSpeed * gloam::gameClock().deltaTime();
}
