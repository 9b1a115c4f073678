/*
 * The connection of an open file and its transaction, from the statements
 * cached per file to commit and close.
 *
 * Transaction model. A file being written or edited always has one write
 * transaction open (BEGIN IMMEDIATE); commit ends it and begins the next,
 * so a crash at any moment leaves the state of the last commit, which
 * SQLite's rollback journal restores when the file is next opened. A file
 * opened read-only keeps one read transaction open from open to close.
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

void configure(sqlite3 *db, bool writable) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    /* Secure delete ON, not FAST: FAST leaves the bytes of freed overflow
     * pages, which is where a removed section's bytes are, on the freelist. */
    if (writable) {
        /* Each commit syncs the journal before the file's pages are
         * overwritten, twice (its records, then the header that counts
         * them), and the directory once when the journal is new, so that a
         * power loss while the pages are written finds the journal whole;
         * it syncs the file before the journal is deleted, since the
         * deletion commits; and EXTRA syncs the directory after the
         * deletion, without which a power loss soon after a commit that
         * answered 0 could bring the journal back and roll the commit back.
         * The cache holds a transaction of some megabytes whole: a cache
         * that overflows writes pages before the commit and syncs the
         * journal twice more for it. */
        sqlite3_exec(db,
                     "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA; "
                     "PRAGMA cache_size = -8192; "
                     "PRAGMA secure_delete = ON",
                     nullptr, nullptr, nullptr);
    }
}

int openDb(const std::string &path, int flags, sqlite3 **db) {
    *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                             gatheringVfs());
    /* SQLite opens a write-protected file read-only without saying so. */
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_READWRITE) != 0 &&
        sqlite3_db_readonly(*db, "main") != 0) {
        rc = SQLITE_READONLY;
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(*db);
        *db = nullptr;
    }
    return rc;
}

}  // namespace store

CfsFile::CfsFile(sqlite3 *db, Mode mode) : db_(db), mode_(mode), owner_(getpid()) {}

CfsFile::~CfsFile() {
    if (db_ != nullptr) {
        releaseConnection();
    }
}

/* Drops the blob handle and the prepared statements, rolls back whatever
 * is still open and closes the connection. */
int CfsFile::releaseConnection() {
    dropBlob();
    finalizeSumStmts();
    for (sqlite3_stmt *&s : stmts_) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const int rc = sqlite3_close_v2(db_);
    db_ = nullptr;
    return rc;
}

/* A row of parameters, kRowsPerStatement times: the VALUES of the
 * statements that insert many rows at once. */
#define CFS_ROWS4(row) row ", " row ", " row ", " row
#define CFS_ROWS16(row) CFS_ROWS4(row) ", " CFS_ROWS4(row) ", " CFS_ROWS4(row) ", " CFS_ROWS4(row)

