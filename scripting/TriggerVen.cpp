/*
 * Gives three objects the state held in dclosed, then flips it: starting from true, successive
 * player entries show, hide and show them.
 */
#include "TriggerVen.h"

#include "GameSettings.h"

void TriggerVen::VolumeEntered(gloam::Collider& other) {
    if (!other.object().compareTag(game::Tags::Player) || triggerEnter) return;
    onl->setActive(dclosed);
    offl->setActive(dclosed);
    tv->setActive(dclosed);
    dclosed = !dclosed;
}
