/*
 * File-system work of creating and opening files: names handed to SQLite,
 * the bytes of a database read before SQLite sees it, the journal beside
 * a file and whether it belongs to it, directory syncs, and the
 * temporaries of a creation.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "library/cfs_file.h"
#include "library/cfs_identity.h"
#include "library/cfs_util.h"
#include "library/cfs_store.h"
#include "library/cfs_vfs.h"

namespace tolvexan::cfslib {

using namespace store;

namespace store {

/* SQLite reads a name beginning with "file:" as a URI; such names are
 * handed over as relative paths instead. */
std::string sqlitePath(const char *name) {
    std::string path(name);
    if (path.compare(0, 5, "file:") == 0) {
        path.insert(0, "./");
    }
    return path;
}

uint32_t be32(const unsigned char *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

/* Reads n bytes at offset of the database at path, and gives its size,
 * through SQLite's file layer, not a descriptor of our own: closing any
 * descriptor of a file drops every POSIX lock the process holds on it,
 * such as the read lock of another handle of the same file, and SQLite's
 * file layer keeps its descriptor open while such locks are held.
 * kErrCannotOpen when the file cannot be opened, kErrNotOurs when the
 * bytes cannot all be read. */
int16_t readDatabaseBytes(const std::string &path, sqlite3_int64 offset, int n, unsigned char *out,
                          sqlite3_int64 *size) {
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr) {
        return kErrCannotOpen;
    }
    sqlite3_file *file = static_cast<sqlite3_file *>(sqlite3_malloc(vfs->szOsFile));
    if (file == nullptr) {
        return kErrNoMemory;
    }
    std::memset(file, 0, static_cast<size_t>(vfs->szOsFile));
    int flags = 0;
    const int rc = vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                              &flags);
    int16_t result = kOk;
    if (rc != SQLITE_OK || file->pMethods == nullptr) {
        result = kErrCannotOpen;
    } else if (file->pMethods->xFileSize(file, size) != SQLITE_OK ||
               file->pMethods->xRead(file, out, n, offset) != SQLITE_OK) {
        result = kErrNotOurs;
    }
    if (file->pMethods != nullptr) {
        file->pMethods->xClose(file);
    }
    sqlite3_free(file);
    return result;
}

/* Whether the journal beside path belongs to the file under that name,
 * before SQLite plays it back. A journal holds the first page of its file
 * as it was when the transaction began, once that transaction changed it
 * (it does when the file grows, and at every commit). That page is the
 * same for every file of this library except its change counter (bytes 24
 * to 27) and the counts that a transaction changes (page count, free-list
 * fields, bytes 28 to 39; the version number, bytes 92 to 99): the file's
 * counter must be the page's or one more, written by the interrupted
 * commit. A journal without the first page belongs to a file whose header
 * the transaction did not change, so its page count must be the journal's
 * original size. kErrNotOurs when the journal belongs to another file;
 * a journal that SQLite would not play (none, or no valid header) passes. */
int16_t journalBelongs(const std::string &path, int pageSize) {
    const std::string journal = path + "-journal";
    int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return kOk;
    }
    struct stat st;
    unsigned char h[28];
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (fstat(fd, &st) != 0 || pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) ||
        std::memcmp(h, kMagic, sizeof kMagic) != 0) {
        ::close(fd);
        return kOk;
    }
    const uint32_t originalPages = be32(h + 16);
    const int64_t sector = be32(h + 20);
    const int64_t recordBytes = int64_t{pageSize} + 8;
    std::vector<unsigned char> first;
    identity::JournalFacts facts;
    facts.originalPages = originalPages;
    if (be32(h + 24) == static_cast<uint32_t>(pageSize) && sector >= 28 && sector <= 65536) {
        /* Segments: a header of one sector, then its records. */
        for (int64_t at = 0; at + 28 <= st.st_size && first.empty();) {
            unsigned char g[12];
            if (pread(fd, g, sizeof g, at) != static_cast<ssize_t>(sizeof g) ||
                std::memcmp(g, kMagic, sizeof kMagic) != 0) {
                break;
            }
            int64_t records = be32(g + 8);
            const int64_t start = at + sector;
            if (records == 0xffffffff) {
                records = (st.st_size - start) / recordBytes;
            }
            for (int64_t i = 0; i < records; ++i) {
                unsigned char pg[4];
                const int64_t off = start + i * recordBytes;
                if (off + recordBytes > st.st_size ||
                    pread(fd, pg, sizeof pg, off) != static_cast<ssize_t>(sizeof pg)) {
                    records = i;
                    break;
                }
                if (!facts.anyRecord) {
                    facts.anyRecord = true;
                    facts.firstIsPageOne = be32(pg) == 1;
                }
                if (be32(pg) == 1) {
                    first.resize(static_cast<size_t>(pageSize));
                    if (pread(fd, first.data(), first.size(), off + 4) !=
                        static_cast<ssize_t>(first.size())) {
                        first.clear();
                    }
                    break;
                }
            }
            if (records <= 0) {
                break;
            }
            const int64_t end = start + records * recordBytes;
            at = (end + sector - 1) / sector * sector;
        }
    }
    ::close(fd);
    std::vector<unsigned char> page(static_cast<size_t>(pageSize));
    sqlite3_int64 size = 0;
    if (readDatabaseBytes(path, 0, pageSize, page.data(), &size) != kOk) {
        return kOk; /* nothing to play it into; opening says what is wrong */
    }
    facts.pageOne = first.empty() ? nullptr : first.data();
    return identity::journalMatches(facts, page.data(), page.size());
}