/* The SQL of each statement cached per open file. */
const char *CfsFile::sqlOf(Q q) {
    static_assert(kRowsPerStatement == 16, "CFS_ROWS16 writes the rows of a statement");
    switch (q) {
    case kQBegin: return "BEGIN";
    case kQBeginImmediate: return "BEGIN IMMEDIATE";
    case kQCommit: return "COMMIT";
    case kQRollback: return "ROLLBACK";
    case kQInsertChunk: return "INSERT OR REPLACE INTO chunk(id, data) VALUES(?1, ?2)";
    case kQDeleteChunks: return "DELETE FROM chunk WHERE id >= ?1 AND id < ?2";
    case kQShiftFinish: return "UPDATE section SET number = -number WHERE number < 0";
    case kQSetSectionSize: return "UPDATE section SET size = ?2 WHERE number = 0 AND id = ?1";
    case kQPlaceSection:
        return "UPDATE section SET number = ?2, flags = ?3, size = ?4 WHERE number = 0 AND id = ?1";
    case kQShiftUp: return "UPDATE section SET number = -1 - number WHERE number >= ?1";
    case kQShiftDown: return "UPDATE section SET number = 1 - number WHERE number > ?1";
    case kQDeleteSectionChannels: return "DELETE FROM section_channel WHERE section_id = ?1";
    case kQDeleteVarValues: return "DELETE FROM var_value WHERE owner = ?1";
    case kQDeleteSection: return "DELETE FROM section WHERE number = ?2 AND id = ?1";
    case kQSetFlags: return "UPDATE section SET flags = ?2 WHERE number = ?3 AND id = ?1";
    case kQSetComment: return "UPDATE file SET comment = ?1 WHERE id = 1";
    case kQSetChannel:
        return "UPDATE channel SET name = ?2, y_units = ?3, x_units = ?4, data_type = ?5, data_kind = ?6, "
               "spacing = ?7, other = ?8 WHERE chan = ?1";
    case kQSetSectionChannel:
        return "UPDATE section_channel SET start_offset = ?3, points = ?4, y_scale = ?5, y_offset = ?6, "
               "x_scale = ?7, x_offset = ?8 WHERE section_id = ?1 AND chan = ?2";
    case kQGetSectionChannel:
        return "SELECT start_offset, points, y_scale, y_offset, x_scale, x_offset FROM section_channel "
               "WHERE section_id = ?1 AND chan = ?2";
    case kQSetVarValue: return "UPDATE var_value SET value = ?3 WHERE owner = ?1 AND var_no = ?2";
    case kQGetVarValue: return "SELECT value FROM var_value WHERE owner = ?1 AND var_no = ?2";
    case kQPageCount: return "PRAGMA page_count";
    case kQGetSection: return "SELECT id, size, flags FROM section WHERE number = ?1";
    /* A section's channel rows and values, in the columns and order of
     * their checksum (layDescriptions), and one row of each written. */
    case kQSectionChannels:
        return "SELECT " CFS_SECTION_CHANNEL_COLUMNS
               " FROM section_channel WHERE section_id = ?1 ORDER BY chan";
    case kQInsertSectionChannel:
        return "INSERT INTO section_channel(" CFS_SECTION_CHANNEL_COLUMNS
               ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
    case kQSectionValues:
        return "SELECT " CFS_VAR_VALUE_COLUMNS " FROM var_value WHERE owner = ?1 ORDER BY var_no";
    case kQInsertVarValue:
        return "INSERT INTO var_value(" CFS_VAR_VALUE_COLUMNS ") VALUES(?1, ?2, ?3)";
    case kQInsertSection:
        return "INSERT INTO section(id, number, size, flags) VALUES(?1, ?2, ?3, ?4)";
    case kQInsertSum: return CFS_CHECKSUM_PUT "(?1, ?2, ?3)";
    /* As the statements of one row above, of kRowsPerStatement rows. */
    case kQInsertChunks:
        return "INSERT OR REPLACE INTO chunk(id, data) VALUES" CFS_ROWS16("(?, ?)");
    case kQInsertSections:
        return "INSERT INTO section(id, number, size, flags) VALUES" CFS_ROWS16("(?, ?, ?, ?)");
    case kQInsertSectionChannels:
        return "INSERT INTO section_channel(" CFS_SECTION_CHANNEL_COLUMNS
               ") VALUES" CFS_ROWS16("(?, ?, ?, ?, ?, ?, ?, ?)");
    case kQInsertVarValues:
        return "INSERT INTO var_value(" CFS_VAR_VALUE_COLUMNS ") VALUES" CFS_ROWS16("(?, ?, ?)");
    case kQInsertSums: return CFS_CHECKSUM_PUT CFS_ROWS16("(?, ?, ?)");
    /* One channel's rows and one variable's values of the sections whose
     * ids are ?1 to ?2, in the order of their ids. */
    case kQRunChannel:
        return "SELECT " CFS_SECTION_CHANNEL_COLUMNS
               " FROM section_channel WHERE section_id BETWEEN ?1 AND ?2 AND chan = ?3"
               " ORDER BY section_id";
    case kQRunValues:
        return "SELECT " CFS_VAR_VALUE_COLUMNS
               " FROM var_value WHERE owner BETWEEN ?1 AND ?2 AND var_no = ?3 ORDER BY owner";
    case kQCount: break;
    }
    return nullptr;
}

