/*
 * Moves the player to the other end, then retires the pair. The order matters: the other end is
 * marked before the move, and it is destroyed only after its position and name have been read.
 */
#include "Teleport.h"

#include "GameSettings.h"

#include <gloam/engine.h>

void Teleport::VolumeEntered(gloam::Collider& other) {
    if (!other.object().compareTag(game::Tags::Player) || teleported) return;
    // Set before the move, because the player arrives inside the other end's volume; with the flag
    // set, an entry there returns at its guard instead of sending the player back.
    target->teleported = true;
    gloam::SceneObject& traveller = other.object();
    const gloam::Vec3 arrival = target->transform().position();
    traveller.transform().setPosition(arrival);
    if (engine().tracing())
        engine().trace("teleport", {{"object", traveller.name()},
                                    {"from", object().name()},
                                    {"to", target->object().name()},
                                    {"position", arrival}});
    // A pair without a sound source still works, silently.
    if (gloam::SoundEmitter* sound = SaundTeleport.get()) {
        // The clip goes in before Play, so the emitter plays this end's sound.
        sound->clip = TeleportSaund;
        sound->Play();
    }
    engine().destroy(target->object());
    // This end's own flag is not set above; removing the object is what rules out a second use.
    engine().destroy(object());
}
