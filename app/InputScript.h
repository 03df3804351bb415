#pragma once
// Input scripts: what a headless run feeds the game, one input per line:
//
//   <seconds> <verb> <arguments>     # a comment
//
// The time is game time since the start of the run. Verbs: tap <target>, send <target> <operation>
// [number], activate <target>, deactivate <target>, inspect <target>, key <name>, accel <x> <y> <z>,
// walk <x> <z>, look <yaw> <pitch>, place <x> <y> <z> (the player), stick <x> <y> (the on-screen
// stick, held until the next stick line), press <x> <y> and release [<x> <y>] (the pointer or a
// finger, at a screen point in pixels from the bottom left; a press while held drags it), quit,
// pause and resume (game time stands still from the next frame on, and runs on again: the
// window's pause menu), shot <file.png> (the frame drawn at that time, with --render; the path
// relative to the script's folder). A target is an object's name (or a path "A/B"), or ":Script"
// for an object carrying that script. Arguments holding spaces are written in double quotes.
//
// While game time stands still many frames share one time: "<seconds>+<frames>" is the frame that
// many frames after the first one at that time (a recording made during a pause says it so).

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gloam::app {

struct InputCommand {
    enum class Verb { Tap, Send, Activate, Deactivate, Inspect, Key, Accel, Walk, Look, Place, Stick, Press, Release, Quit, Pause, Resume, Shot };
    double time = 0;        // game seconds since start
    int frames = 0;         // frames after the first one at `time` ("12.5+3")
    int line = 0;           // in the script, for messages
    Verb verb = Verb::Quit;
    std::string target;     // tap, send, activate, deactivate, inspect; shot: the file as written
    std::string operation;  // send
    std::optional<double> number;  // send's optional argument
    bool integer = false;   // the number was written without a fraction or exponent
    std::string key;        // key
    float x = 0, y = 0, z = 0;  // accel, walk (x, z), look (x yaw, y pitch), place, stick, press, release (x, y)
    bool hasPosition = false;   // release: a position was given
    std::string text;       // the line as written (without its comment), for the timeline
};

struct InputScript {
    std::vector<InputCommand> commands;  // in time order; lines of equal time keep their order
    double lastTime() const { return commands.empty() ? 0 : commands.back().time; }
};

/// Reads a script. On the first bad line returns none with `error` set to
/// "<file>:<line>: <what is wrong>".
std::optional<InputScript> parseInputScript(std::istream& in, const std::string& fileName, std::string& error);

const char* verbName(InputCommand::Verb verb);

}  // namespace gloam::app
