#pragma once
// Taking a key that moves the task on: the new task text replaces the old (all three languages),
// the next task shows, the key leaves the level and two doors that blocked the way go.

#include <gloam/script_component.h>

class KeyApp : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> KeyPicap;   // the key lying in the level
    gloam::Ref<gloam::SceneObject> Zadanie2;   // the next task
    gloam::Ref<gloam::SceneObject> ZadanieRU, ZadanieENG, ZadaniePOR;           // the new task text
    gloam::Ref<gloam::SceneObject> ZadanieRUOFF, ZadanieENGOFF, ZadaniePOROFF;  // the old one
    gloam::Ref<gloam::SceneObject> DoorClose1, DoorClose2;  // shut doors in the way

    void Picap();

    static void describe(auto& c) {
        c.field("KeyPicap", &KeyApp::KeyPicap);
        c.field("Zadanie2", &KeyApp::Zadanie2);
        c.field("ZadanieRU", &KeyApp::ZadanieRU);
        c.field("ZadanieENG", &KeyApp::ZadanieENG);
        c.field("ZadaniePOR", &KeyApp::ZadaniePOR);
        c.field("ZadanieRUOFF", &KeyApp::ZadanieRUOFF);
        c.field("ZadanieENGOFF", &KeyApp::ZadanieENGOFF);
        c.field("ZadaniePOROFF", &KeyApp::ZadaniePOROFF);
        c.field("DoorClose1", &KeyApp::DoorClose1);
        c.field("DoorClose2", &KeyApp::DoorClose2);
        c.operation("Picap", &KeyApp::Picap);
    }
};
