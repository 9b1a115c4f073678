/*
 * A SQLite VFS that fails chosen file operations, for fuzzing the library's
 * handling of storage failures. It wraps the default VFS and becomes the
 * default itself, so the library's connections use it without knowing.
 *
 * Disarmed it passes everything through. Armed, it counts the operations
 * that can fail (open, delete, read, write, truncate, sync, size, lock) and
 * fails the n-th, and with `sticky` every one after it, or with `again` the
 * one that many operations later too, with an error of the chosen kind,
 * until it is disarmed.
 */
#ifndef TOLVEXAN_TESTS_FUZZ_FAULT_VFS_H
#define TOLVEXAN_TESTS_FUZZ_FAULT_VFS_H

#include <sqlite3.h>

#include <cstring>

namespace cfsfuzz::faults {

enum class Kind { kIoError, kDiskFull, kNoMemory, kBusy };

struct State {
    bool armed = false;
    int countdown = 0;
    bool sticky = false;
    int again = 0;
    bool fired = false;
    Kind kind = Kind::kIoError;
};

inline State &state() {
    static State s;
    return s;
}

inline void arm(int nth, Kind kind, bool sticky, int again) {
    State &s = state();
    s.armed = true;
    s.countdown = nth;
    s.kind = kind;
    s.sticky = sticky;
    s.again = again;
    s.fired = false;
}

/* Disarms; true when a failure was injected since arm(). */
inline bool disarm() {
    State &s = state();
    const bool fired = s.fired;
    s = State();
    return fired;
}

/* Whether this operation fails, and with which code: `io` is the I/O error
 * the operation would report, `canBeFull` whether it writes. */
inline bool failNow(int io, bool canBeFull, int *code) {
    State &s = state();
    if (!s.armed || (s.fired && !s.sticky && s.countdown <= 0)) {
        return false;
    }
    if (!(s.fired && s.sticky) && --s.countdown > 0) {
        return false;
    }
    if (s.fired && !s.sticky) {
        s.countdown = 0; /* the second failure, the last */
    } else if (!s.fired) {
        s.countdown = s.again;
    }
    s.fired = true;
    switch (s.kind) {
    case Kind::kDiskFull: *code = canBeFull ? SQLITE_FULL : io; break;
    case Kind::kNoMemory: *code = SQLITE_IOERR_NOMEM; break;
    case Kind::kBusy: *code = io == SQLITE_IOERR_LOCK ? SQLITE_BUSY : io; break;
    default: *code = io; break;
    }
    return true;
}

struct File {
    sqlite3_file base;
    sqlite3_file *real;
};

inline sqlite3_vfs *&realVfs() {
    static sqlite3_vfs *v = nullptr;
    return v;
}

inline sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

inline int xClose(sqlite3_file *f) {
    sqlite3_file *r = real(f);
    return r->pMethods != nullptr ? r->pMethods->xClose(r) : SQLITE_OK;
}
inline int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 off) {
    int code;
    if (failNow(SQLITE_IOERR_READ, false, &code)) {
        return code;
    }
    return real(f)->pMethods->xRead(real(f), p, n, off);
}
inline int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 off) {
    int code;
    if (failNow(SQLITE_IOERR_WRITE, true, &code)) {
        return code;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, off);
}
inline int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
    int code;
    if (failNow(SQLITE_IOERR_TRUNCATE, false, &code)) {
        return code;
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}
inline int xSync(sqlite3_file *f, int flags) {
    int code;
    if (failNow(SQLITE_IOERR_FSYNC, true, &code)) {
        return code;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file *f, sqlite3_int64 *size) {
    int code;
    if (failNow(SQLITE_IOERR_FSTAT, false, &code)) {
        return code;
    }
    return real(f)->pMethods->xFileSize(real(f), size);
}
inline int xLock(sqlite3_file *f, int level) {
    int code;
    if (failNow(SQLITE_IOERR_LOCK, false, &code)) {
        return code;
    }
    return real(f)->pMethods->xLock(real(f), level);
}
inline int xUnlock(sqlite3_file *f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
inline int xCheckReservedLock(sqlite3_file *f, int *out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
inline int xFileControl(sqlite3_file *f, int op, void *arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file *f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

/* Version 1: no shared memory (the library never uses WAL) and no memory
 * mapping, so every read and write comes through here. */
inline const sqlite3_io_methods kMethods = {1,
                                            xClose,
                                            xRead,
                                            xWrite,
                                            xTruncate,
                                            xSync,
                                            xFileSize,
                                            xLock,
                                            xUnlock,
                                            xCheckReservedLock,
                                            xFileControl,
                                            xSectorSize,
                                            xDeviceCharacteristics,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

inline int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
    File *p = reinterpret_cast<File *>(f);
    p->base.pMethods = nullptr;
    p->real = reinterpret_cast<sqlite3_file *>(p + 1);
    std::memset(p->real, 0, static_cast<size_t>(realVfs()->szOsFile));
    int code;
    if (failNow(SQLITE_CANTOPEN, false, &code)) {
        return code == SQLITE_IOERR_NOMEM ? SQLITE_NOMEM : SQLITE_CANTOPEN;
    }
    const int rc = realVfs()->xOpen(realVfs(), name, p->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (p->real->pMethods != nullptr) {
            p->real->pMethods->xClose(p->real);
        }
        return rc;
    }
    p->base.pMethods = &kMethods;
    return SQLITE_OK;
}
inline int xDelete(sqlite3_vfs *, const char *name, int syncDir) {
    int code;
    if (failNow(SQLITE_IOERR_DELETE, false, &code)) {
        return code;
    }
    return realVfs()->xDelete(realVfs(), name, syncDir);
}
inline int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
    return realVfs()->xAccess(realVfs(), name, flags, out);
}
inline int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
    return realVfs()->xFullPathname(realVfs(), name, n, out);
}
inline int xRandomness(sqlite3_vfs *, int n, char *out) {
    return realVfs()->xRandomness(realVfs(), n, out);
}
inline int xSleep(sqlite3_vfs *, int micros) { return realVfs()->xSleep(realVfs(), micros); }
inline int xCurrentTime(sqlite3_vfs *, double *t) { return realVfs()->xCurrentTime(realVfs(), t); }
inline int xGetLastError(sqlite3_vfs *, int n, char *out) {
    return realVfs()->xGetLastError(realVfs(), n, out);
}
inline int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) {
    return realVfs()->xCurrentTimeInt64(realVfs(), t);
}

/* Makes the failing VFS the default one. */
inline void install() {
    static sqlite3_vfs vfs;
    realVfs() = sqlite3_vfs_find(nullptr);
    sqlite3_vfs *r = realVfs();
    std::memset(&vfs, 0, sizeof vfs);
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + r->szOsFile;
    vfs.mxPathname = r->mxPathname;
    vfs.zName = "cfsfuzz-faults";
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = r->xDlOpen;
    vfs.xDlError = r->xDlError;
    vfs.xDlSym = r->xDlSym;
    vfs.xDlClose = r->xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace cfsfuzz::faults

#endif
