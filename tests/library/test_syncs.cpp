/*
 * What survives a power loss is decided by the order of writes, syncs and
 * deletions, which a killed process does not show. A VFS in front of the
 * default one records them while the library creates a file, commits and
 * closes it, and each step must order them so that the file is whole and
 * holds what was reported saved, whichever write the disk kept last.
 */
#include <dlfcn.h>
#include <errno.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cfs_test_support.h"

using namespace cfstest;

/* fsync(2) and fdatasync(2), for the library and for SQLite under it, while
 * a test says so: counted, each noted with what it synced and whether the
 * journal was there at that moment, and the n-th made to fail. The test
 * program exports them, which the dynamic linker then binds in both. */
namespace {
struct SyncSeen {
    bool directory;
    bool journalThere;
};
struct SyncFaults {
    bool armed = false;
    int failAt = 0; /* 0: none fails */
    std::string journal;
    std::vector<SyncSeen> seen;
};
SyncFaults syncFaults;

/* While set, directory syncs go into the recorder's events too, in order
 * with what the VFS sees (and marks that a test puts there). */
bool orderArmed = false;
void noteInOrder(bool directorySync, const char *renamedTo);

int hookedSync(int fd, const char *name) {
    using Fn = int (*)(int);
    Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (orderArmed) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            noteInOrder(true, nullptr);
        }
    }
    if (syncFaults.armed) {
        struct stat st;
        const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        syncFaults.seen.push_back({directory, access(syncFaults.journal.c_str(), F_OK) == 0});
        if (static_cast<int>(syncFaults.seen.size()) == syncFaults.failAt) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd);
}
}  // namespace

extern "C" int fsync(int fd) { return hookedSync(fd, "fsync"); }
extern "C" int fdatasync(int fd) { return hookedSync(fd, "fdatasync"); }

