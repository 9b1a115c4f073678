/*
 * The schema of a file and the building of a new one: the tables of each
 * format version, the first rows of a new file, and creation, which builds
 * it beside its name and renames it over the name.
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

/* The schema, in the order of sqlite_schema's names. The texts are
 * compared with what a database holds when it is opened. */
const TableDef kTables[kTableCount] = {
    {"channel",
     "CREATE TABLE channel(chan INTEGER PRIMARY KEY, name BLOB NOT NULL, "
     "y_units BLOB NOT NULL, x_units BLOB NOT NULL, data_type INTEGER NOT NULL, "
     "data_kind INTEGER NOT NULL, spacing INTEGER NOT NULL, other INTEGER NOT NULL)"},
    {"chunk", "CREATE TABLE chunk(id INTEGER PRIMARY KEY, data BLOB NOT NULL)"},
    {"file",
     "CREATE TABLE file(id INTEGER PRIMARY KEY, time BLOB NOT NULL, date BLOB NOT NULL, "
     "comment BLOB NOT NULL, block_size INTEGER NOT NULL, channels INTEGER NOT NULL, "
     "file_vars INTEGER NOT NULL, ds_vars INTEGER NOT NULL)"},
    {"section",
     "CREATE TABLE section(id INTEGER PRIMARY KEY, number INTEGER NOT NULL, "
     "size INTEGER NOT NULL, flags INTEGER NOT NULL)"},
    {"section_channel",
     "CREATE TABLE section_channel(section_id INTEGER NOT NULL, chan INTEGER NOT NULL, "
     "start_offset INTEGER NOT NULL, points INTEGER NOT NULL, y_scale INTEGER NOT NULL, "
     "y_offset INTEGER NOT NULL, x_scale INTEGER NOT NULL, x_offset INTEGER NOT NULL, "
     "PRIMARY KEY(section_id, chan)) WITHOUT ROWID"},
    {"var_desc",
     "CREATE TABLE var_desc(kind INTEGER NOT NULL, var_no INTEGER NOT NULL, "
     "description BLOB NOT NULL, type INTEGER NOT NULL, units BLOB NOT NULL, "
     "size INTEGER NOT NULL, PRIMARY KEY(kind, var_no)) WITHOUT ROWID"},
    {"var_value",
     "CREATE TABLE var_value(owner INTEGER NOT NULL, var_no INTEGER NOT NULL, "
     "value BLOB NOT NULL, PRIMARY KEY(owner, var_no)) WITHOUT ROWID"},
};
static_assert(sizeof kTables / sizeof kTables[0] == kTableCount, "every table");

/* Version 2 keys the section table by the section's number, so that a
 * section is found without reading the others. */
const TableDef kTablesV2[kTableCount] = {
    kTables[0],
    kTables[1],
    kTables[2],
    {"section",
     "CREATE TABLE section(number INTEGER PRIMARY KEY, id INTEGER NOT NULL, "
     "size INTEGER NOT NULL, flags INTEGER NOT NULL)"},
    kTables[4],
    kTables[5],
    kTables[6],
};
static_assert(sizeof kTablesV2 / sizeof kTablesV2[0] == kTableCount, "the same tables");

const TableDef *tablesOf(uint32_t version) { return version == 1 ? kTables : kTablesV2; }

std::string stamp(const char *format) {
    time_t now = time(nullptr);
    struct tm parts;
    char text[16] = {0};
    if (localtime_r(&now, &parts) != nullptr) {
        strftime(text, sizeof text, format, &parts);
    }
    return std::string(text, strnlen(text, CFS_STAMP_LEN));
}

