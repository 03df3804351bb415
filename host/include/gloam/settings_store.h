#pragma once
// The device-persistent key/value store: integers by string key; an absent key reads 0.
//
// The store is one JSON file in a data folder. Every write replaces the file durably (write a
// temporary file, flush it to disk, rename it over the old one), so a crash at any moment leaves
// either the old or the new file. Writes merge: under a lock (settings.json.lock beside the file)
// each write reads the file as it is now, applies this store's changes and writes the result, so
// another process writing other keys meanwhile (a `gloam store set` while the game runs) loses
// nothing. Temporary files left by a writer that was killed are removed under the same lock.
//
// Problems are reported (to the Reporter given, else the engine log), each naming the file:
// - a file that is not a JSON object of settings is moved aside whole (settings.json.corrupt,
//   never overwritten) and the store starts empty;
// - a value that is not a whole number of int's range is dropped and every other key kept; the
//   file as it was is moved aside whole and the kept keys are written back at once;
// - a file that cannot be read (permission denied), is read-only (no write permission) or is not
//   a regular file is left where it is, untouched: the store holds its settings (none when it
//   could not be read) and keeps changes for this run only;
// - a settings.json that is a symbolic link is followed: read from, and written to, the file it
//   points to (the temporary file and the lock beside that file); the link stays.

#include <gloam/log.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gloam {

class SettingsStore {
public:
    /// Told of each problem: its level (warning: a file kept aside, values dropped; error: a
    /// write that failed) and a line of text naming the file.
    using Reporter = std::function<void(LogLevel, const std::string&)>;

    /// An in-memory store that never touches the disk (for tests and tools).
    SettingsStore() = default;
    /// Opens (or creates on first write) `folder`/settings.json. Without a reporter, problems go
    /// to the engine log.
    explicit SettingsStore(std::filesystem::path folder, Reporter report = {});

    int getInt(const std::string& key) const;
    /// Stores the value for this run at once; true when it also reached the file.
    bool setInt(const std::string& key, int value);
    bool hasKey(const std::string& key) const;
    /// Deletes the key; true when the file holds the deletion too (or the key was absent).
    bool deleteKey(const std::string& key);
    /// Writes are durable as they happen; flush() only retries changes whose write failed. True
    /// when nothing is left unwritten.
    bool flush();

    const std::map<std::string, int>& entries() const { return values_; }
    /// settings.json in the folder (the link itself when it is a symbolic link).
    const std::filesystem::path& file() const { return file_; }
    /// Why the last write failed; empty when it went through (or none was tried).
    const std::string& writeError() const { return writeError_; }

    /// Told of every change: (key, value) or (key, nullopt) for a deletion.
    std::function<void(const std::string&, std::optional<int>)> onChange;

    static constexpr const char* kFileName = "settings.json";
    /// The per-user default folder: $XDG_DATA_HOME/gloam, else ~/.local/share/gloam.
    static std::filesystem::path defaultFolder();

private:
    // What a read of the file found: the usable values, and whether the file must be moved aside.
    struct ReadResult {
        bool present = false;
        bool unreadable = false;
        bool corrupt = false;  // to be moved aside (wholly unusable, or some values dropped)
        std::map<std::string, int> values;
    };
    ReadResult read(bool report);
    bool moveAside(const std::string& why);
    bool save();
    bool writeFile(const std::map<std::string, int>& values);
    void removeStaleTemporaries() const;
    void report(LogLevel level, const std::string& text) const;

    std::filesystem::path file_;    // as named: folder/settings.json
    std::filesystem::path target_;  // the file read and replaced (a link's target)
    Reporter report_;
    std::map<std::string, int> values_;
    std::map<std::string, std::optional<int>> pending_;  // changes not yet in the file
    std::string keptForThisRun_;  // why the file is never written (empty: it is)
    std::string writeError_;
};

}  // namespace gloam
