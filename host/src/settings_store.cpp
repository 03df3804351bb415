/*
 * Keeps named whole-number settings in memory and in one JSON file that several processes may
 * share. Opening a store loads the file; from then on lookups use the map in memory, and a change
 * goes into that map and into a list of pending changes, then straight on to a save. A save takes
 * a lock, reads the file again, lays the pending changes over it and swaps in a new file by
 * rename. Pending changes are dropped only once a save succeeds. If the file must not be replaced,
 * a reason noted at opening stops later saves early.
 */
#include <gloam/log.h>
#include <gloam/settings_store.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gloam {

namespace {

// A settings file this large is not one the game wrote; it is not read into memory.
constexpr off_t kMaxFileSize = 1 << 20;

// Holds the settings lock (flock on <file>.lock) while it lives. Every writer takes it around its
// read-merge-write, so writers of different processes take turns.
class FileLock {
public:
    // The lock sits on a file of its own because each save replaces the settings file by rename: a
    // lock on that file would stay with the old one, and the next writer would lock the new one at
    // the same time.
    explicit FileLock(const fs::path& file) {
        fs::path lock = file;
        lock += ".lock";
        // Close-on-exec matters here: a program started meanwhile would inherit the descriptor and
        // keep the lock after this object has closed its own.
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // Waits until the other holder lets go; a signal only interrupts the wait, so it starts
        // again.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    // A copy would close the same descriptor twice and release the lock early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

std::string describeJson(const nlohmann::json& v) {
    // Keeps the text within 40 bytes: 41 bytes become the first 37 and three dots.
    std::string s = v.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

}  // namespace

SettingsStore::SettingsStore(fs::path folder, Reporter reporter)
    : file_(folder / kFileName), target_(file_), report_(std::move(reporter)) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file_, ec))) {
        // Follow the link: replacing it with a plain file would silently cut it.
        fs::path t = fs::weakly_canonical(file_, ec);
        // Lock, temporary and moved-aside files are named after the target, so processes that
        // reach it through different links share one lock. If the link cannot be resolved, the
        // link's own path is used.
        if (!ec) target_ = t;
    }
    removeStaleTemporaries();

    struct stat st{};
    if (::stat(target_.c_str(), &st) != 0) return;  // no file yet: empty settings
    if (!S_ISREG(st.st_mode)) {
        // A non-empty reason here makes every later save return before it touches the disk.
        keptForThisRun_ = "is not a regular file";
        report(LogLevel::Warning, "Settings file " + file_.string() +
                                      " is not a regular file; it is left alone, the store starts empty and changes are kept for this run only");
        return;
    }
    // The mode bits are tested as well because access() grants root write permission even on a
    // 0444 file.
    const bool readOnly = (st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0;
    if (readOnly) {
        // Made read-only on purpose (settings frozen by the player or an admin): it is read, never replaced.
        ReadResult r = read(true);
        values_ = std::move(r.values);
        keptForThisRun_ = r.unreadable ? "cannot be read" : "is read-only";
        if (!r.unreadable)
            report(LogLevel::Warning, "Settings file " + file_.string() + " is read-only; it is left as it is and changes are kept for this run only");
        return;
    }
    ReadResult r = read(true);
    if (r.unreadable) {
        keptForThisRun_ = "cannot be read";
        return;
    }
    if (!r.corrupt) {
        values_ = std::move(r.values);
        return;
    }
    // Under the lock, so that a writer in another process does not come between the read, the
    // move and the write of the kept values.
    FileLock lock(target_);
    // Read again because the file may have changed before the lock was taken; the problems were
    // reported by the first read.
    r = read(false);
    values_ = std::move(r.values);
    if (!r.corrupt) return;  // mended meanwhile
    if (!moveAside("")) {
        keptForThisRun_ = "could not be moved aside";
        return;
    }
    if (!values_.empty() && !writeFile(values_)) {
        // The old file has been moved away by now, so without this the next save would find no
        // file and write only its own change, losing the values rescued here.
        for (auto& [k, v] : values_) pending_[k] = v;  // written with the next change
    }
}

