/*
 * Ties script classes to the text names the registry knows them by, and resets the counters that
 * two of the quest classes hold. The two functions are independent of each other. Two headers
 * called Look.h are included; the namespace Facing keeps their classes apart.
 */
#include "InteractionScripts.h"

#include "CharacteLamp.h"
#include "Door.h"
#include "DoorCloseL5.h"
#include "DoorMonstrOpen.h"
#include "DoorOpen.h"
#include "DoorOpenDuble.h"
#include "DoorOpenHorror.h"
#include "DoorOpenOclusion.h"
#include "DoorOpening.h"
#include "DoorOpeningInterior.h"
#include "Door_sound.h"
#include "Flashlight.h"
#include "GarageDoor.h"
#include "Interactions.h"
#include "InteractiveItem.h"
#include "KeyApp.h"
#include "KeyScript.h"
#include "Lamp.h"
#include "LevelPicap.h"
#include "LevelQest.h"
#include "LevelQestStep.h"
#include "Look.h"
#include "OpenPredmet.h"
#include "PicapTotem.h"
#include "PicapTotemL.h"
#include "WindowOpening.h"
#include "ZPClose.h"
#include "ZPOpen.h"
#include "facing/Look.h"

#include <gloam/registry.h>

// The name is a separate string, not derived from the type, so renaming a class here leaves its
// registered name unchanged until the string is edited too.
void registerInteractionScripts(gloam::ScriptRegistry& registry) {
    registry.add<Flashlight>("Flashlight");
    registry.add<Lamp>("Lamp");
    registry.add<CharacteLamp>("CharacteLamp");
    // Order does not follow inheritance: this class comes before its base, DoorOpenOclusion, and
    // each has its own entry.
    registry.add<DoorMonstrOpen>("DoorMonstrOpen");
    registry.add<DoorOpenOclusion>("DoorOpenOclusion");
    registry.add<OpenPredmet>("OpenPredmet");
    registry.add<DoorOpenDuble>("DoorOpenDuble");
    registry.add<DoorOpen>("DoorOpen");
    registry.add<DoorOpenHorror>("DoorOpenHorror");
    registry.add<DoorCloseL5>("DoorCloseL5");
    registry.add<LevelQest>("LevelQest");
    registry.add<LevelPicap>("LevelPicap");
    registry.add<LevelQestStep>("LevelQestStep");
    registry.add<PicapTotemL>("PicapTotemL");
    registry.add<PicapTotem>("PicapTotem");
    registry.add<ZPOpen>("ZPOpen");
    registry.add<ZPClose>("ZPClose");
    registry.add<KeyApp>("KeyApp");
    // Hinged and garage doors, the openings worked by E, keys.
    registry.add<Door>("Door");
    registry.add<GarageDoor>("GarageDoor");
    // This class and DoorOpeningInterior differ only in the clip names they pass to ClipOpening,
    // which has no entry of its own.
    registry.add<DoorOpening>("DoorOpening");
    registry.add<DoorOpeningInterior>("DoorOpeningInterior");
    registry.add<WindowOpening>("WindowOpening");
    registry.add<Door_sound>("Door_sound");
    registry.add<KeyScript>("KeyScript");
    // Looking at things. The gaze script keeps the plain name "Look"; the facing script of the same
    // class name is "Facing.Look".
    registry.add<InteractiveItem>("InteractiveItem");
    registry.add<Look>("Look");
    registry.add<Interactions>("Interactions");
    registry.add<Facing::Look>("Facing.Look");
}

// These values belong to the classes, not to an object, so destroying the scripts does not restore
// them. A further script with class-wide counters needs its own call here.
void resetQuestCounters() {
    LevelQest::resetClassValues();
    PicapTotemL::resetClassValues();
}