/* Writes the new file's schema and initial rows into an empty database. */
int buildFile(sqlite3 *db, const CreateArgs &a, const std::vector<VarDescRec> &fileVars,
              const std::vector<VarDescRec> &dsVars) {
    /* The new file has no name of its own until it is renamed over the old
     * one, so a crash while it is built leaves nothing it needs to come
     * back from: it is built in one transaction without a journal file,
     * and that commit's one sync puts it on the disk before the rename. */
    std::string pragmas = "PRAGMA page_size = " + std::to_string(kPageSizeV2) +
                          "; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = FULL; "
                          "BEGIN IMMEDIATE; PRAGMA application_id = " +
                          std::to_string(kApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
    int rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < kTableCount; ++i) {
        rc = sqlite3_exec(db, kTablesV2[i].sql, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        const std::string identitySql = identity::newTableSql();
        rc = identitySql.empty() ? SQLITE_CANTOPEN
                                 : sqlite3_exec(db, identitySql.c_str(), nullptr, nullptr, nullptr);
    }
    auto step = [&rc](sqlite3_stmt *s) {
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(sqlite3_db_handle(s));
        }
        sqlite3_reset(s);
    };
    Stmt s;
    if (rc == SQLITE_OK) {
        rc = s.prepare(db,
                       "INSERT INTO file(id, time, date, comment, block_size, channels, "
                       "file_vars, ds_vars) VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    }
    if (rc == SQLITE_OK) {
        bindText(s.get(), 1, stamp("%H:%M:%S"));
        bindText(s.get(), 2, stamp("%d/%m/%y"));
        bindText(s.get(), 3, fieldText(a.comment, CFS_COMMENT_MAX));
        sqlite3_bind_int(s.get(), 4, a.blockSize);
        sqlite3_bind_int(s.get(), 5, a.channels);
        sqlite3_bind_int(s.get(), 6, a.fileVarCount);
        sqlite3_bind_int(s.get(), 7, a.dsVarCount);
        step(s.get());
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db,
                       "INSERT INTO channel(chan, name, y_units, x_units, data_type, "
                       "data_kind, spacing, other) VALUES(?1, ?2, ?2, ?2, 2, 0, 2, 0)");
    }
    for (int32_t c = 0; rc == SQLITE_OK && c < a.channels; ++c) {
        sqlite3_bind_int(s.get(), 1, c);
        bindText(s.get(), 2, std::string());
        step(s.get());
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db,
                       "INSERT INTO var_desc(kind, var_no, description, type, units, size) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    }
    for (int kind = 0; kind < 2; ++kind) {
        const std::vector<VarDescRec> &vars = kind == 0 ? fileVars : dsVars;
        for (size_t i = 0; rc == SQLITE_OK && i < vars.size(); ++i) {
            sqlite3_bind_int(s.get(), 1, kind);
            sqlite3_bind_int64(s.get(), 2, static_cast<int64_t>(i));
            bindText(s.get(), 3, vars[i].description);
            sqlite3_bind_int(s.get(), 4, vars[i].type);
            bindText(s.get(), 5, vars[i].units);
            sqlite3_bind_int(s.get(), 6, vars[i].size);
            step(s.get());
        }
    }
    /* Values start at zero (numbers) and empty (texts); owner 0 is the
     * file, owner 1 the first section being assembled. */
    if (rc == SQLITE_OK) {
        rc = s.prepare(db, "INSERT INTO var_value(owner, var_no, value) VALUES(?1, ?2, ?3)");
    }
    for (int owner = 0; owner < 2; ++owner) {
        const std::vector<VarDescRec> &vars = owner == 0 ? fileVars : dsVars;
        for (size_t i = 0; rc == SQLITE_OK && i < vars.size(); ++i) {
            sqlite3_bind_int(s.get(), 1, owner);
            sqlite3_bind_int64(s.get(), 2, static_cast<int64_t>(i));
            sqlite3_bind_zeroblob(s.get(), 3, cfsElementSize(vars[i].type));
            step(s.get());
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "INSERT INTO section(number, id, size, flags) VALUES(0, 1, 0, 0)",
                          nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db,
                       "INSERT INTO section_channel(section_id, chan, start_offset, points, "
                       "y_scale, y_offset, x_scale, x_offset) VALUES(1, ?1, 0, 0, ?2, 0, ?2, 0)");
    }
    for (int32_t c = 0; rc == SQLITE_OK && c < a.channels; ++c) {
        sqlite3_bind_int(s.get(), 1, c);
        sqlite3_bind_int(s.get(), 2, floatBits(1.0f));
        step(s.get());
    }
    if (rc == SQLITE_OK) {
        rc = checksum::createTable(db);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return rc;
}

/* Reads a VarDesc array handed to create, texts within their fields. */
int16_t readVarDescs(const CfsVarDesc *descs, int32_t count, std::vector<VarDescRec> *out) {
    out->clear();
    for (int32_t i = 0; i < count; ++i) {
        CfsVarDesc d;
        std::memcpy(&d, descs + i, sizeof d);
        VarDescRec v;
        v.description = fieldText(d.description, CFS_NAME_MAX);
        v.units = fieldText(d.units, CFS_UNITS_MAX);
        v.type = d.varType;
        v.size = d.varSize;
        if (v.type < CFS_INT2 || v.type > CFS_LSTR || (v.type == CFS_LSTR && v.size < 0)) {
            return kErrBadArgument;
        }
        out->push_back(std::move(v));
    }
    return kOk;
}

}  // namespace store

int16_t CfsFile::create(const CreateArgs &a, std::unique_ptr<CfsFile> *out) {
    if (a.name == nullptr) {
        return kErrBadArgument;
    }
    if (a.name[0] == '\0') {
        return kErrCannotOpen;
    }
    if (a.blockSize < 0) {
        return kErrBadArgument;
    }
    if (a.channels < 0 || a.channels > CFS_MAX_CHANNELS) {
        return kErrBadChannel;
    }
    if (a.fileVarCount < 0 || a.fileVarCount > CFS_MAX_VARS || a.dsVarCount < 0 ||
        a.dsVarCount > CFS_MAX_VARS) {
        return kErrBadVariable;
    }
    if ((a.fileVarCount > 0 && a.fileVars == nullptr) ||
        (a.dsVarCount > 0 && a.dsVars == nullptr)) {
        return kErrBadArgument;
    }
    std::vector<VarDescRec> fileVars, dsVars;
    if (readVarDescs(a.fileVars, a.fileVarCount, &fileVars) != kOk ||
        readVarDescs(a.dsVars, a.dsVarCount, &dsVars) != kOk) {
        return kErrBadArgument;
    }

    /* The new file is built beside the old one and then renamed over it,
     * so a failed creation leaves whatever was there before. */
    const std::string path = sqlitePath(a.name);
    removeDeadTemporaries(path);
    std::string temp;
    Descriptor tempLock(makeTemporary(path, &temp));
    if (!tempLock.valid()) {
        return kErrCannotOpen;
    }
    /* Until the rename a failure leaves no temporary. Leaving scope, the old
     * file's connection closes first (it rolls back, releasing the old
     * file's lock), then the temporary goes, then its lock. */
    struct Discard {
        const std::string &temp;
        bool armed = true;
        ~Discard() {
            if (armed) {
                unlink(temp.c_str());
                unlink((temp + "-journal").c_str());
            }
        }
    } discard{temp};
    Connection old;

    int rc;
    {
        Connection db;
        rc = openDb(temp, SQLITE_OPEN_READWRITE, db.out());
        if (rc == SQLITE_OK) {
            rc = writeEachPage(db.get());
        }
        if (rc == SQLITE_OK) {
            rc = buildFile(db.get(), a, fileVars, dsVars);
            if (db.close() != SQLITE_OK && rc == SQLITE_OK) {
                rc = SQLITE_IOERR;
            }
        }
    }
    if (rc != SQLITE_OK) {
        return rc == SQLITE_NOMEM ? kErrNoMemory : kErrCannotOpen;
    }

    /* A file of this library under the name is replaced only under its
     * write lock, the one every writer and editor holds, so a file that any
     * process has open for changes is refused and stays as it is. Taking
     * the lock rolls a hot journal back first: the old file is at its last
     * committed state before anything replaces it, whatever happens next.
     * A write-protected old file is replaced as it is, as is one of another
     * kind or a damaged one. */
    uint32_t oldVersion = 0;
    if (checkHeader(path, &oldVersion) == kOk) {
        if (journalBelongs(path, pageSizeOf(oldVersion)) != kOk) {
            return kErrNotOurs;
        }
        rc = openDb(path, SQLITE_OPEN_READWRITE, old.out());
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(old.get(), 2000);
            rc = sqlite3_exec(old.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        const int primary = rc & 0xff;
        if (rc != SQLITE_OK && primary != SQLITE_READONLY && primary != SQLITE_CORRUPT &&
            primary != SQLITE_NOTADB) {
            return kErrCannotOpen;
        }
    }
    /* The old file keeps a second name until the new one has opened, so
     * that a failure after the rename can put it back. */
    std::string kept;
    const bool keptOld = linkTemporary(path, &kept);
    /* A journal left beside a file of another kind, or by a damaged one,
     * must not be played into the new file; one of a file of this library
     * is gone already. */
    const std::string journal = path + "-journal";
    if ((unlink(journal.c_str()) != 0 && errno != ENOENT) ||
        rename(temp.c_str(), path.c_str()) != 0) {
        if (keptOld) {
            unlink(kept.c_str());
        }
        return kErrCannotOpen;
    }
    discard.armed = false; /* the temporary is the file now */
    old.close();
    /* The lock of the temporary goes before the new connection opens the
     * file: closing a descriptor drops the process's POSIX locks on it. */
    tempLock.close();

    std::unique_ptr<CfsFile> f;
    int16_t r = kErrCannotOpen;
    Connection db;
    if (openDb(path, SQLITE_OPEN_READWRITE, db.out()) == SQLITE_OK) {
        f.reset(new CfsFile(db.get(), Mode::kWriting));
        db.release(); /* the handle's own now */
        configure(f->db_, true);
        r = f->run(kQBeginImmediate) == SQLITE_OK ? f->loadState() : kErrCannotOpen;
        if (r == kOk) {
            r = f->identify(path);
        }
        f->stampPending_ = true;
    }
    if (r != kOk) {
        /* No handle, so no creation: the old file goes back under its name
         * as it was, its last committed state. */
        f.reset();
        if (keptOld && rename(kept.c_str(), path.c_str()) == 0) {
            syncDirectoryOf(path);
        }
        return r == kErrNotOurs || r == kNeedsRecovery ? kErrCannotOpen : r;
    }
    if (keptOld) {
        unlink(kept.c_str());
    }
    /* The rename lasts with the next directory sync: the one of the first
     * change (which makes a journal in the same directory), or of the first
     * commit or the close when no change comes first. Nothing committed
     * since needs it before, and until then a power loss leaves the old
     * file under the name, at its last committed state, or the new one. */
    f->directoryUnsynced_ = true;
    *out = std::move(f);
    return kOk;
}

}  // namespace tolvexan::cfslib