fs::path SettingsStore::defaultFolder() {
    // A variable that is set but empty counts as unset, which avoids a path relative to the
    // current folder.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "gloam";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "gloam";
    return fs::current_path() / ".gloam";
}

void SettingsStore::report(LogLevel level, const std::string& text) const {
    if (report_) report_(level, text);
    else log().write(level, text);
}

// Tells three troubles apart: a missing file gives an empty result with no flag set, an unreadable
// one must be left in place, and a corrupt one may be moved aside. Corrupt can come with values,
// namely the entries that were still usable.
SettingsStore::ReadResult SettingsStore::read(bool reportProblems) {
    ReadResult r;
    const std::string name = file_.string();
    // Without O_NONBLOCK, opening a named pipe would hang until something opened it for writing.
    int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return r;
        r.present = r.unreadable = true;
        if (reportProblems)
            report(LogLevel::Warning, "Settings file " + name + " cannot be read (" + std::strerror(errno) +
                                          "); it is left in place, the store starts empty and changes are kept for this run only");
        return r;
    }
    r.present = true;
    struct stat st{};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok) {
        // The spare byte lets the end of the file show without growing the buffer: for 100 bytes
        // the first read can return 100 and the next, with one byte of room, returns 0.
        text.resize(size_t(st.st_size) + 1);
        size_t done = 0;
        for (;;) {
            if (done == text.size()) text.resize(text.size() * 2);
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            done += size_t(n);
            // The file may grow while it is read; past 1048576 bytes reading stops and the text is
            // treated as corrupt below.
            if (done > size_t(kMaxFileSize)) break;
        }
        text.resize(done);
    }
    // Saved first, as close() may change errno.
    const int err = errno;
    ::close(fd);
    // A file over the size limit is not caught here: its text stays empty, fails to parse and so
    // counts as corrupt.
    if (!ok && st.st_size <= kMaxFileSize && S_ISREG(st.st_mode)) {
        r.unreadable = true;
        if (reportProblems)
            report(LogLevel::Warning, "Settings file " + name + " cannot be read (" + std::strerror(err) +
                                          "); it is left in place, the store starts empty and changes are kept for this run only");
        return r;
    }
    auto j = text.size() > size_t(kMaxFileSize) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                                 : nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.corrupt = true;
        if (reportProblems) report(LogLevel::Warning, "Settings file " + name + " is not a JSON object of settings; none of it can be used");
        return r;
    }
    for (auto& [k, v] : j.items()) {
        // An unsigned number beyond int64 would wrap round in get<int64_t>; it is out of range anyway.
        const bool fits = v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) &&
                          v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        if (fits) {
            r.values[k] = v.get<int>();
            continue;
        }
        // With {"a": 1, "b": "x"} the result holds a = 1 and is corrupt as well, so a caller can
        // set the file aside and still write a back.
        r.corrupt = true;
        if (reportProblems)
            report(LogLevel::Warning, "Settings file " + name + ": \"" + k + "\" holds " + describeJson(v) +
                                          ", not a whole number from -2147483648 to 2147483647; it is dropped, the other settings are kept");
    }
    return r;
}

bool SettingsStore::moveAside(const std::string& during) {
    // Kept beside the new file, whole, under a name no later write touches.
    std::error_code ec;
    fs::path aside = target_;
    aside += ".corrupt";
    // rename() would replace an existing file without a word, so a free name is sought: .corrupt,
    // then .corrupt1, .corrupt2. Looking at the link itself makes a dangling link count as taken.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = target_;
        aside += ".corrupt" + std::to_string(n);
    }
    fs::rename(target_, aside, ec);
    if (ec) {
        report(LogLevel::Warning, "Settings file " + file_.string() + " could not be moved aside (" + ec.message() +
                                      "); it will not be overwritten and changes are kept for this run only");
        return false;
    }
    report(LogLevel::Warning, "Settings file " + file_.string() + ": the file as it was is kept as " + aside.string() + during);
    return true;
}

