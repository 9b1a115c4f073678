/*
 * Which file is which.
 *
 * A rollback journal is found by the name of its file, not by the file
 * itself: once another file has been renamed over the name, or the name
 * removed, a journal beside it may belong to a file that no name leads to.
 * Two defences follow. A file of format version 2 carries a random identity
 * in the text of table identity, which lies on the first page; every write
 * transaction changes the first page before any other, so that page, with
 * the identity, is the first record of every journal that holds a record,
 * and a journal whose first page is not the file's is never played. And a
 * handle that writes or edits checks, before the first change of each
 * transaction and before each commit, that its name still leads to its file.
 */
#include "library/cfs_identity.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "library/cfs_file.h"
#include "library/cfs_store.h"
#include "library/cfs_util.h"

namespace tolvexan::cfslib {

namespace identity {

namespace {

const char kTablePrefix[] = "CREATE TABLE identity(token BLOB NOT NULL DEFAULT x'";
const char kTableSuffix[] = "')";
constexpr size_t kTokenBytes = 16;

}  // namespace

std::string newTableSql() {
    unsigned char token[kTokenBytes];
    size_t have = 0;
    while (have < sizeof token) {
        const ssize_t n = getrandom(token + have, sizeof token - have, 0);
        if (n < 0 && errno != EINTR) {
            return {};
        }
        have += n > 0 ? static_cast<size_t>(n) : 0;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string sql = kTablePrefix;
    for (unsigned char b : token) {
        sql += kHex[b >> 4];
        sql += kHex[b & 15];
    }
    return sql + kTableSuffix;
}

bool isTableSql(const std::string &sql) {
    const size_t prefix = sizeof kTablePrefix - 1, suffix = sizeof kTableSuffix - 1;
    if (sql.size() != prefix + 2 * kTokenBytes + suffix ||
        sql.compare(0, prefix, kTablePrefix) != 0 ||
        sql.compare(sql.size() - suffix, suffix, kTableSuffix) != 0) {
        return false;
    }
    return sql.find_first_not_of("0123456789abcdef", prefix) == prefix + 2 * kTokenBytes;
}

bool tableIsEmpty(sqlite3 *db) {
    Stmt s;
    return s.prepare(db, "SELECT count(*) FROM identity") == SQLITE_OK &&
           sqlite3_step(s.get()) == SQLITE_ROW &&
           sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER &&
           sqlite3_column_int64(s.get(), 0) == 0;
}

int16_t journalMatches(const JournalFacts &j, const unsigned char *file, size_t pageSize) {
    /* Without the first page nothing tells the files apart but the page
     * count. A file with an identity changes its first page before any
     * other, so a journal of it that holds records holds that page first. */
    const bool hasIdentity = store::be32(file + 60) >= static_cast<uint32_t>(kFirstVersion);
    if (j.pageOne == nullptr || (hasIdentity && !j.firstIsPageOne)) {
        if (hasIdentity && j.anyRecord) {
            return kErrNotOurs;
        }
        return store::be32(file + 28) == j.originalPages ? kOk : kErrNotOurs;
    }
    /* The first page is the same as the file's but for the change counter
     * (bytes 24 to 27), the counts a transaction changes (28 to 39) and the
     * version number (92 to 99); from offset 100 on it holds the schema, and
     * with it the identity. The file's counter is the page's, or one more,
     * written by the commit that was cut short. */
    const uint32_t was = store::be32(j.pageOne + 24), is = store::be32(file + 24);
    const bool same = std::memcmp(j.pageOne, file, 24) == 0 &&
                      std::memcmp(j.pageOne + 40, file + 40, 52) == 0 &&
                      std::memcmp(j.pageOne + 100, file + 100, pageSize - 100) == 0;
    return same && (is == was || is == was + 1) ? kOk : kErrNotOurs;
}

bool nameLeadsTo(const char *path, dev_t device, ino_t inode) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool diskChangeCounter(sqlite3 *db, uint32_t *counter) {
    sqlite3_file *file = nullptr;
    unsigned char b[4];
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr ||
        file->pMethods->xRead(file, b, sizeof b, 24) != SQLITE_OK) {
        return false;
    }
    *counter = store::be32(b);
    return true;
}

}  // namespace identity

int CfsFile::touchFirstPage() {
    if (firstPageTouched_ || mode_ == Mode::kReadOnly) {
        return SQLITE_OK;
    }
    /* No journal is made beside a name that leads to another file. */
    if (!stillNamed()) {
        dead_ = true;
        return SQLITE_IOERR;
    }
    counterKnown_ = identity::diskChangeCounter(db_, &counterAtBegin_);
    /* The version is set to what it is: the header changes, nothing else. */
    int64_t version = 0;
    {
        Stmt s;
        if (s.prepare(db_, "PRAGMA user_version") != SQLITE_OK ||
            sqlite3_step(s.get()) != SQLITE_ROW) {
            const int rc = sqlite3_extended_errcode(db_);
            return rc != SQLITE_OK ? rc : SQLITE_ERROR;
        }
        version = sqlite3_column_int64(s.get(), 0);
    }
    const std::string set = "PRAGMA user_version = " + std::to_string(version);
    const int rc = sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    firstPageTouched_ = true;
    /* The journal is new: its name is made to last before any page of the
     * file can be overwritten (a commit, or a cache that overflows), so that
     * a power loss meanwhile finds it. SQLite syncs the directory too when
     * it first syncs the journal, but does not report a failure of that
     * sync; this one fails the change. */
    const char *path = sqlite3_db_filename(db_, "main");
    if (path == nullptr || !store::syncDirectoryOf(path)) {
        return SQLITE_IOERR_DIR_FSYNC;
    }
    directoryUnsynced_ = false; /* and what create or the stamp left unsynced */
    return SQLITE_OK;
}

bool CfsFile::stillNamed() const {
    /* Not yet known while the handle is being made. */
    return ino_ == 0 || identity::nameLeadsTo(sqlite3_db_filename(db_, "main"), dev_, ino_);
}

int16_t CfsFile::nameLost() {
    /* The rollback writes only into this handle's own file and removes the
     * journal this transaction made, which would otherwise lie beside the
     * other file. */
    dropBlob();
    if (!sqlite3_get_autocommit(db_)) {
        run(kQRollback);
    }
    dead_ = true;
    return kErrStorage;
}

int CfsFile::runCommit() {
    const bool wrote = firstPageTouched_;
    const int rc = run(kQCommit);
    if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY || !wrote || !counterKnown_) {
        return rc;
    }
    /* A failure after the journal's deletion (the sync of the directory
     * that follows it) comes after the commit took place: the journal is
     * gone and the file's change counter has moved on. A commit that failed
     * earlier and was rolled back has its old counter back, or its journal
     * still beside it, to be played back. */
    const char *path = sqlite3_db_filename(db_, "main");
    uint32_t now = 0;
    struct stat st;
    if (path == nullptr || lstat((std::string(path) + "-journal").c_str(), &st) == 0 ||
        errno != ENOENT || !identity::diskChangeCounter(db_, &now) || now == counterAtBegin_) {
        return rc;
    }
    if (!sqlite3_get_autocommit(db_)) {
        run(kQRollback);
    }
    return SQLITE_OK;
}

}  // namespace tolvexan::cfslib
