/*
 * Applies look sensitivity to the player's TouchLook, both from the stored index at start and from
 * the four choice operations, with apply as the shared path.
 */
#include "MouseLookPref.h"

#include <gloam/engine.h>
#include <gloam/touch_look.h>

void MouseLookPref::FirstTick() {
    // Values outside 0..3 apply nothing: the control keeps the kit's own setting.
    apply(gloam::settingsStore().getInt(game::Keys::Sen));
}

void MouseLookPref::Standart() { choose(0); }
void MouseLookPref::Low() { choose(1); }
void MouseLookPref::Medium() { choose(2); }
void MouseLookPref::Ultra() { choose(3); }

// Also false for an index without a row, before Player is touched.
bool MouseLookPref::apply(int sen) {
    const std::optional<game::LookSensitivity> row = game::lookSensitivity(sen);
    if (!row) return false;
    gloam::Ref<gloam::TouchLook> look = Player->getComponent<gloam::TouchLook>();
    if (!look) return false;
    look->horizontalSensitivity = row->horizontal;
    look->verticalSensitivity = row->vertical;
    return true;
}

void MouseLookPref::choose(int sen) {
    // Stored only once applied, so a failed choice leaves the earlier value stored.
    if (apply(sen)) gloam::settingsStore().setInt(game::Keys::Sen, sen);
}
