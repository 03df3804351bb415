#pragma once
// The names that tie the game's scripts together across scenes and runs: settings keys and their
// values, scene names, tags, the quality levels the menus offer and the look sensitivities.
// Every literal here is exact and case-sensitive; scripts use these constants, never the strings.

#include <array>
#include <optional>

namespace game {

/// Keys of the SettingsStore. Every value is an integer; an absent key reads 0.
namespace Keys {
inline constexpr const char* LengSett = "LengSett";  // 1: the first-run language choice was made
inline constexpr const char* NewLeng = "NewLeng";    // interface language, see Language
inline constexpr const char* seting = "seting";      // chosen graphics quality, see QualityChoice::seting
inline constexpr const char* Sen = "Sen";            // look sensitivity 0..3, see lookSensitivity
inline constexpr const char* CON = "CON";            // 1: a game can be continued
inline constexpr const char* AccelerationCounter = "AccelerationCounter";  // shake windows counted
}  // namespace Keys

/// Values of "NewLeng".
namespace Language {
inline constexpr int Russian = 1;
inline constexpr int English = 2;
inline constexpr int Portuguese = 3;
}  // namespace Language

/// "LengSett" once the first language choice is made; anything else sends the boot scene to "Leng".
inline constexpr int kLanguageChosen = 1;
/// "CON" when a game can be continued; 0 shows the unavailable form.
inline constexpr int kCanContinue = 1;
inline constexpr int kCannotContinue = 0;

/// Scenes loaded by name. The boot scene is the first of the build list and never named.
namespace Scenes {
inline constexpr const char* Leng = "Leng";
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* LoadGame = "LoadGame";
inline constexpr const char* IntroS = "IntroS";
inline constexpr const char* Level1d = "Level1d";
inline constexpr const char* Continue = "Continue";
inline constexpr const char* DeadL = "DeadL";
inline constexpr const char* Rezultat = "Rezultat";
}  // namespace Scenes

/// Tags scripts look up or compare.
namespace Tags {
inline constexpr const char* Player = "Player";    // the player object; also a collider of the player
inline constexpr const char* Monstri = "Monstri";  // a collider belonging to a monster
inline constexpr const char* OVLY = "OVLY";        // the level's touch-control overlay
inline constexpr const char* Spider = "Spider";    // a probe hit that a spider does not climb
}  // namespace Tags

/// The engine's quality ladder runs from 0 (lowest) to 5 (highest); the menus offer four rungs.
inline constexpr int kQualityLevels = 6;

struct QualityChoice {
    const char* name;
    int engineLevel;  // index on the engine's ladder
    int seting;       // value stored under "seting"
};

namespace Quality {
inline constexpr QualityChoice Low{"Low", 0, 4};
inline constexpr QualityChoice Medium{"Medium", 3, 3};
inline constexpr QualityChoice High{"High", 4, 2};
inline constexpr QualityChoice Ultra{"Ultra", 5, 1};
inline constexpr std::array<QualityChoice, 4> All{Ultra, High, Medium, Low};
/// The quality the first language choice selects.
inline constexpr QualityChoice FirstRun = High;
}  // namespace Quality

/// Rotation sensitivities of the first-person kit's touch-look control.
struct LookSensitivity {
    float horizontal;
    float vertical;
};

/// The sensitivities stored under "Sen", indexed by its value 0 (standard) to 3 (ultra).
inline constexpr std::array<LookSensitivity, 4> kLookSensitivities{{
    {0.3f, 0.2f},  // 0 standard
    {0.5f, 0.4f},  // 1 low
    {0.9f, 0.6f},  // 2 medium
    {1.0f, 0.8f},  // 3 ultra
}};

/// The sensitivity for a stored "Sen" value; none for a value outside 0..3 (which applies nothing).
constexpr std::optional<LookSensitivity> lookSensitivity(int sen) {
    if (sen < 0 || sen >= int(kLookSensitivities.size())) return std::nullopt;
    return kLookSensitivities[sen];
}

}  // namespace game