namespace {

enum class Op { kWrite, kSync, kClose, kDelete, kDirectorySync, kRename };
enum class Role { kFile, kJournal, kOther };

struct Event {
    Op op;
    Role role;
    std::string name;
    bool syncDirectory;  // kDelete only
};

std::vector<Event> &events() {
    static std::vector<Event> e;
    return e;
}

void noteInOrder(bool directorySync, const char *renamedTo) {
    events().push_back({directorySync ? Op::kDirectorySync : Op::kRename, Role::kOther,
                        renamedTo != nullptr ? renamedTo : "", false});
}

struct File {
    sqlite3_file base;
    sqlite3_file *real;
    Role role;
    std::string name;
};

sqlite3_vfs *realVfs = nullptr;

File *self(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
sqlite3_file *real(sqlite3_file *f) { return self(f)->real; }
void note(sqlite3_file *f, Op op) { events().push_back({op, self(f)->role, self(f)->name, false}); }

int xClose(sqlite3_file *f) {
    note(f, Op::kClose);
    sqlite3_file *r = real(f);
    const int rc = r->pMethods != nullptr ? r->pMethods->xClose(r) : SQLITE_OK;
    self(f)->name.~basic_string();
    sqlite3_free(r);
    return rc;
}
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 o) {
    note(f, Op::kWrite);
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
    note(f, Op::kWrite);
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags) {
    note(f, Op::kSync);
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *s) {
    return real(f)->pMethods->xFileSize(real(f), s);
}
int xLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file *f, int *o) {
    return real(f)->pMethods->xCheckReservedLock(real(f), o);
}
int xFileControl(sqlite3_file *f, int op, void *a) {
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

sqlite3_io_methods makeMethods() {
    sqlite3_io_methods m;
    std::memset(&m, 0, sizeof m);
    m.iVersion = 1;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    return m;
}
const sqlite3_io_methods kMethods = makeMethods();

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *out) {
    File *file = self(f);
    file->base.pMethods = nullptr;
    sqlite3_file *r = static_cast<sqlite3_file *>(sqlite3_malloc(realVfs->szOsFile));
    if (r == nullptr) {
        return SQLITE_NOMEM;
    }
    std::memset(r, 0, static_cast<size_t>(realVfs->szOsFile));
    const int rc = realVfs->xOpen(realVfs, name, r, flags, out);
    if (rc != SQLITE_OK || r->pMethods == nullptr) {
        if (r->pMethods != nullptr) {
            r->pMethods->xClose(r);
        }
        sqlite3_free(r);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    file->real = r;
    file->role = (flags & SQLITE_OPEN_MAIN_DB)        ? Role::kFile
                 : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? Role::kJournal
                                                      : Role::kOther;
    new (&file->name) std::string(name != nullptr ? name : "");
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}
int xDelete(sqlite3_vfs *, const char *name, int syncDir) {
    const std::string n(name);
    const bool journal = n.size() > 8 && n.compare(n.size() - 8, 8, "-journal") == 0;
    events().push_back({Op::kDelete, journal ? Role::kJournal : Role::kOther, n, syncDir != 0});
    return realVfs->xDelete(realVfs, name, syncDir);
}
int xAccess(sqlite3_vfs *, const char *n, int f, int *o) {
    return realVfs->xAccess(realVfs, n, f, o);
}
int xFullPathname(sqlite3_vfs *, const char *n, int k, char *o) {
    return realVfs->xFullPathname(realVfs, n, k, o);
}
int xRandomness(sqlite3_vfs *, int n, char *o) { return realVfs->xRandomness(realVfs, n, o); }
int xSleep(sqlite3_vfs *, int us) { return realVfs->xSleep(realVfs, us); }
int xCurrentTime(sqlite3_vfs *, double *t) { return realVfs->xCurrentTime(realVfs, t); }
int xGetLastError(sqlite3_vfs *, int n, char *o) {
    return realVfs->xGetLastError != nullptr ? realVfs->xGetLastError(realVfs, n, o) : 0;
}

/* Puts the recorder in front of the default VFS for the life of the object. */
class Recording {
public:
    Recording() {
        realVfs = sqlite3_vfs_find(nullptr);
        std::memset(&vfs_, 0, sizeof vfs_);
        vfs_.iVersion = 1;
        vfs_.szOsFile = static_cast<int>(sizeof(File));
        vfs_.mxPathname = realVfs->mxPathname;
        vfs_.zName = "sync-recorder";
        vfs_.xOpen = xOpen;
        vfs_.xDelete = xDelete;
        vfs_.xAccess = xAccess;
        vfs_.xFullPathname = xFullPathname;
        vfs_.xRandomness = xRandomness;
        vfs_.xSleep = xSleep;
        vfs_.xCurrentTime = xCurrentTime;
        vfs_.xGetLastError = xGetLastError;
        events().clear();
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~Recording() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(realVfs, 1);
    }
    /* The events since the last call. */
    std::vector<Event> take() {
        std::vector<Event> e;
        e.swap(events());
        return e;
    }

private:
    sqlite3_vfs vfs_;
};

/* A commit of a rollback journal: the journal is synced after its last
 * write before any write of the file (a power loss while pages are
 * overwritten must find every old page in it), the file is synced after
 * its last write before the journal is deleted (the deletion commits), and
 * the deletion syncs the directory (else the journal can come back after
 * the commit answered). */
void expectDurableCommit(const std::vector<Event> &steps, const char *what) {
    bool journalUnsynced = false, fileUnsynced = false;
    int fileWrites = 0, deletions = 0;
    for (const Event &e : steps) {
        if (e.op == Op::kWrite && e.role == Role::kJournal) journalUnsynced = true;
        if (e.op == Op::kSync && e.role == Role::kJournal) journalUnsynced = false;
        if (e.op == Op::kWrite && e.role == Role::kFile) {
            EXPECT_FALSE(journalUnsynced)
                << what << ": a write of the file before the journal's sync";
            fileUnsynced = true;
            ++fileWrites;
        }
        if (e.op == Op::kSync && e.role == Role::kFile) fileUnsynced = false;
        if (e.op == Op::kDelete && e.role == Role::kJournal) {
            EXPECT_FALSE(fileUnsynced) << what << ": the journal deleted before the file's sync";
            EXPECT_TRUE(e.syncDirectory) << what << ": the journal's deletion is not synced";
            ++deletions;
        }
    }
    EXPECT_GT(fileWrites, 0) << what;
    EXPECT_EQ(deletions, 1) << what;
}

TEST(Syncs, CreationCommitAndCloseReachTheDiskInAnOrderThatSurvivesPowerLoss) {
    TempDir dir;
    const std::string path = dir.file("s.cfs");
    Recording recording;

    /* The new file is built under a temporary name: it is on the disk
     * before the library lets go of it, to be renamed over the name. */
    const int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    Closer closer(h);
    bool tempUnsynced = false, tempClosed = false;
    for (const Event &e : recording.take()) {
        const bool temp = e.role == Role::kFile && e.name.size() > 4 &&
                          e.name.compare(e.name.size() - 4, 4, ".tmp") == 0;
        if (temp && e.op == Op::kWrite) tempUnsynced = true;
        if (temp && e.op == Op::kSync) tempUnsynced = false;
        if (temp && e.op == Op::kClose) {
            EXPECT_FALSE(tempUnsynced) << "the new file is let go of before its sync";
            tempClosed = true;
        }
    }
    EXPECT_TRUE(tempClosed);

    /* A section of 3 MiB, then a commit; more changes, which the close
     * commits. */
    ASSERT_EQ(writeAll(h, 0, 0, pattern((3 << 20) + 5, 1)), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 1), 0);
    recording.take();
    ASSERT_EQ(cfs().commit(h), 0);
    expectDurableCommit(recording.take(), "commit");

    ASSERT_EQ(writeAll(h, 0, 0, pattern(777, 2)), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 2), 0);
    ASSERT_EQ(cfs().setComment(h, "closed"), 0);
    recording.take();
    ASSERT_EQ(closer.close(), 0);
    expectDurableCommit(recording.take(), "close");
}