/* Rolls back the hot journal of a file that checkHeader accepted, through
 * a writable connection; this restores the file's last committed state. */
int16_t rollBackJournal(const std::string &path) {
    sqlite3 *db;
    if (openDb(path, SQLITE_OPEN_READWRITE, &db) != SQLITE_OK) {
        return kErrCannotOpen;
    }
    sqlite3_busy_timeout(db, 2000);
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return rc == SQLITE_OK ? kOk : (codeFor(rc) == kErrNotOurs ? kErrNotOurs : kErrCannotOpen);
}

bool syncDirectoryOf(const std::string &path) {
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::string directoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

/* Temporary files of a creation are named `<name>.<pid>-<n>.tmp`, and their
 * creator holds an exclusive flock(2) on each from making it to renaming or
 * removing it. Such locks belong to the open file, not to the process's
 * POSIX locks that SQLite takes, so neither kind disturbs the other. A
 * process id alone would not tell a dead creator: ids are used again. */
bool sameFile(int fd, const std::string &path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

/* The next name for a temporary beside path. */
std::string temporaryName(const std::string &path) {
    static unsigned counter = 0;
    return path + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

/* Makes and locks a new temporary file beside path; -1 when none can be
 * made. A remover of dead temporaries may lock the name first and remove
 * it; the name is then given up for the next. */
int makeTemporary(const std::string &path, std::string *temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = temporaryName(path);
        int fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) {
                return -1;
            }
            continue;
        }
        if (flock(fd, LOCK_EX) == 0 && sameFile(fd, *temp)) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

/* Whether entry is `<base>.<digits>-<digits>.tmp`, or that with `-journal`. */
bool isTemporaryOf(const std::string &entry, const std::string &base, bool *journal) {
    static const std::string kTmp = ".tmp", kJournal = "-journal";
    std::string e = entry;
    *journal = e.size() > kJournal.size() &&
               e.compare(e.size() - kJournal.size(), kJournal.size(), kJournal) == 0;
    if (*journal) {
        e.resize(e.size() - kJournal.size());
    }
    if (e.size() <= base.size() + 1 + kTmp.size() || e.compare(0, base.size(), base) != 0 ||
        e[base.size()] != '.' || e.compare(e.size() - kTmp.size(), kTmp.size(), kTmp) != 0) {
        return false;
    }
    const std::string middle = e.substr(base.size() + 1, e.size() - base.size() - 1 - kTmp.size());
    const size_t dash = middle.find('-');
    auto digits = [](const std::string &t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    return dash != std::string::npos && digits(middle.substr(0, dash)) &&
           digits(middle.substr(dash + 1));
}

/* Gives the file under path a second name, a temporary beside it, so that
 * it can be put back after the name has been given to another file; false
 * when there is no file there or no link can be made. Nobody holds the
 * temporary: should the creation die, the next creation or opening of the
 * name removes it, and a remover that takes it earlier only takes away
 * the way back. */
bool linkTemporary(const std::string &path, std::string *temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = temporaryName(path);
        if (link(path.c_str(), temp->c_str()) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

/* Removes the temporaries of creations of path that died: those whose lock
 * nobody holds, and journals of temporaries that are gone. */
void removeDeadTemporaries(const std::string &path) {
    const std::string dir = directoryOf(path);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    std::vector<std::string> temps, journals;
    while (const struct dirent *e = readdir(d)) {
        bool journal;
        if (isTemporaryOf(e->d_name, base, &journal)) {
            (journal ? journals : temps).push_back(dir + "/" + e->d_name);
        }
    }
    closedir(d);
    struct stat named;
    const bool haveNamed = stat(path.c_str(), &named) == 0;
    for (const std::string &t : temps) {
        /* A second name of the file under path, left by a creation that
         * died before its rename, goes without being opened: closing a
         * descriptor of that file would drop the locks that this process's
         * handles hold on it. */
        struct stat st;
        if (haveNamed && lstat(t.c_str(), &st) == 0 && st.st_dev == named.st_dev &&
            st.st_ino == named.st_ino) {
            unlink(t.c_str());
            continue;
        }
        int fd = ::open(t.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, t)) {
            unlink(t.c_str());
            unlink((t + "-journal").c_str());
        }
        ::close(fd);
    }
    for (const std::string &j : journals) {
        struct stat st;
        const std::string t = j.substr(0, j.size() - 8);
        if (lstat(t.c_str(), &st) != 0 && errno == ENOENT) {
            unlink(j.c_str());
        }
    }
}

}  // namespace store

}  // namespace tolvexan::cfslib
