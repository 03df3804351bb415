#pragma once
// The device-persistent key/value store: integers by string key; an absent key reads 0.
//
// The store is one JSON file in a data folder. Every write replaces the file durably (write a
// temporary file, flush it to disk, rename it over the old one), so a crash at any moment leaves
// either the old or the new file. A file that cannot be parsed is moved aside (kept, never
// overwritten) with a warning, and the store starts empty.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace gloam {

class SettingsStore {
public:
    /// An in-memory store that never touches the disk (for tests and tools).
    SettingsStore() = default;
    /// Opens (or creates on first write) `folder`/settings.json.
    explicit SettingsStore(std::filesystem::path folder);

    int getInt(const std::string& key) const;
    void setInt(const std::string& key, int value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    /// Writes are durable as they happen; flush() only retries a write that failed.
    void flush();

    const std::map<std::string, int>& entries() const { return values_; }
    const std::filesystem::path& file() const { return file_; }

    /// Told of every change: (key, value) or (key, nullopt) for a deletion.
    std::function<void(const std::string&, std::optional<int>)> onChange;

    static constexpr const char* kFileName = "settings.json";
    /// The per-user default folder: $XDG_DATA_HOME/gloam, else ~/.local/share/gloam.
    static std::filesystem::path defaultFolder();

private:
    void load();
    bool save();

    std::filesystem::path file_;
    std::map<std::string, int> values_;
    bool dirty_ = false;
};

}  // namespace gloam