/* Creation's rename, and the deletion of the journal of the stamp's commit
 * (file variable 0 set as the first change), last with the next sync of
 * the directory, not one of their own: the first change's, or that of the
 * commit or close that comes first. So no commit or close answers before
 * each of them is followed by a sync of the directory. */
TEST(Syncs, WhatCreationAndTheStampLeaveToTheNextDirectorySyncLastsBeforeACommitOrClose) {
    struct Case {
        const char *what;
        bool stamp, change, commit;
    };
    for (const Case &c :
         {Case{"create, close", false, false, false}, Case{"create, commit", false, false, true},
          Case{"create, stamp, close", true, false, false},
          Case{"create, stamp, commit", true, false, true},
          Case{"create, stamp, change, commit", true, true, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("s.cfs");
        ASSERT_EQ(cfs().close(createBasic(path)), 0); /* one to create over */
        Recording recording;
        orderArmed = true;
        const int16_t h = createBasic(path);
        ASSERT_GE(h, 0);
        noteInOrder(false, path.c_str()); /* the rename is behind */
        std::vector<char> value(CFS_VAR_VALUE_AREA, 0);
        const int16_t stamp = 1600;
        std::memcpy(value.data(), &stamp, sizeof stamp);
        if (c.stamp) {
            ASSERT_EQ(cfs().setVarVal(h, 0, 0, 0, value.data()), 0);
        }
        if (c.change) {
            ASSERT_EQ(cfs().setComment(h, "changed"), 0);
        }
        ASSERT_EQ(c.commit ? cfs().commit(h) : cfs().close(h), 0);
        orderArmed = false;
        const std::vector<Event> steps = recording.take();
        if (c.commit) {
            EXPECT_EQ(cfs().close(h), 0);
        }
        bool unsynced = false, renamed = false, deferred = false;
        for (const Event &e : steps) {
            if (e.op == Op::kRename && e.name == path) {
                unsynced = renamed = true;
            }
            if (e.op == Op::kDelete && e.role == Role::kJournal) {
                unsynced = unsynced || !e.syncDirectory;
                deferred = deferred || !e.syncDirectory;
            }
            if (e.op == Op::kDirectorySync) {
                unsynced = false;
            }
        }
        EXPECT_TRUE(renamed);
        EXPECT_EQ(deferred, c.stamp) << "the stamp's commit leaves its deletion unsynced";
        EXPECT_FALSE(unsynced) << "answered before the directory was synced";
    }
}

/* What a reader finds: the comment and the number of sections. */
std::pair<std::string, int> seenIn(const std::string &path) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    if (h < 0) {
        return {"open gave " + std::to_string(h), -1};
    }
    char time[10], date[10], comment[74];
    int16_t channels, nf, nd, sections;
    std::pair<std::string, int> s{cfs().genInfo(h, time, date, comment) == 0 ? comment : "?",
                                  cfs().fileInfo(h, &channels, &nf, &nd, &sections) == 0 ? sections
                                                                                         : -1};
    cfs().close(h);
    return s;
}

/* A file with one committed section and the comment "committed", and a
 * change since: a section of 3 MiB appended, the comment "new". */
int16_t fileWithAChange(const std::string &path) {
    int16_t h = createBasic(path);
    if (h < 0 || writeAll(h, 0, 0, pattern(3000, 1)) != 0 || cfs().insertDS(h, 0, 0) != 0 ||
        cfs().setComment(h, "committed") != 0 || cfs().commit(h) != 0 ||
        writeAll(h, 0, 0, pattern(3 << 20, 2)) != 0 || cfs().appendDS(h, 0, 0) != 0 ||
        cfs().setComment(h, "new") != 0) {
        return -1;
    }
    return h;
}

/* Each sync a commit makes fails in turn. Until the journal is deleted
 * (the commit's point of no return) a failed sync of the journal or of the
 * file fails the commit: -4, and the file as committed before. Once the
 * journal is gone the commit took place, and a failed sync of the
 * directory does not undo it: 0, and the new state. SQLite also syncs the
 * directory when it first syncs a new journal, and does not report a
 * failure of that sync; the library synced that directory entry already at
 * the transaction's first change (below), so the commit goes on: 0. */
TEST(Syncs, AFailedSyncFailsTheCommitBeforeItsPointOfNoReturnAndNeverAfter) {
    std::vector<SyncSeen> all;
    {
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        const int16_t h = fileWithAChange(path);
        ASSERT_GE(h, 0);
        syncFaults = SyncFaults{true, 0, path + "-journal", {}};
        ASSERT_EQ(cfs().commit(h), 0);
        all = syncFaults.seen;
        syncFaults = SyncFaults();
        ASSERT_EQ(cfs().close(h), 0);
    }
    int before = 0;
    for (const SyncSeen &s : all) {
        before += s.journalThere && !s.directory ? 1 : 0;
    }
    EXPECT_GE(before, 3) << "the journal twice and the file once";
    EXPECT_TRUE(!all.empty() && all.back().directory && !all.back().journalThere)
        << "the directory is synced after the journal's deletion";

    for (size_t k = 1; k <= all.size(); ++k) {
        const SyncSeen s = all[k - 1];
        SCOPED_TRACE("sync " + std::to_string(k) + " of " + std::to_string(all.size()) +
                     (s.directory ? ", the directory" : ", a file") +
                     (s.journalThere ? ", journal there" : ", journal gone"));
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        const int16_t h = fileWithAChange(path);
        ASSERT_GE(h, 0);
        clearError();
        syncFaults = SyncFaults{true, static_cast<int>(k), path + "-journal", {}};
        const int16_t r = cfs().commit(h);
        const bool failed = syncFaults.seen.size() >= k;
        syncFaults = SyncFaults();
        EXPECT_TRUE(failed);
        if (s.directory || !s.journalThere) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(takeError().result, 0);
            EXPECT_EQ(cfs().close(h), 0);
            EXPECT_EQ(seenIn(path), (std::pair<std::string, int>{"new", 2}));
        } else {
            EXPECT_EQ(r, -4);
            EXPECT_RECORDED(h, CFS_ORD_COMMIT_FILE, -4);
            EXPECT_EQ(cfs().close(h), -4);
            EXPECT_EQ(seenIn(path), (std::pair<std::string, int>{"committed", 1}));
        }
    }
}

