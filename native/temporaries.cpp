// The temporaries of cfswrite beside its target: the writer's lock, and the
// removal of what writers that died left behind.
//
//   id = cfs_native('lock', name)
// Makes the writer's lock file `name` (a new, empty file) and holds it: an
// exclusive flock(2) on a descriptor that stays open until 'unlock', or
// until the process ends, however it ends. id (>= 0) names the lock for
// 'unlock'; -2 when the file cannot be made (the layer tells why, as for
// the library's -2). Not on Windows, where the writer's lock is a file of
// the library's held open for writing: there the answer is always -2.
//
//   cfs_native('unlock', name, id)
// Removes the lock file `name`, when it is still the file that lock `id`
// holds, and then lets the lock go.
//
//   cfs_native('removeDead', file)
// Removes the temporaries that writers of `file` left when they died:
// '.<name>.<token>.part' and '.<name>.<token>.lock' beside it, with their
// journals and the library's own temporaries of them ('<...>.<pid>-<n>.tmp'),
// of each token whose lock nobody holds; the token is letters, digits,
// '-' and '_'. A live writer holds its lock from before its part exists
// until after the part is renamed or removed. An empty lock is one of
// 'lock': it is dead when its flock can be taken. A lock that is a file of
// the library's is dead when the library opens it for editing, which it
// refuses (-2) for a file that is open for writing here or in another
// process; one that is not the library's (-3) is dead too. Without a lock
// the token's part is left alone (its writer may not have made the lock
// yet); the library's dead temporaries of the lock's name go, as the
// library removes them when that name is opened. Temporaries of other
// targets are not touched. Removing is best effort: it raises no error,
// and the lock of each token goes last, so that a removal cut short
// leaves it to say that the rest is dead.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "native/native.h"
#include "platform/cfs_library.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvexan::native {

namespace {

#ifndef _WIN32
// The descriptors of the locks held, by id. While any is held the helper
// stays loaded (mexLock), so that no `clear` forgets them.
std::map<int, int> &heldLocks() {
    static std::map<int, int> held;
    return held;
}
int nextLockId = 0;

bool sameFile(int fd, const std::string &path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
#endif

// Whether `path` names a regular file (after links), and its size.
bool isRegularFile(const std::string &path, std::uintmax_t *size) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec) || ec) return false;
    *size = std::filesystem::file_size(std::filesystem::path(path), ec);
    return !ec;
}

bool endsWith(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool allOf(const std::string &s, const char *allowed) {
    return s.find_first_not_of(allowed) == std::string::npos;
}

constexpr const char *kDigits = "0123456789";
constexpr const char
    *kTokenChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The token of a temporary of a writer of the target, from its name
// `entry` in the folder ('.<name>.<token>.part' or '.lock', then nothing
// or the library's '.<pid>-<n>.tmp', each perhaps with '-journal'); ""
// for a name that is none of these.
std::string tokenOf(const std::string &entry, const std::string &prefix) {
    if (entry.size() <= prefix.size() + 5 || entry.compare(0, prefix.size(), prefix) != 0)
        return "";
    const std::string rest = entry.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || rest.size() < dot + 5) return "";
    const std::string token = rest.substr(0, dot);
    const std::string kind = rest.substr(dot, 5);
    std::string tail = rest.substr(dot + 5);
    if (endsWith(tail, "-journal")) tail.resize(tail.size() - 8);
    bool libraryTemp = false;
    if (tail.size() > 5 && tail[0] == '.' && endsWith(tail, ".tmp")) {
        const std::string middle = tail.substr(1, tail.size() - 5);
        const std::size_t dash = middle.find('-');
        libraryTemp = dash != std::string::npos && dash > 0 && dash + 1 < middle.size() &&
                      allOf(middle.substr(0, dash), kDigits) &&
                      allOf(middle.substr(dash + 1), kDigits);
    }
    if (!allOf(token, kTokenChars) || (kind != ".part" && kind != ".lock") ||
        !(tail.empty() || libraryTemp))
        return "";
    return token;
}

