#include "InteractionScripts.h"

#include "CharacteLamp.h"
#include "DoorCloseL5.h"
#include "DoorMonstrOpen.h"
#include "DoorOpen.h"
#include "DoorOpenDuble.h"
#include "DoorOpenHorror.h"
#include "DoorOpenOclusion.h"
#include "Flashlight.h"
#include "KeyApp.h"
#include "Lamp.h"
#include "LevelPicap.h"
#include "LevelQest.h"
#include "OpenPredmet.h"
#include "PicapTotem.h"
#include "PicapTotemL.h"
#include "ZPClose.h"
#include "ZPOpen.h"

#include <gloam/registry.h>

void registerInteractionScripts(gloam::ScriptRegistry& registry) {
    registry.add<Flashlight>("Flashlight");
    registry.add<Lamp>("Lamp");
    registry.add<CharacteLamp>("CharacteLamp");
    registry.add<DoorMonstrOpen>("DoorMonstrOpen");
    registry.add<DoorOpenOclusion>("DoorOpenOclusion");
    registry.add<OpenPredmet>("OpenPredmet");
    registry.add<DoorOpenDuble>("DoorOpenDuble");
    registry.add<DoorOpen>("DoorOpen");
    registry.add<DoorOpenHorror>("DoorOpenHorror");
    registry.add<DoorCloseL5>("DoorCloseL5");
    registry.add<LevelQest>("LevelQest");
    registry.add<LevelPicap>("LevelPicap");
    registry.add<PicapTotemL>("PicapTotemL");
    registry.add<PicapTotem>("PicapTotem");
    registry.add<ZPOpen>("ZPOpen");
    registry.add<ZPClose>("ZPClose");
    registry.add<KeyApp>("KeyApp");
}

void resetQuestCounters() {
    LevelQest::resetClassValues();
    PicapTotemL::resetClassValues();
}