void SettingsStore::removeStaleTemporaries() const {
    // A writer makes its temporary file only while it holds the lock, so under the lock every
    // temporary file is one a killed writer left behind.
    std::error_code ec;
    const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    const std::string prefix = target_.filename().string() + ".tmp";
    auto stale = [&] {
        // Paths are gathered first, so nothing is deleted while the folder is being walked.
        std::vector<fs::path> found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path());
        return found;
    };
    if (stale().empty()) return;
    FileLock lock(target_);
    if (!lock.held()) return;
    // Scans again under the lock, since a file seen in the first scan may have belonged to a
    // writer still at work.
    for (const fs::path& p : stale()) fs::remove(p, ec);
}

// Call it with the lock held. The text goes to a temporary file beside the target, which then
// takes the target's name, so a reader finds either the old file or the new one, whole. On failure
// the target is untouched.
bool SettingsStore::writeFile(const std::map<std::string, int>& values) {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values) j[k] = v;
    std::string text = j.dump(2) + "\n";

    fs::path tmp = target_;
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
    // The data must reach the disk before the rename, or a crash could leave the settings name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), target_.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(tmp.c_str());
        writeError_ = std::strerror(err);
        return false;
    }
    // The rename itself must reach the disk too.
    int dfd = ::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool SettingsStore::save() {
    if (file_.empty()) {
        pending_.clear();
        return true;
    }
    // One report per failure, not one per retry of the same failure.
    auto fail = [&](const std::string& why) {
        const std::string text = "Settings could not be written to " + file_.string() + ": " + why;
        if (text != writeError_) report(LogLevel::Error, text);
        writeError_ = text;
        return false;
    };
    if (!keptForThisRun_.empty()) {
        // Reported when the store was opened; the change holds for this run.
        writeError_ = "Settings file " + file_.string() + " " + keptForThisRun_ + "; changes are kept for this run only";
        return false;
    }
    std::error_code ec;
    // The lock file lives in this folder, so the folder must exist first; if it cannot be made,
    // taking the lock fails and reports it.
    fs::create_directories(target_.parent_path(), ec);
    FileLock lock(target_);
    if (!lock.held()) return fail(std::strerror(lock.error()));
    removeStaleTemporaries();
    // Merge: what the file holds now (another process may have written since), then our changes.
    ReadResult current = read(true);
    if (current.unreadable) return fail("the file there cannot be read, so it is not overwritten");
    if (current.corrupt && !moveAside("")) return fail("the bad file there could not be moved aside");
    std::map<std::string, int> merged = std::move(current.values);
    // If the file now holds a = 1 and b = 2 and only a = 5 is pending, the result is a = 5, b = 2.
    // A pending entry without a value is a deletion.
    for (auto& [k, v] : pending_) {
        if (v) merged[k] = *v;
        else merged.erase(k);
    }
    writeError_.clear();
    if (!writeFile(merged)) {
        const std::string why = writeError_;
        writeError_.clear();
        return fail(why);
    }
    pending_.clear();
    // Takes in what other processes wrote as well; onChange is not called for those values.
    values_ = std::move(merged);
    writeError_.clear();
    return true;
}

int SettingsStore::getInt(const std::string& key) const {
    auto it = values_.find(key);
    // A missing key reads as 0, just like a stored 0; hasKey tells them apart.
    return it == values_.end() ? 0 : it->second;
}

// Memory changes first and onChange runs whatever the save returned, so false means the value
// holds but is not on disk; it stays pending.
bool SettingsStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    pending_[key] = value;
    const bool ok = save();
    if (onChange) onChange(key, value);
    return ok;
}

bool SettingsStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

bool SettingsStore::deleteKey(const std::string& key) {
    // A key already gone from memory but still pending, as after a delete whose save failed, goes
    // on to another save.
    if (values_.erase(key) == 0 && !pending_.count(key)) return true;
    pending_[key] = std::nullopt;
    const bool ok = save();
    if (onChange) onChange(key, std::nullopt);
    return ok;
}

// Retries changes left by a failed save; with none pending it returns true without touching the
// disk.
bool SettingsStore::flush() { return pending_.empty() || save(); }

}  // namespace gloam
