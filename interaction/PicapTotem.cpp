#include "PicapTotem.h"

#include "PicapTotemL.h"
#include "QuestTrace.h"

#include <gloam/camera_effects.h>

gloam::Sequence PicapTotem::Picap() {
    --PicapTotemL::mainCount;
    quest::traceCount(*this, "PicapTotemL.mainCount", PicapTotemL::mainCount);
    TotemOFF->setActive(false);
    TotemON->setActive(true);
    gloam::Ref<gloam::TvArtefactEffect> distortion = PlayerCamera->getComponent<gloam::TvArtefactEffect>();
    distortion->setEnabled(true);
    co_await gloam::WaitSeconds(kDistortionTime);
    // The camera may have gone with the player meanwhile (the level was left); nothing to undo then.
    if (gloam::TvArtefactEffect* fx = distortion.get()) fx->setEnabled(false);
}