// Whether the library opens `name` (enableWrite as operation 13 takes it)
// or finds it none of its files (-3, when `foreign` counts); the file is
// closed again and the library's record of a refusal let go. A library
// that cannot be bound opens nothing.
bool libraryOpens(const std::string &name, int32_t enableWrite, bool foreign) {
    try {
        const int32_t h = cfs::openFile(name.c_str(), enableWrite, 0);
        int16_t handle = 0, operation = 0, error = 0;
        if (h >= 0) cfs::closeFile(h);
        cfs::fileError(&handle, &operation, &error);
        return h >= 0 || (foreign && h == -3);
    } catch (const cfs::BindingError &) {
        return false;
    }
}

// Whether the lock file at `lock` (a regular file of `size` bytes) is
// held by a live writer.
bool lockHeld(const std::string &lock, std::uintmax_t size) {
    if (size == 0) {
#ifndef _WIN32
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return true;  // not to be told now
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return !taken;
#else
        return false;
#endif
    }
    return !libraryOpens(lock, 1, true);
}

}  // namespace

void lock(const Args &in, int, mxArray *outputs[]) {
    double id = -2;
#ifndef _WIN32
    const std::string &name = in.file();
    // A remover that takes the new file's lock before this writer does
    // removes the file; the writer then makes it again.
    for (int attempt = 0; attempt < 100 && id < 0; ++attempt) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) break;
        if (flock(fd, LOCK_EX) == 0 && sameFile(fd, name)) {
            if (heldLocks().empty()) mexLock();
            const int made = nextLockId++;
            heldLocks()[made] = fd;
            id = made;
        } else {
            ::close(fd);
        }
    }
#else
    (void)in;
#endif
    outputs[0] = mxCreateDoubleScalar(id);
}

void unlock(const Args &in, int, mxArray *[]) {
    const int64_t id = in.integer(2, "id", 0, INT32_MAX);
#ifndef _WIN32
    auto &held = heldLocks();
    const auto it = held.find(static_cast<int>(id));
    if (it == held.end()) return;
    if (sameFile(it->second, in.file())) ::unlink(in.file().c_str());
    ::close(it->second);
    held.erase(it);
    if (held.empty()) mexUnlock();
#else
    (void)id;
#endif
}

void removeDead(const Args &in, int, mxArray *[]) {
    const std::string &file = in.file();
    // The folder and the name, split at the last separator as the layer
    // splits them (cfs_split_path).
#ifdef _WIN32
    const std::size_t at = file.find_last_of("/\\");
#else
    const std::size_t at = file.find_last_of('/');
#endif
    const std::string folder = at == std::string::npos ? ""
                               : at == 0               ? file.substr(0, 1)
                                                       : file.substr(0, at);
    const std::string base = at == std::string::npos ? file : file.substr(at + 1);
    if (base.empty()) return;
    // Names in the folder are given as the layer gives them (cfs_temp_names).
    std::string place;
    if (!folder.empty()) {
        const char last = folder.back();
#ifdef _WIN32
        place = (last == '/' || last == '\\') ? folder : folder + "\\";
#else
        place = last == '/' ? folder : folder + "/";
#endif
    }
    const std::string prefix = "." + base + ".";

    std::map<std::string, std::vector<std::string>> byToken;
    std::error_code ec;
    std::filesystem::directory_iterator it(
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const std::string token = tokenOf(entry, prefix);
        if (!token.empty()) byToken[token].push_back(entry);
    }

    for (const auto &[token, names] : byToken) {
        const std::string lockBase = prefix + token + ".lock";
        const std::string lock = place + lockBase;
        std::uintmax_t size = 0;
        if (!isRegularFile(lock, &size)) {
            // The library removes the dead temporaries of a name it is
            // asked to open, here one that is missing (-2).
            libraryOpens(lock, 0, false);
            continue;
        }
        if (lockHeld(lock, size)) continue;
        std::vector<std::string> order;
        for (const std::string &n : names)
            if (n.compare(0, lockBase.size(), lockBase) != 0) order.push_back(n);
        for (const std::string &n : names)
            if (n.compare(0, lockBase.size(), lockBase) == 0) order.push_back(n);
        for (const std::string &n : order) {
            const std::string path = place + n;
            std::uintmax_t ignored = 0;
            if (isRegularFile(path, &ignored)) std::remove(path.c_str());
        }
    }
}

}  // namespace tolvexan::native
