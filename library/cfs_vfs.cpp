/*
 * The file layer the library's connections use: SQLite's own (whatever VFS
 * is the default when a file is opened) with the page-sized reads and
 * writes of the database file gathered into larger ones.
 *
 * Pages are 4 KiB, so a long section is thousands of page reads and writes
 * of 4 KiB each, one system call apiece. Here
 * - a connection that writes keeps consecutive writes of the database file
 *   in a buffer of up to 64 KiB and writes it as one, before any other
 *   operation on the file (a read, a sync, a size, a truncation, a lock
 *   change, a file control, the close). The database file is only trusted
 *   after a sync, which writes the buffer first, so a process killed with
 *   writes in the buffer leaves what a power loss before those writes
 *   would: the journal restores the last commit;
 * - a connection that reads, when a read follows on from the one before
 *   (the pages of a long section), reads the next 64 KiB at once and
 *   serves the reads that follow from them, until the lock changes: while
 *   the read lock is held nobody can change the file.
 * Journals and other files pass straight through, except that a journal
 * is always opened as one that is there already (openJournal).
 */
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "library/cfs_vfs.h"

namespace tolvexan::cfslib {
namespace {

/* SQLite's own layer reads and writes less than 128 KiB a call. */
constexpr sqlite3_int64 kGather = 64 * 1024;
constexpr sqlite3_int64 kReadAhead = 64 * 1024;

/* The file control that ends gathering for a file (writeEachPage). */
constexpr int kWriteEachPage = 0x54760001;

struct File {
    sqlite3_file base;
    sqlite3_file *real;
    bool gather;    /* the database file, opened to write */
    bool readAhead; /* the database file, opened to read */
    unsigned char *buffer;
    sqlite3_int64 bufferAt; /* file offset of buffer[0] */
    sqlite3_int64 bufferLen;
    sqlite3_int64 lastEnd; /* end of the last read, for read-ahead */
};

File *of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }

int flush(File *f) {
    if (!f->gather || f->bufferLen == 0) {
        return SQLITE_OK;
    }
    const int rc = f->real->pMethods->xWrite(f->real, f->buffer, static_cast<int>(f->bufferLen),
                                             f->bufferAt);
    f->bufferLen = 0;
    return rc;
}

void forget(File *f) {
    if (f->readAhead) {
        f->bufferLen = 0;
        f->lastEnd = -1;
    }
}

int xClose(sqlite3_file *file) {
    File *f = of(file);
    int rc = flush(f);
    const int closed = f->real->pMethods->xClose(f->real);
    sqlite3_free(f->real);
    sqlite3_free(f->buffer);
    f->real = nullptr;
    f->buffer = nullptr;
    return rc != SQLITE_OK ? rc : closed;
}

int xRead(sqlite3_file *file, void *out, int amt, sqlite3_int64 off) {
    File *f = of(file);
    if (f->gather) {
        const int rc = flush(f);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    if (f->readAhead && f->buffer != nullptr) {
        if (f->bufferLen > 0 && off >= f->bufferAt && off + amt <= f->bufferAt + f->bufferLen) {
            std::memcpy(out, f->buffer + (off - f->bufferAt), static_cast<size_t>(amt));
            f->lastEnd = off + amt;
            return SQLITE_OK;
        }
        if (off == f->lastEnd && amt < kReadAhead) {
            f->bufferLen = 0;
            const int rc = f->real->pMethods->xRead(f->real, f->buffer,
                                                    static_cast<int>(kReadAhead), off);
            if (rc == SQLITE_OK) {
                f->bufferAt = off;
                f->bufferLen = kReadAhead;
                std::memcpy(out, f->buffer, static_cast<size_t>(amt));
                f->lastEnd = off + amt;
                return SQLITE_OK;
            }
            /* Near the end of the file, or an error: read just what was asked. */
        }
    }
    const int rc = f->real->pMethods->xRead(f->real, out, amt, off);
    f->lastEnd = rc == SQLITE_OK ? off + amt : -1;
    return rc;
}

int xWrite(sqlite3_file *file, const void *in, int amt, sqlite3_int64 off) {
    File *f = of(file);
    forget(f);
    if (!f->gather || f->buffer == nullptr) {
        return f->real->pMethods->xWrite(f->real, in, amt, off);
    }
    if (f->bufferLen > 0 && off == f->bufferAt + f->bufferLen && f->bufferLen + amt <= kGather) {
        std::memcpy(f->buffer + f->bufferLen, in, static_cast<size_t>(amt));
        f->bufferLen += amt;
        return SQLITE_OK;
    }
    const int rc = flush(f);
    if (rc != SQLITE_OK) {
        return rc;
    }
    if (amt >= kGather) {
        return f->real->pMethods->xWrite(f->real, in, amt, off);
    }
    std::memcpy(f->buffer, in, static_cast<size_t>(amt));
    f->bufferAt = off;
    f->bufferLen = amt;
    return SQLITE_OK;
}

int xTruncate(sqlite3_file *file, sqlite3_int64 size) {
    File *f = of(file);
    const int rc = flush(f);
    forget(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file *file, int flags) {
    File *f = of(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xSync(f->real, flags);
}

int xFileSize(sqlite3_file *file, sqlite3_int64 *size) {
    File *f = of(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileSize(f->real, size);
}

int xLock(sqlite3_file *file, int level) {
    File *f = of(file);
    const int rc = flush(f);
    forget(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xLock(f->real, level);
}

int xUnlock(sqlite3_file *file, int level) {
    File *f = of(file);
    const int rc = flush(f);
    forget(f);
    const int unlocked = f->real->pMethods->xUnlock(f->real, level);
    return rc != SQLITE_OK ? rc : unlocked;
}

int xCheckReservedLock(sqlite3_file *file, int *out) {
    return of(file)->real->pMethods->xCheckReservedLock(of(file)->real, out);
}

int xFileControl(sqlite3_file *file, int op, void *arg) {
    File *f = of(file);
    const int rc = flush(f);
    forget(f);
    if (op == kWriteEachPage) {
        f->gather = false;
        return rc;
    }
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileControl(f->real, op, arg);
}

int xSectorSize(sqlite3_file *file) {
    return of(file)->real->pMethods->xSectorSize(of(file)->real);
}

int xDeviceCharacteristics(sqlite3_file *file) {
    return of(file)->real->pMethods->xDeviceCharacteristics(of(file)->real);
}

/* Version 1: no shared memory (no WAL) and no memory mapping. */
const sqlite3_io_methods kMethods = {
    1,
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
    nullptr,
};

sqlite3_vfs *under() { return sqlite3_vfs_find(nullptr); }

/* A journal is opened as one that is there already. SQLite's own layer
 * syncs the directory of a journal it creates, at the journal's first
 * sync, and does not report a failure of that sync; the library syncs it
 * at the first change of every transaction (touchFirstPage), which reports
 * one. So a new journal is made by the layer below, closed, and opened
 * again as one that is there, which leaves its directory to the library's
 * one sync. */
int openJournal(sqlite3_vfs *u, sqlite3_filename name, sqlite3_file *real, int flags,
                int *outFlags) {
    const int existing = flags & ~SQLITE_OPEN_CREATE;
    int there = 0;
    if (u->xAccess(u, name, SQLITE_ACCESS_EXISTS, &there) == SQLITE_OK && there != 0) {
        return u->xOpen(u, name, real, existing, outFlags);
    }
    int rc = u->xOpen(u, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        return rc;
    }
    real->pMethods->xClose(real);
    std::memset(real, 0, static_cast<size_t>(u->szOsFile));
    return u->xOpen(u, name, real, existing, outFlags);
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    File *f = of(file);
    std::memset(f, 0, sizeof *f);
    sqlite3_vfs *u = under();
    f->real = static_cast<sqlite3_file *>(sqlite3_malloc(u->szOsFile));
    if (f->real == nullptr) {
        return SQLITE_NOMEM;
    }
    std::memset(f->real, 0, static_cast<size_t>(u->szOsFile));
    const int rc = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && (flags & SQLITE_OPEN_CREATE) != 0
                       ? openJournal(u, name, f->real, flags, outFlags)
                       : u->xOpen(u, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods != nullptr) {
            f->real->pMethods->xClose(f->real);
        }
        sqlite3_free(f->real);
        f->real = nullptr;
        return rc;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        const bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0 ||
                              (outFlags != nullptr && (*outFlags & SQLITE_OPEN_READONLY) != 0);
        f->buffer = static_cast<unsigned char *>(
            sqlite3_malloc64(static_cast<sqlite3_uint64>(readOnly ? kReadAhead : kGather)));
        /* Without the buffer the file is passed straight through. */
        f->gather = !readOnly && f->buffer != nullptr;
        f->readAhead = readOnly && f->buffer != nullptr;
    }
    f->lastEnd = -1;
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

std::string &deferred() {
    static std::string name;
    return name;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir) {
    if (syncDir != 0 && name != nullptr && !deferred().empty() && deferred() == name) {
        syncDir = 0;
    }
    return under()->xDelete(under(), name, syncDir);
}
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
    return under()->xAccess(under(), name, flags, out);
}
int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
    return under()->xFullPathname(under(), name, n, out);
}
void *xDlOpen(sqlite3_vfs *, const char *name) { return under()->xDlOpen(under(), name); }
void xDlError(sqlite3_vfs *, int n, char *out) { under()->xDlError(under(), n, out); }
void (*xDlSym(sqlite3_vfs *, void *h, const char *sym))(void) {
    return under()->xDlSym(under(), h, sym);
}
void xDlClose(sqlite3_vfs *, void *h) { under()->xDlClose(under(), h); }
int xRandomness(sqlite3_vfs *, int n, char *out) { return under()->xRandomness(under(), n, out); }
int xSleep(sqlite3_vfs *, int us) { return under()->xSleep(under(), us); }
int xCurrentTime(sqlite3_vfs *, double *t) { return under()->xCurrentTime(under(), t); }
int xGetLastError(sqlite3_vfs *, int n, char *out) {
    return under()->xGetLastError != nullptr ? under()->xGetLastError(under(), n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) {
    sqlite3_vfs *u = under();
    if (u->iVersion >= 2 && u->xCurrentTimeInt64 != nullptr) {
        return u->xCurrentTimeInt64(u, t);
    }
    double d;
    const int rc = u->xCurrentTime(u, &d);
    *t = static_cast<sqlite3_int64>(d * 86400000.0);
    return rc;
}

}  // namespace

int writeEachPage(sqlite3 *db) { return sqlite3_file_control(db, "main", kWriteEachPage, nullptr); }

void deferDeletionSync(const char *name) { deferred() = name != nullptr ? name : ""; }

const char *gatheringVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v;
        std::memset(&v, 0, sizeof v);
        sqlite3_vfs *u = under();
        v.iVersion = 2;
        v.szOsFile = static_cast<int>(sizeof(File));
        v.mxPathname = u != nullptr ? u->mxPathname : 512;
        v.zName = "tolvexan-gather";
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        v.xAccess = xAccess;
        v.xFullPathname = xFullPathname;
        v.xDlOpen = xDlOpen;
        v.xDlError = xDlError;
        v.xDlSym = xDlSym;
        v.xDlClose = xDlClose;
        v.xRandomness = xRandomness;
        v.xSleep = xSleep;
        v.xCurrentTime = xCurrentTime;
        v.xGetLastError = xGetLastError;
        v.xCurrentTimeInt64 = xCurrentTimeInt64;
        return v;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

}  // namespace tolvexan::cfslib
