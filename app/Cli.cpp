/*
 * Turns the command line into an options structure or a store operation, runs the matching command
 * and gives back the process's exit status. gloamMain picks a command function by the first word;
 * that function walks the remaining words with an ArgReader, fills in defaults and values, and
 * calls the code that does the work. Bad input anywhere on this path is thrown as a UsageError and
 * turned into a message and status 2 in one place. Results go to `out` and complaints to `err`,
 * and the status of a command passes through a last check that its output was really written.
 */
#include "Cli.h"

#include "Bake.h"
#include "Check.h"
#include "GameSettings.h"
#include "Diff.h"
#include "Play.h"
#include "Run.h"

#include <gloam/render.h>
#include <gloam/settings_store.h>

#include <fmt/format.h>

#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <cmath>
#include <ostream>

#ifndef GLOAM_SHIPPED_SCENES
// The build can define this to another folder; without that it is relative to the current
// directory.
#define GLOAM_SHIPPED_SCENES "scenes"
#endif

namespace gloam::app {

namespace {

// Printed as it stands by every form of help. The options it lists are not derived from the
// parsing code, so a new option has to be added here, in the command's ArgReader list or flag
// test, and where its value is stored.
constexpr const char* kHelp = R"(gloam: the game.

Usage:
  gloam run [options]               play the game headless from the boot scene, printing the timeline
  gloam play [options]              play it in a window, with mouse, keyboard and sound
  gloam check [--scenes DIR] [--strict] [SCENE...]
                                    load the scenes (all of the build list, or those named) and
                                    report every problem found, one line each; nothing runs
  gloam bake [--scenes DIR] [SCENE...]
                                    write the navigation mesh of each scene (all of the build
                                    list, or those named) beside it as SCENE.navmesh, which the
                                    game then loads instead of building the mesh
  gloam store list [--data DIR]     show every stored setting
  gloam store get KEY [--data DIR]  show one setting (an absent key reads 0)
  gloam store set KEY N [--force] [--data DIR]
                                    (a key the game does not use needs --force)
  gloam store delete KEY [--data DIR]
  gloam diff A.jsonl B.jsonl        where two event logs part (exit 0 same, 1 they differ)
  gloam --help

Options of run:
  --scenes DIR    the scenes folder with build.json (default: the shipped scenes)
  --data DIR      the settings store's folder (default: the per-user folder)
  --start SCENE   begin at this scene of the build list instead of the boot scene
  --seed N        seed of the game's random numbers (default 1)
  --fps N         fixed frame rate (default 60)
  --display WxH   the device's display resolution in pixels (default 1920x1080)
  --seconds N     stop after N seconds of game time (default: 5 s after the input's last line)
  --input FILE    an input script: one input per line, "<seconds> <verb> <arguments>", # comments
  --events FILE   also write every event as a JSON line to FILE
  --hash-every N  a "hash" event of the simulation's state every N frames (see gloam diff)
  --render WxH    draw every frame offscreen at W x H pixels (no display needed); the input
                  verb shot saves a frame. Without it nothing is drawn.

Options of play: those of run (--seconds: stop after N seconds; without it play goes on until
the window is closed or the game quits), and
  --size WxH      the window's size in pixels (default 1280x720); it can be resized
  --fullscreen    fill the desktop
  --record FILE   write the session as an input script that `gloam run --input` replays
  --unpaced       run the frames as fast as they come, not in real time, showing four
                  pictures per second of game frames (a fast-forward; tests)
  --no-sound      open no audio device
Controls: mouse = a finger (click to tap, drag from empty space to look), W A S D or the arrows
= the stick, E and F = the keys, Space = a jolt of the phone, Escape = the level's pause menu
(Escape again goes on) or an options panel's back control, closing the window = quit.

Input verbs:
  tap <target>                        a touch on the target's collider
  send <target> <operation> [number]  a message by name
  activate <target>, deactivate <target>
  inspect <target>                    the target's state on the timeline and in the event log
  key <name>                          a key that went down in that frame (E, F)
  accel <x> <y> <z>                   an accelerometer event, in units of standard gravity
  walk <x> <z>                        the player walks there in straight line, at its speed
  look <yaw> <pitch>                  the player faces yaw degrees about Y, pitch degrees down
  place <x> <y> <z>                   the player's feet are put there
  stick <x> <y>                       the on-screen stick (x right, y forward, -1 to 1), held
                                      until the next stick line
  press <x> <y>                       the pointer (a finger) goes down at a screen point, in pixels
                                      from the bottom left, and stays down (again: drags it)
  release [<x> <y>]                   the pointer is let go
  quit                                end the run
  pause, resume                       game time stands still from the next frame on, and runs on
  shot <file.png>                     save the frame drawn at that time as a PNG (needs --render;
                                      the path is relative to the input script's folder)
A target is an object's name (or "Parent/Child"), or :Script for an object carrying that script.
While game time stands still, "<seconds>+<frames>" is that many frames after the first at that time.

Options of check:
  --scenes DIR    the scenes folder with build.json (default: the shipped scenes)
  --strict        warnings fail the check too

Exit status: 0 done (check: no error; diff: the logs are the same), 1 the run, check or store
command failed (diff: the logs differ), 2 a bad option, nothing ran (diff: also a log it cannot
read).
)";

// Thrown by the parsing code and caught only in gloamMain, which adds the "gloam: " prefix and the
// hint about --help, so messages carry neither.
struct UsageError {
    std::string message;
};

// Accepts the text only if the number takes up all of it: "12" passes, while "12x", "+12", " 12",
// an empty string and a value beyond 64 bits fail. `out` may have been written even when the
// result is false.
bool parseInt64(const std::string& s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// from_chars also reads "inf" and "nan", which isfinite turns away; a NaN would otherwise slip
// past range tests such as `s <= 0`.
bool parseDouble(const std::string& s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// "WxH", each side a whole number from 1 to 16384.
std::pair<int, int> parseDisplay(const std::string& s, const char* option = "--display") {
    // Splits at the first x, so "1920x1080x2" leaves "1080x2" as the height, which parseInt64
    // refuses.
    const auto x = s.find('x');
    int64_t w = 0, h = 0;
    // The conditions run left to right: the position of x must be known before substr uses it, and
    // the ranges are tested only on numbers that parsed. The upper limit also makes the conversion
    // to int below lossless.
    if (x == std::string::npos || !parseInt64(s.substr(0, x), w) || !parseInt64(s.substr(x + 1), h) || w < 1 ||
        h < 1 || w > 16384 || h > 16384)
        throw UsageError{fmt::format("{} needs a size WxH such as 2560x1440, got '{}'", option, s)};
    return {int(w), int(h)};
}

// Options of the form --name VALUE or --name=VALUE; everything else is positional. `command`
// names the command whose options `known` lists (--help is always known).
class ArgReader {
public:
    // Keeps a reference to `args`, so the vector must outlive the reader; the option names are
    // copied as pointers to string literals.
    ArgReader(const std::vector<std::string>& args, const char* command, std::initializer_list<const char*> known)
        : args_(args), command_(command), known_(known) {}
    bool done() const { return i_ >= args_.size(); }
    // Needs a word to be left, as do isOption, option and next; the command loops ask done()
    // first.
    const std::string& peek() const { return args_[i_]; }
    // Only two dashes make an option, so "-5" counts as a plain word, which lets `store set KEY
    // -5` through.
    bool isOption() const { return peek().rfind("--", 0) == 0; }
    // Splits the current option into name and value, advancing past both. An option the command
    // does not have is named as unknown, whether or not a value follows it.
    std::pair<std::string, std::string> option() {
        std::string a = args_[i_++];
        // Without an equals sign find gives npos and substr keeps the whole word, so "--seed=5"
        // and "--seed" both yield "--seed".
        const std::string name = a.substr(0, a.find('='));
        bool known = name == "--help";
        for (const char* k : known_) known = known || name == k;
        if (!known) throw UsageError{fmt::format("unknown option {} for {}", name, command_)};
        // "--seed=" gives an empty value here rather than an error; the callers refuse it
        // themselves.
        if (auto eq = a.find('='); eq != std::string::npos) return {a.substr(0, eq), a.substr(eq + 1)};
        // Help is the one option handled here that takes no value, so it must return before the
        // next word is demanded.
        if (a == "--help") return {a, {}};
        // A following word with two dashes is taken as the next option, not as the value: "--data
        // --seed 3" reports that --data needs a value. Such a value can still be given as
        // "--data=--name".
        if (done() || args_[i_].rfind("--", 0) == 0) throw UsageError{fmt::format("{} needs a value", a)};
        return {a, args_[i_++]};
    }
    std::string next() { return args_[i_++]; }

private:
    const std::vector<std::string>& args_;
    const char* command_;
    std::vector<const char*> known_;
    // Index of the next unread word; it only moves forward.
    size_t i_ = 0;
};

// One option that run and play share; false when `name` is none of them.
bool runOption(RunOptions& o, const std::string& name, const std::string& value) {
    // Catches the "--name=" form, which ArgReader lets through with an empty value.
    if (value.empty()) throw UsageError{fmt::format("{} needs a value", name)};
    if (name == "--scenes") {
        o.scenes = value;
    } else if (name == "--data") {
        o.data = value;
    } else if (name == "--start") {
        o.start = value;
    } else if (name == "--seed") {
        int64_t n;
        // Parsed as signed so that "-1" is seen and refused instead of wrapping to a huge seed;
        // the largest seed accepted is therefore the signed 64-bit maximum.
        if (!parseInt64(value, n) || n < 0) throw UsageError{fmt::format("--seed needs a whole number of 0 or more, got '{}'", value)};
        o.seed = uint64_t(n);
    } else if (name == "--fps") {
        int64_t n;
        // The range is tested on the 64-bit number, before the narrowing to int.
        if (!parseInt64(value, n) || n < 1 || n > 1000) throw UsageError{fmt::format("--fps needs a whole number from 1 to 1000, got '{}'", value)};
        o.fps = int(n);
    } else if (name == "--display") {
        o.display = parseDisplay(value);
    } else if (name == "--seconds") {
        double s;
        if (!parseDouble(value, s) || s <= 0) throw UsageError{fmt::format("--seconds needs a number above 0, got '{}'", value)};
        o.seconds = s;
    } else if (name == "--input") {
        o.input = value;
    } else if (name == "--events") {
        o.events = value;
    } else if (name == "--hash-every") {
        int64_t n;
        if (!parseInt64(value, n) || n < 1 || n > 1000000)
            throw UsageError{fmt::format("--hash-every needs a whole number of frames from 1 to 1000000, got '{}'", value)};
        o.hashEvery = int(n);
    } else if (name == "--render") {
        int w = 0, h = 0;
        if (!parseRenderSize(value, w, h))
            throw UsageError{fmt::format("--render needs a size WxH such as 320x180, got '{}'", value)};
        o.render = std::pair{w, h};
    } else {
        // Lets the caller name its own command in the error. Options of one command alone, such as
        // --size, must be handled before this function is asked.
        return false;
    }
    return true;
}

// Starts from the defaults and lets each option overwrite its field, so the last of a repeated
// option wins. Nothing runs until the whole line has parsed.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunOptions o;
    o.scenes = shippedScenesDir();
    o.data = SettingsStore::defaultFolder();
    // Must name the same options as runOption: one missing here is refused by the reader before
    // runOption sees it, and one that only stands here ends in the error below.
    ArgReader r(args, "run", {"--scenes", "--data", "--start", "--seed", "--fps", "--display", "--seconds", "--input", "--events", "--hash-every", "--render"});
    while (!r.done()) {
        if (!r.isOption()) throw UsageError{fmt::format("run takes no argument '{}'", r.peek())};
        auto [name, value] = r.option();
        // Acts as soon as it is reached, so a bad option before it is still reported, while the
        // words after it are not looked at.
        if (name == "--help") {
            out << kHelp;
            return kExitOk;
        }
        if (!runOption(o, name, value)) throw UsageError{fmt::format("unknown option {} for run", name)};
    }
    return runGame(o, out, err);
}

// Null unless setPlayGame was called; playCommand takes null to mean that this program has no
// window loop of its own.
PlayGameFn playGame_ = nullptr;

// The window lives in its own program: replaces this process with gloam-play beside it.
int handOverToPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The folder of the running program, not the current directory, is searched; only when the
    // link cannot be read does it fall back to "./gloam-play".
    const std::filesystem::path program = (ec ? std::filesystem::path(".") : self.parent_path()) / "gloam-play";
    // By convention the first word is the program's own name; after it come "play" and the
    // arguments exactly as the user gave them.
    std::vector<std::string> words{program.string(), "play"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change from here on. execv wants mutable
    // strings and a null pointer at the end.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // A successful execv discards this process's memory, and buffered output with it.
    out.flush();
    execv(program.c_str(), argv.data());
    // Reached only when execv failed, since on success it does not return.
    err << "gloam: play needs the program " << program.string() << ": " << std::strerror(errno) << "\n";
    return kExitFailed;
}

// Parses the whole line even when another program will do the playing, so a bad option gives the
// usage error here and starts nothing.
int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PlayOptions o;
    o.run.scenes = shippedScenesDir();
    o.run.data = SettingsStore::defaultFolder();
    ArgReader r(args, "play",
                {"--scenes", "--data", "--start", "--seed", "--fps", "--display", "--seconds", "--input", "--events",
                 "--hash-every", "--size", "--record"});
    while (!r.done()) {
        if (!r.isOption()) throw UsageError{fmt::format("play takes no argument '{}'", r.peek())};
        // A copy, because next() moves the reader on before the flag is compared again.
        const std::string flag = r.peek();
        // These flags take no value and are tested before option(), which does not know them and
        // would refuse them. For the same reason "--fullscreen=1" is an unknown option.
        if (flag == "--fullscreen" || flag == "--unpaced" || flag == "--no-sound") {
            r.next();
            if (flag == "--fullscreen") o.fullscreen = true;
            else if (flag == "--unpaced") o.unpaced = true;
            else o.sound = false;
            continue;
        }
        auto [name, value] = r.option();
        if (name == "--help") {
            out << kHelp;
            return kExitOk;
        }
        // The two options that are play's own come first; the rest fall to runOption, which fills
        // the nested run options.
        if (name == "--size") {
            std::tie(o.width, o.height) = parseDisplay(value, "--size");
        } else if (name == "--record") {
            if (value.empty()) throw UsageError{"--record needs a value"};
            o.record = value;
        } else if (!runOption(o.run, name, value)) {
            throw UsageError{fmt::format("unknown option {} for play", name)};
        }
    }
    // With a window loop installed the parsed options are used directly; otherwise the raw
    // arguments are handed on and `o` has served only to validate them.
    if (playGame_) return playGame_(o, out, err);
    return handOverToPlay(args, out, err);
}

// Plain words are scene names and may stand before, between or after the options. With none given,
// `only` stays empty, which checkScenes takes as the whole build list.
int checkCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CheckOptions o;
    o.scenes = shippedScenesDir();
    ArgReader r(args, "check", {"--scenes"});
    while (!r.done()) {
        if (!r.isOption()) {
            o.only.push_back(r.next());
            continue;
        }
        // Has to come before option(), whose list holds only the options that take a value.
        if (r.peek() == "--strict") {
            r.next();
            o.strict = true;
            continue;
        }
        auto [name, value] = r.option();
        if (name == "--help") {
            out << kHelp;
            return kExitOk;
        }
        if (name != "--scenes") throw UsageError{fmt::format("unknown option {} for check", name)};
        if (value.empty()) throw UsageError{"--scenes needs a value"};
        o.scenes = value;
    }
    return checkScenes(o, out, err);
}

// Takes scene names and --scenes in any order, as checkCommand does, but has no flags. Names are
// not checked here; bakeScenes compares them with the build list.
int bakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BakeOptions o;
    o.scenes = shippedScenesDir();
    ArgReader r(args, "bake", {"--scenes"});
    while (!r.done()) {
        if (!r.isOption()) {
            o.only.push_back(r.next());
            continue;
        }
        auto [name, value] = r.option();
        if (name == "--help") {
            out << kHelp;
            return kExitOk;
        }
        if (name != "--scenes") throw UsageError{fmt::format("unknown option {} for bake", name)};
        if (value.empty()) throw UsageError{"--scenes needs a value"};
        o.scenes = value;
    }
    return bakeScenes(o, out, err);
}

// The keys the game reads and writes (flow/GameSettings.h).
constexpr const char* kGameKeys[] = {game::Keys::LengSett, game::Keys::NewLeng, game::Keys::seting,
                                     game::Keys::Sen,      game::Keys::CON,     game::Keys::AccelerationCounter};

// Works in three stages: sort the words from the options, validate verb, word count and number,
// and only then open the store. A usage error thus comes before the store is touched.
int storeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    std::filesystem::path data = SettingsStore::defaultFolder();
    bool force = false;
    ArgReader r(args, "store", {"--data"});
    while (!r.done()) {
        if (!r.isOption()) {
            // The verb, the key and the number are gathered in order, so options may stand between
            // them.
            words.push_back(r.next());
            continue;
        }
        if (r.peek() == "--force") {
            r.next();
            force = true;
            continue;
        }
        auto [name, value] = r.option();
        if (name == "--help") {
            out << kHelp;
            return kExitOk;
        }
        if (name != "--data") throw UsageError{fmt::format("unknown option {} for store", name)};
        if (value.empty()) throw UsageError{"--data needs a value"};
        data = value;
    }
    if (words.empty()) throw UsageError{"store needs a command: list, get, set or delete"};
    const std::string& verb = words[0];
    auto expect = [&](size_t n, const char* usage) {
        // `n` is the number of words after the verb: "set KEY 3" makes three words and n is 2.
        if (words.size() != n + 1) throw UsageError{fmt::format("usage: gloam store {}", usage)};
    };
    if (verb == "list") expect(0, "list [--data DIR]");
    else if (verb == "get") expect(1, "get KEY [--data DIR]");
    else if (verb == "set") expect(2, "set KEY N [--force] [--data DIR]");
    else if (verb == "delete") expect(1, "delete KEY [--data DIR]");
    else throw UsageError{fmt::format("store has no command '{}' (list, get, set, delete)", verb)};
    int value = 0;
    if (verb == "set") {
        int64_t n;
        // Reading 64 bits first lets a number such as 3000000000 be recognised and refused, where
        // a direct conversion to int would change it.
        if (!parseInt64(words[2], n) || n < INT32_MIN || n > INT32_MAX)
            throw UsageError{fmt::format("a setting is a whole number, got '{}'", words[2])};
        value = int(n);
        // A misspelt key ("Seting") would be stored and never read: the game's keys are named.
        const bool known = std::any_of(std::begin(kGameKeys), std::end(kGameKeys), [&](const char* k) { return words[1] == k; });
        if (!known) {
            std::string keys;
            // The separator goes before every key but the first, which is the only time `keys` is
            // still empty.
            for (const char* k : kGameKeys) keys += (keys.empty() ? "" : ", ") + std::string(k);
            // The line is left open here; one of the two endings below completes it, depending on
            // --force.
            err << "gloam: warning: the game does not use the key '" << words[1] << "' (its keys: " << keys << ")";
            if (!force) {
                err << "; nothing stored (--force stores it all the same)\n";
                // The command line itself was well formed, so this is a failed command and not a
                // usage error.
                return kExitFailed;
            }
            err << "; stored as --force asks\n";
        }
    }

