/*
 * Switches the new objects on and the old ones off in one call; each reference must be set, since
 * none is tested.
 */
#include "KeyApp.h"

void KeyApp::Picap() {
    ZadanieENG->setActive(true);
    ZadanieRU->setActive(true);
    ZadaniePOR->setActive(true);
    ZadanieENGOFF->setActive(false);
    ZadanieRUOFF->setActive(false);
    ZadaniePOROFF->setActive(false);
    Zadanie2->setActive(true);
    KeyPicap->setActive(false);
    DoorClose1->setActive(false);
    DoorClose2->setActive(false);
}
