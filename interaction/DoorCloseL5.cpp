/*
 * Swaps groups of scene objects once: Close sets dclosed, so each later Picap goes to Open, which
 * leaves the objects as they are.
 */
#include "DoorCloseL5.h"

void DoorCloseL5::Picap() {
    if (dclosed) Open();
    else Close();
}

void DoorCloseL5::Open() { dclosed = true; }

void DoorCloseL5::Close() {
    Zametka->setActive(true);
    dclosed = true;
    ZadanieENG->setActive(true);
    ZadanieRU->setActive(true);
    ZadanieENGOFF->setActive(false);
    ZadanieRUOFF->setActive(false);
    ZadaniePOR->setActive(true);
    ZadaniePOROFF->setActive(false);
}
