/*
 * Reacts to the first collider tagged as the player and latches triggerEnter, so later entries
 * return at the guard.
 */
#include "TT.h"

#include "GameSettings.h"

void TT::VolumeEntered(gloam::Collider& other) {
    if (!other.object().compareTag(game::Tags::Player) || triggerEnter) return;
    triggerEnter = true;
    offl->setActive(false);
}
