#pragma once
// One end of a single-use teleport pair: the player walking into its volume is moved to the
// position of the other end (`target`), keeping its rotation; a sound plays and both ends go away.
// The move is traced as "teleport" {"object", "from", "to", "position"}.

#include <gloam/collider.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

class Teleport : public gloam::ScriptComponent {
public:
    bool teleported = false;  // this end has been used (as the start or the destination)
    gloam::Ref<Teleport> target;
    gloam::SoundClip TeleportSaund;
    gloam::Ref<gloam::SoundEmitter> SaundTeleport;

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("teleported", &Teleport::teleported);
        c.field("target", &Teleport::target);
        c.field("TeleportSaund", &Teleport::TeleportSaund);
        c.field("SaundTeleport", &Teleport::SaundTeleport);
    }
};