sqlite3_stmt *CfsFile::stmt(Q q, int *rc) {
    if (stmts_[q] == nullptr) {
        *rc = sqlite3_prepare_v3(db_, sqlOf(q), -1, SQLITE_PREPARE_PERSISTENT, &stmts_[q], nullptr);
        if (*rc != SQLITE_OK) {
            sqlite3_finalize(stmts_[q]);
            stmts_[q] = nullptr;
            return nullptr;
        }
    }
    *rc = SQLITE_OK;
    return stmts_[q];
}

int CfsFile::run(Q q) {
    int rc;
    sqlite3_stmt *s = stmt(q, &rc);
    if (s == nullptr) {
        return rc;
    }
    Reset reset(s);
    rc = sqlite3_step(s);
    if (q == kQBegin || q == kQBeginImmediate || q == kQCommit || q == kQRollback) {
        firstPageTouched_ = false; /* a transaction ended or began */
    }
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void CfsFile::dropBlob() {
    if (blob_ != nullptr) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
    }
    blobChunk_ = -1;
}

int16_t CfsFile::identify(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return kErrCannotOpen;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return kOk;
}

int16_t CfsFile::restart() {
    const int rc = run(mode_ == Mode::kReadOnly ? kQBegin : kQBeginImmediate);
    if (rc != SQLITE_OK) {
        /* Another process holding the file loses nothing; try again later. */
        return (rc & 0xff) == SQLITE_BUSY ? kErrCannotOpen : kErrStorage;
    }
    int16_t r = loadState();
    if (r != kOk) {
        run(kQRollback);
        /* A file found damaged stays refused; anything else is retried. */
        if (r == kErrNotOurs) {
            dead_ = true;
        }
        return r == kErrNotOurs ? r : kErrStorage;
    }
    return kOk;
}

int16_t CfsFile::ready() {
    if (dead_) {
        return kErrStorage;
    }
    if (!sqlite3_get_autocommit(db_)) {
        return kOk;
    }
    /* No transaction, and nothing accepted is missing: the one after the
     * last commit did not begin, or a failure that lost nothing ended it. */
    const int16_t r = restart();
    return r == kOk || r == kErrCannotOpen ? r : kErrStorage;
}

int16_t CfsFile::storageFailure(int rc) {
    /* The transaction may be half done or already gone; the file goes back
     * to its last committed state. When that drops changes accepted since
     * the last commit, the handle fails for good: no later commit or close
     * may report them saved. Otherwise the state in memory follows the file
     * and the handle goes on. */
    int16_t code = codeFor(rc);
    dropBlob();
    pending_.clear(); /* placed sections held in memory are gone with it */
    pendingBytes_ = 0;
    if (!sqlite3_get_autocommit(db_)) {
        run(kQRollback);
    }
    if ((accepted_ && mode_ != Mode::kReadOnly) || dead_) {
        dead_ = true;
        return kErrStorage;
    }
    restart();
    return code;
}

int16_t CfsFile::commit() {
    if (mode_ == Mode::kReadOnly) {
        return kOk;
    }
    if (const int16_t r = settle(); r != kOk) {
        return r;
    }
    if (const int16_t r = storeStaged(); r != kOk) {
        return r;
    }
    dropBlob();
    if (!stillNamed()) {
        return nameLost();
    }
    if (const int16_t r = flushSums(); r != kOk) {
        return r;
    }
    /* What creation or the stamp's commit left unsynced must last before
     * this commit answers. A change of this transaction would have synced
     * it already, so the transaction holds no change and nothing is lost:
     * the commit answers -4 and a later one tries the sync again. */
    if (!syncLeftDirectory()) {
        return kErrStorage;
    }
    /* In the rollback-journal mode with synchronous EXTRA the commit syncs
     * the journal before it overwrites pages of the file (a crash during
     * those writes must find every old page in it), the file before it
     * deletes the journal (the deletion is the moment of the commit), and
     * the directory after (so that the deletion lasts; see configure). A
     * failure of any of these, of a write, or of the deletion leaves SQLite's
     * pager in its error state, and the transaction is rolled back. */
    int rc = runCommit();
    if (rc != SQLITE_OK) {
        /* A reader elsewhere can hold the commit off past the wait; the
         * transaction is then still open and a later commit may succeed. */
        if ((rc & 0xff) == SQLITE_BUSY && !sqlite3_get_autocommit(db_)) {
            return kErrCannotOpen;
        }
        return storageFailure(rc);
    }
    accepted_ = false;
    stampPending_ = false;
    /* Everything is committed now. Should the next transaction not begin,
     * the next operation begins it (ready). */
    run(kQBeginImmediate);
    return kOk;
}

