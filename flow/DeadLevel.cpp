#include "DeadLevel.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>
#include <gloam/scene_check.h>

void DeadLevel::FirstTick() {
    Player = gloam::findWithTag(game::Tags::Player);
    OVLY = gloam::findWithTag(game::Tags::OVLY);
    // A dead player must always reach the death screen: a missing object is reported, not a
    // reason to leave the game running with nobody to play it.
    if (!Player) engine().log().warning("DeadLevel: no active object tagged \"{}\"", game::Tags::Player);
    if (!OVLY) engine().log().warning("DeadLevel: no active object tagged \"{}\"", game::Tags::OVLY);
    StartSequence(Dead(), "Dead");
}

gloam::Sequence DeadLevel::Dead() {
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(2);
    gloam::destroy(Player);
    gloam::destroy(OVLY);
    gloam::SceneLoader::LoadScene(game::Scenes::DeadL);
}

void DeadLevel::CheckScene(gloam::SceneCheck& check) const {
    if (object().activeInHierarchy() && enabled())
        check.error(object(), "the death object is switched on at load, so the level ends at once (give it \"active\": "
                              "false; the player's activateOnDeath switches it on)");
}
