#include <gloam/log.h>
#include <gloam/settings_store.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gloam {

SettingsStore::SettingsStore(fs::path folder) : file_(folder / kFileName) { load(); }

fs::path SettingsStore::defaultFolder() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "gloam";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "gloam";
    return fs::current_path() / ".gloam";
}

void SettingsStore::load() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    std::string problem;
    std::map<std::string, int> values;
    if (!in) {
        problem = "cannot be read";
    } else {
        auto j = nlohmann::json::parse(text.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            problem = "is not a JSON object of settings";
        } else {
            for (auto& [k, v] : j.items()) {
                // An unsigned number beyond int64 would wrap round in get<int64_t>; it is out of range anyway.
                if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) ||
                    v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
                    problem = "holds a value that is not an integer (key \"" + k + "\")";
                    break;
                }
                values[k] = v.get<int>();
            }
        }
    }
    if (problem.empty()) {
        values_ = std::move(values);
        return;
    }
    // Keep the bad file beside the new one, under a name no later write touches.
    fs::path aside = file_;
    aside += ".corrupt";
    for (int n = 1; fs::exists(aside, ec); ++n) {
        aside = file_;
        aside += ".corrupt" + std::to_string(n);
    }
    fs::rename(file_, aside, ec);
    log().warning("Settings file {} {}; starting with empty settings{}", file_.string(), problem,
                  ec ? " (it could not be moved aside and will not be overwritten)" : ", the bad file is kept as " + aside.string());
    if (ec) file_.clear();  // never overwrite a file we could not move
}

bool SettingsStore::save() {
    if (file_.empty()) return true;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) j[k] = v;
    std::string text = j.dump(2) + "\n";

    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    fs::path tmp = file_;
    tmp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), file_.c_str()) == 0;
    if (ok) {
        // The rename itself must reach the disk too.
        int dfd = ::open(file_.parent_path().empty() ? "." : file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    } else {
        int err = errno;
        ::unlink(tmp.c_str());
        log().error("Settings could not be written to {}: {}", file_.string(), std::strerror(err));
    }
    dirty_ = !ok;
    return ok;
}

int SettingsStore::getInt(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void SettingsStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    save();
    if (onChange) onChange(key, value);
}

bool SettingsStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsStore::deleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    save();
    if (onChange) onChange(key, std::nullopt);
}

void SettingsStore::flush() {
    if (dirty_) save();
}

}  // namespace gloam
