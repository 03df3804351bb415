#pragma once
// Stand-in sounds for clips that have no sound file: short, deterministic (the same name always
// gives the same samples) and in the character the name suggests, by the first word found in it
// (case ignored):
//   click   "click", "button", "tap", "switch", "press", "menu": a 20 ms tick
//   step    "step", "foot", "walk", "run", "jump", "land", "fall", "bounce", "drop": a 150 ms thump
//   creak   "creak", "door", "hinge", "drawer", "gate", "open", "close", "wood", "shutter": a creak
//   scream  "scream", "shriek", "cry", "screech", "howl", "growl", "roar", "laugh", "giggle",
//           "bite", "hurt", "dead", "death": a wailing cry
//   drone   "drone", "amb", "wind", "hum", "loop", "music", "noise", "radio", "tv", "heart",
//           "breath", "fire", "rain", "storm", "horror": a low throbbing bed that loops seamlessly
//   tone    anything else: a struck bell-like tone whose pitch follows the name
// Lengths follow the clip's own length where the character allows it (a click stays a click).

#include <string>
#include <string_view>
#include <vector>

namespace gloam {

enum class SynthCharacter { Click, Step, Creak, Scream, Drone, Tone };

/// The character a clip name gets.
SynthCharacter synthCharacter(std::string_view clipName);
const char* synthCharacterName(SynthCharacter c);

/// Mono samples from -1 to 1 at `rate`, for a clip named `clipName` of `lengthSeconds`.
std::vector<float> synthesizeClip(std::string_view clipName, float lengthSeconds, int rate);

}  // namespace gloam
