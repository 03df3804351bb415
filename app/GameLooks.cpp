#include "GameLooks.h"

#include <gloam/render.h>

#include <initializer_list>

namespace gloam::app {

namespace {

RenderLook figure(float width, float height, Rgba color) {
    RenderLook l;
    l.shape = RenderShape::Capsule;
    l.size = {width, height, width};
    l.center = {0, height * 0.5f, 0};
    l.color = color;
    return l;
}

RenderLook tint(Rgba color) {
    RenderLook l;
    l.color = color;
    return l;
}

}  // namespace

void installGameLooks(SceneRenderer& r) {
    auto each = [&](std::initializer_list<const char*> names, const RenderLook& look) {
        for (const char* n : names) r.setLook(n, look);
    };
    // Who hunts: the monster tall and blood-dark, the chasers a sick green, the hound low and
    // long, the spiders small and black, the dolls small and pale.
    r.setLook("AI.MonsterAI", figure(0.9f, 2.3f, {0.5f, 0.07f, 0.05f, 1}));
    each({"AI", "AIMuvi", "AIZvuk"}, figure(0.7f, 1.8f, {0.28f, 0.42f, 0.18f, 1}));
    RenderLook hound;
    hound.shape = RenderShape::Box;
    hound.size = {0.5f, 0.7f, 1.3f};
    hound.center = {0, 0.45f, 0};
    hound.color = {0.3f, 0.16f, 0.1f, 1};
    r.setLook("Infernal_Dog_AI", hound);
    RenderLook spider;
    spider.shape = RenderShape::Sphere;
    spider.size = {0.35f, 0.35f, 0.35f};
    spider.center = {0, 0.15f, 0};
    spider.color = {0.12f, 0.06f, 0.14f, 1};
    r.setLook("SpiderMove", spider);
    each({"HauntedBabyDoll", "HauntedLaughingDoll", "HauntedMonkeyDoll", "HauntedVentriloquistDoll"},
         figure(0.3f, 0.6f, {0.9f, 0.66f, 0.62f, 1}));
    // Apparitions that dissolve: a pale standing figure.
    each({"DS", "DSAvto", "DSTrigger", "DVTest", "DVTriggerNOT", "DVTriggerProsto", "DissolveOnCollision",
          "DissolveOnSceneLoad", "DissolveOnClick", "StartTarget1"},
         figure(0.6f, 1.7f, {0.82f, 0.84f, 0.92f, 1}));
    // What the player takes: keys gold, totems amber, notes paper-white, other items brass.
    each({"KeyScript", "KeyApp"}, tint({0.95f, 0.8f, 0.2f, 1}));
    each({"PicapTotem", "PicapTotemL", "LevelPicap"}, tint({0.9f, 0.5f, 0.15f, 1}));
    each({"ZPOpen", "ZPClose"}, tint({0.92f, 0.9f, 0.8f, 1}));
    r.setLook("InteractiveItem", tint({0.75f, 0.62f, 0.3f, 1}));
    // The house: doors and windows dark wood, loose props lighter wood.
    each({"Door", "DoorOpen", "DoorOpenOclusion", "OpenPredmet", "DoorOpenDuble", "DoorOpenHorror", "DoorMonstrOpen",
          "GarageDoor", "DoorOpening", "DoorOpeningInterior", "WindowOpening"},
         tint({0.36f, 0.22f, 0.12f, 1}));
    r.setLook("mn_FallingObject", tint({0.55f, 0.38f, 0.2f, 1}));
    // The torch shines from the eye (lamps need no look: every lit light shows its bulb).
    RenderLook torch;
    torch.lightsFollowCamera = true;
    r.setLook("Flashlight", torch);
}

}  // namespace gloam::app