/* The stamp's commit (operation 11 right after creation) has to be whole,
 * as every commit, but need not last yet: nobody was told that it did. So
 * it syncs the journal and the file as any commit, but not the directory
 * after the journal's deletion. That sync comes with the directory sync of
 * the next transaction's first change, or with the next commit or the
 * close when no change comes first; until then a power loss can bring the
 * journal back, which rolls the file back to the state its creation left,
 * one that it had. */
int16_t CfsFile::commitFirstState() {
    const char *path = sqlite3_db_filename(db_, "main");
    const std::string journal = path != nullptr ? std::string(path) + "-journal" : std::string();
    struct Deferred {
        explicit Deferred(const std::string &name) { deferDeletionSync(name.c_str()); }
        ~Deferred() { deferDeletionSync(nullptr); }
    };
    int16_t r;
    {
        Deferred deferred(journal);
        r = commit();
    }
    if (r == kOk) {
        directoryUnsynced_ = true;
    }
    return r == kErrCannotOpen ? kOk : r;
}

/* Syncs the directory when creation's rename or the stamp's journal
 * deletion is still unsynced there; false when that sync fails, which
 * leaves it to be tried again. */
bool CfsFile::syncLeftDirectory() {
    if (!directoryUnsynced_) {
        return true;
    }
    const char *path = sqlite3_db_filename(db_, "main");
    if (path == nullptr || !store::syncDirectoryOf(path)) {
        return false;
    }
    directoryUnsynced_ = false;
    return true;
}

int16_t CfsFile::finishClose() {
    if (settle() != kOk) {
        return kErrStorage;
    }
    dropBlob();
    if (mode_ != Mode::kReadOnly && !stillNamed()) {
        return nameLost();
    }
    if (mode_ == Mode::kReadOnly || sqlite3_get_autocommit(db_)) {
        /* No transaction: nothing is uncommitted. */
        return kOk;
    }
    if (!accepted_ && (!hasStaged_ || stagedUnbegun_ || staged_.size == 0)) {
        /* Nothing since the last commit, and no bytes in section 0: the
         * file stays as committed, an empty section 0 included (which
         * costs the commit and its syncs nothing to keep). */
        return kOk;
    }
    if (hasStaged_ && !stagedUnbegun_) {
        /* The section being assembled is not part of the file. Should
         * removing it fail, the commit keeps it, which is harmless: a
         * file opened to read ignores it, and one opened to edit deletes
         * it when it begins its own. Its row and descriptions are in the
         * file only when a commit stored them. */
        deleteSectionRows(staged_.id, 0, !stagedInDb_);
    }
    if (!sqlite3_get_autocommit(db_) && flushSums() != kOk) {
        return kErrStorage;
    }
    if (sqlite3_get_autocommit(db_)) {
        return accepted_ ? kErrStorage : kOk;
    }
    /* The connection goes after this, so a commit held off by another
     * process cannot be retried: the work since the last commit is lost. */
    return runCommit() == SQLITE_OK || !accepted_ ? kOk : kErrStorage;
}

int16_t CfsFile::close() {
    int16_t r = dead_ ? kErrStorage : finishClose();
    if (r == kOk && !syncLeftDirectory()) {
        r = kErrStorage; /* the file under the name may not last */
    }
    if (releaseConnection() != SQLITE_OK && r == kOk) {
        r = kErrStorage;
    }
    return r;
}

}  // namespace tolvexan::cfslib