    // Each problem of the store is one line on standard error; a change that did not reach the
    // file fails the command.
    SettingsStore store(data, [&err](LogLevel, const std::string& text) { err << "gloam: " << text << "\n"; });
    if (verb == "list") {
        for (auto& [k, v] : store.entries()) out << k << " " << v << "\n";
        // Goes to `err`, so that the output of an empty store stays empty for a script that reads
        // it.
        if (store.entries().empty()) err << "gloam: no settings stored in " << store.file().string() << "\n";
    } else if (verb == "get") {
        out << store.getInt(words[1]) << "\n";
        if (!store.hasKey(words[1])) err << "gloam: " << words[1] << " is not stored; it reads 0\n";
    } else {
        // Asked before deleteKey, after which the key would be missing in either case. It only
        // adds a message; the status depends on the calls below.
        const bool absent = verb == "delete" && !store.hasKey(words[1]);
        if (absent) err << "gloam: " << words[1] << " was not stored\n";
        const bool written = verb == "set" ? store.setInt(words[1], value) : store.deleteKey(words[1]);
        // The store has said why (when it opened the file, or as the write failed), once.
        if (!written || !store.flush()) return kExitFailed;
    }
    return kExitOk;
}

// Standard output may fail (a full disk, a closed pipe): what the command printed is then not
// all there, and the exit status says so.
int finish(int status, std::ostream& out, std::ostream& err) {
    // Buffered text may fail only when it is pushed out, so the stream's state means little before
    // this.
    out.flush();
    // A failed stream overrides even a status of 0, so a script does not take cut-off output for a
    // complete result.
    if (out) return status;
    err << "gloam: writing to standard output failed; what was printed is incomplete\n";
    return kExitFailed;
}

}  // namespace

