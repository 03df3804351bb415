#include "StartGame.h"

#include "GameSettings.h"

#include <gloam/engine.h>

void StartGame::Tapped() {
    Sound->clip = touchSound;
    Sound->PlayOneShot(touchSound, 1.0f);
    // No fade of its own: "LoadGame" clears at whatever rate the menu last set.
    gloam::SceneLoader::LoadScene(game::Scenes::LoadGame);
}
