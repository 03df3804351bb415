#pragma once
// A door that never opens. Placed with `dclosed` false, its first use shows a note and swaps the
// task text (all three languages together); every later use does nothing. With the default
// `dclosed` true no use ever does anything.

#include <gloam/script_component.h>

class DoorCloseL5 : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Zametka;  // the note shown at the first use
    gloam::Ref<gloam::SceneObject> ZadanieRU, ZadanieENG, ZadaniePOR;           // the new task text
    gloam::Ref<gloam::SceneObject> ZadanieRUOFF, ZadanieENGOFF, ZadaniePOROFF;  // the text it replaces
    bool dclosed = true;

    /// The use action: Open when `dclosed`, else Close.
    void Picap();
    /// Keeps the door shut; nothing moves.
    void Open();
    /// Shows the note and swaps the task text; the door stays shut.
    void Close();

    static void describe(auto& c) {
        c.field("Zametka", &DoorCloseL5::Zametka);
        c.field("ZadanieRU", &DoorCloseL5::ZadanieRU);
        c.field("ZadanieENG", &DoorCloseL5::ZadanieENG);
        c.field("ZadaniePOR", &DoorCloseL5::ZadaniePOR);
        c.field("ZadanieRUOFF", &DoorCloseL5::ZadanieRUOFF);
        c.field("ZadanieENGOFF", &DoorCloseL5::ZadanieENGOFF);
        c.field("ZadaniePOROFF", &DoorCloseL5::ZadaniePOROFF);
        c.field("dclosed", &DoorCloseL5::dclosed);
        c.operation("Picap", &DoorCloseL5::Picap);
        c.operation("Open", &DoorCloseL5::Open);
        c.operation("Close", &DoorCloseL5::Close);
    }
};