std::string shippedScenesDir() { return GLOAM_SHIPPED_SCENES; }

// Has to be called before gloamMain to have an effect on its play command.
void setPlayGame(PlayGameFn fn) { playGame_ = fn; }

// Each command gets only the words after its name. Any UsageError thrown on the way ends in the
// handler at the bottom.
int gloamMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) throw UsageError{"say what to do: run, play, check, bake, store or --help"};
        const std::string& command = args[0];
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h" || command == "help") {
            out << kHelp;
            return kExitOk;
        }
        if (command == "run") return finish(runCommand(rest, out, err), out, err);
        if (command == "play") return finish(playCommand(rest, out, err), out, err);
        if (command == "store") return finish(storeCommand(rest, out, err), out, err);
        if (command == "check") return finish(checkCommand(rest, out, err), out, err);
        if (command == "bake") return finish(bakeCommand(rest, out, err), out, err);
        if (command == "diff") {
            if (rest.size() == 1 && rest[0] == "--help") {
                out << kHelp;
                return kExitOk;
            }
            // Both names must be plain words, as diff has no options besides a lone --help; a file
            // whose name begins with two dashes can be given as "./--name".
            if (rest.size() != 2 || rest[0].rfind("--", 0) == 0 || rest[1].rfind("--", 0) == 0)
                throw UsageError{"usage: gloam diff A.jsonl B.jsonl"};
            // 1 says the logs differ; a comparison that could not be printed is a failure of its own.
            const int status = finish(diffEventLogs(rest[0], rest[1], out, err), out, err);
            // If the logs differ and were printed, status 1 stands. If `out` failed, finish has
            // already made the status 1, and it becomes 2 here so that it cannot be read as "the
            // logs differ".
            return status == kExitFailed && !out ? kExitUsage : status;
        }
        // Tells a misplaced option, such as "--seed" before the command, from a misspelt command
        // name.
        if (command.rfind("-", 0) == 0) throw UsageError{fmt::format("unknown option {}", command)};
        throw UsageError{fmt::format("unknown command '{}'", command)};
    } catch (const UsageError& e) {
        err << "gloam: " << e.message << "\n" << "Try 'gloam --help'.\n";
        return kExitUsage;
    }
}

}  // namespace gloam::app
