/*
 * Applies the stored language choice by switching one of three variants on and the other two off.
 * A missing or unknown value changes nothing, so the scene's own placement then decides what
 * shows. The scene check covers that case by looking at how the same three objects are placed.
 */
#include "RUSENG.h"

#include "GameSettings.h"

#include <gloam/engine.h>
#include <gloam/scene_check.h>

#include <fmt/format.h>

void RUSENG::FirstTick() {
    const int language = gloam::settingsStore().getInt(game::Keys::NewLeng);
    if (language != game::Language::Russian && language != game::Language::English &&
        language != game::Language::Portuguese)
        return;  // no choice stored (or an unknown one): the scene's variant stays
    // Always in this order: English, Russian, Portuguese.
    thisObjectENG->setActive(language == game::Language::English);
    thisObjectRU->setActive(language == game::Language::Russian);
    thisObjectPOR->setActive(language == game::Language::Portuguese);
}

void RUSENG::CheckScene(gloam::SceneCheck& check) const {
    std::string on;
    int count = 0;
    // Unset references are skipped. The count also picks the separator: two active variants give
    // 'a', 'b' and a count of 2.
    for (const gloam::SceneObject* v : {thisObjectENG.get(), thisObjectRU.get(), thisObjectPOR.get()})
        if (v && v->activeSelf()) on += (count++ ? ", '" : "'") + v->path() + "'";
    if (count > 1)
        check.warning(*this, "", fmt::format("its variants {} are all placed switched on: with no language stored they "
                                             "show at once (place the English one on and the others off)",
                                             on));
}