/* The first change of a transaction makes the journal and syncs its
 * directory. When that sync fails the change answers -4, nothing accepted
 * is lost, and the handle goes on. */
TEST(Syncs, AFailedSyncOfANewJournalsDirectoryFailsTheChange) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    const int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    Closer closer(h);
    ASSERT_EQ(cfs().commit(h), 0);
    clearError();
    syncFaults = SyncFaults{true, 1, path + "-journal", {}};
    EXPECT_EQ(cfs().setComment(h, "lost"), -4);
    const std::vector<SyncSeen> seen = syncFaults.seen;
    syncFaults = SyncFaults();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen[0].directory && seen[0].journalThere)
        << "the first sync is not the new journal's directory";
    EXPECT_RECORDED(h, CFS_ORD_SET_COMMENT, -4);
    EXPECT_EQ(cfs().setComment(h, "kept"), 0);
    EXPECT_EQ(cfs().commit(h), 0);
    EXPECT_EQ(closer.close(), 0);
    EXPECT_EQ(seenIn(path), (std::pair<std::string, int>{"kept", 0}));
}

/* When the directory sync that creation's rename or the stamp's commit
 * left to a later commit or close fails, that commit or close answers -4
 * (recorded), never 0; after a failed commit the sync is tried again, and
 * the close that makes it answers 0. */
TEST(Syncs, AFailedSyncOfWhatCreationAndTheStampLeftFailsTheCommitOrClose) {
    struct Case {
        const char *what;
        bool stamp, commit;
    };
    for (const Case &c :
         {Case{"create, close", false, false}, Case{"create, commit", false, true},
          Case{"create, stamp, close", true, false}, Case{"create, stamp, commit", true, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("s.cfs");
        ASSERT_EQ(cfs().close(createBasic(path)), 0); /* one to create over */
        const int16_t h = createBasic(path);
        ASSERT_GE(h, 0);
        std::vector<char> value(CFS_VAR_VALUE_AREA, 0);
        if (c.stamp) {
            ASSERT_EQ(cfs().setVarVal(h, 0, 0, 0, value.data()), 0);
        }
        clearError();
        syncFaults = SyncFaults{true, 1, path + "-journal", {}};
        const int16_t r = c.commit ? cfs().commit(h) : cfs().close(h);
        const std::vector<SyncSeen> seen = syncFaults.seen;
        syncFaults = SyncFaults();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen[0].directory) << "the first sync is the directory's";
        EXPECT_EQ(r, -4);
        EXPECT_RECORDED(h, c.commit ? CFS_ORD_COMMIT_FILE : CFS_ORD_CLOSE_FILE, -4);
        if (c.commit) {
            EXPECT_EQ(cfs().close(h), 0);
        }
        int16_t again = cfs().open(path.c_str(), 0, 0);
        EXPECT_GE(again, 0) << "the file under the name opens";
        cfs().close(again);
    }
}

}  // namespace
