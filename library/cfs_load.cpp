/*
 * Opening a file and loading its state: the header checked before SQLite
 * sees the file, the schema, rows and their limits checked as they are
 * read, and SQLite's checks of the pages.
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

/* Looks at the database header before SQLite's pager sees the file, so
 * that a file of another kind is refused without being touched. */
int16_t checkHeader(const std::string &path, uint32_t *version) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return kErrCannotOpen;
    }
    sqlite3_int64 size = 0;
    unsigned char h[100];
    const int16_t r = readDatabaseBytes(path, 0, sizeof h, h, &size);
    if (r != kOk) {
        return r;
    }
    /* The page size is stored in 16 bits, 65536 as 1. */
    const uint32_t v = be32(h + 60);
    const int pageSize = h[16] == 0 && h[17] == 1 ? 65536 : (h[16] << 8) | h[17];
    if (pageSizeOf(v) == 0 || pageSize != pageSizeOf(v) || size < pageSize ||
        std::memcmp(h, "SQLite format 3", 16) != 0 || h[18] != 1 || h[19] != 1 || h[20] != 0 ||
        be32(h + 68) != static_cast<uint32_t>(kApplicationId)) {
        return kErrNotOurs;
    }
    *version = v;
    return kOk;
}

/* The database header (its first 100 bytes), read through the
 * connection's own file handle (see readDatabaseBytes); false when it
 * cannot be read. */
static bool headerOf(sqlite3 *db, unsigned char header[100]) {
    sqlite3_file *file = nullptr;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file != nullptr && file->pMethods != nullptr &&
           file->pMethods->xRead(file, header, 100, 0) == SQLITE_OK;
}

/* Column readers that also check what a damaged file could hold (intColumn
 * in cfs_util.h). */
bool textColumn(sqlite3_stmt *s, int i, size_t max, std::string *out) {
    if (sqlite3_column_type(s, i) != SQLITE_BLOB) {
        return false;
    }
    const void *p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    if (n < 0 || static_cast<size_t>(n) > max || (n > 0 && p == nullptr)) {
        return false;
    }
    out->assign(static_cast<const char *>(p), static_cast<size_t>(n));
    return out->find('\0') == std::string::npos;
}

bool valueFits(sqlite3_stmt *s, int i, const VarDescRec &d) {
    if (sqlite3_column_type(s, i) != SQLITE_BLOB) {
        return false;
    }
    const int bytes = sqlite3_column_bytes(s, i);
    if (d.type != CFS_LSTR) {
        return bytes == cfsElementSize(d.type);
    }
    const void *p = sqlite3_column_blob(s, i);
    return bytes <= d.size &&
           (bytes == 0 ||
            (p != nullptr && std::memchr(p, 0, static_cast<size_t>(bytes)) == nullptr));
}

/* Runs an integrity check; true when it reports nothing but "ok". */
bool quickCheck(sqlite3 *db, const char *sql) {
    Stmt s;
    if (s.prepare(db, sql) != SQLITE_OK || sqlite3_step(s.get()) != SQLITE_ROW) {
        return false;
    }
    const unsigned char *verdict = sqlite3_column_text(s.get(), 0);
    return verdict != nullptr && std::strcmp(reinterpret_cast<const char *>(verdict), "ok") == 0 &&
           sqlite3_step(s.get()) == SQLITE_DONE;
}

}  // namespace store

int16_t CfsFile::open(const char *name, int32_t enableWrite, std::unique_ptr<CfsFile> *out) {
    if (name == nullptr || (enableWrite != 0 && enableWrite != 1)) {
        return kErrBadArgument;
    }
    if (name[0] == '\0') {
        return kErrCannotOpen;
    }
    const std::string path = sqlitePath(name);
    removeDeadTemporaries(path);

    /* Everything is checked through a read-only connection first, which
     * cannot change the file, so a damaged file never meets a writable
     * one; a hot journal of a file that passed the header check is rolled
     * back once through a writable connection. */
    std::unique_ptr<CfsFile> f;
    uint32_t version = 0;
    for (int attempt = 0;; ++attempt) {
        int16_t r = checkHeader(path, &version);
        if (r != kOk) {
            return r;
        }
        sqlite3 *db;
        if (openDb(path, SQLITE_OPEN_READONLY, &db) != SQLITE_OK) {
            return kErrCannotOpen;
        }
        f.reset(new CfsFile(db, Mode::kReadOnly));
        f->version_ = version;
        /* Opening to edit checks every page, but a file of version 2 is
         * opened as to read and checked so at its first change. */
        f->checkAllPages_ = enableWrite == 1 && version < 2;
        configure(db, false);
        if (f->run(kQBegin) != SQLITE_OK) {
            return kErrCannotOpen;
        }
        r = f->loadState();
        if (r == kNeedsRecovery && attempt == 0) {
            f.reset();
            r = journalBelongs(path, pageSizeOf(version));
            if (r == kOk) {
                r = rollBackJournal(path);
            }
            if (r != kOk) {
                return r;
            }
            continue;
        }
        if (r != kOk) {
            return r == kNeedsRecovery ? kErrCannotOpen : r;
        }
        break;
    }
    if (enableWrite == 1) {
        f.reset();
        sqlite3 *db;
        if (openDb(path, SQLITE_OPEN_READWRITE, &db) != SQLITE_OK) {
            return kErrCannotOpen;
        }
        f.reset(new CfsFile(db, Mode::kEdit));
        f->version_ = version;
        f->deferred_ = version >= 2;
        f->checkAllPages_ = f->deferred_; /* at the first change */
        configure(db, true);
        /* The file must be changeable, not just writable: a change makes
         * the journal beside it, which a directory closed to the process
         * refuses. One change that touches the header, rolled back, shows
         * it before the handle is given out rather than at the first
         * change. */
        if (f->run(kQBeginImmediate) != SQLITE_OK || f->touchFirstPage() != SQLITE_OK ||
            f->run(kQRollback) != SQLITE_OK || f->run(kQBeginImmediate) != SQLITE_OK) {
            return kErrCannotOpen;
        }
        int16_t r = f->loadState();
        if (r != kOk) {
            return r == kNeedsRecovery ? kErrCannotOpen : r;
        }
    }
    int16_t r = f->identify(path);
    if (r != kOk) {
        return r;
    }
    *out = std::move(f);
    return kOk;
}

int16_t CfsFile::checkBeforeChange() {
    if (!deferred_) {
        return kOk;
    }
    if (changeRefused_) {
        return kErrNotOurs;
    }
    /* Loading checks the file's length by its name, which must still lead
     * to it, as for any change. */
    if (!stillNamed()) {
        return nameLost();
    }
    /* Nothing has changed yet: the state is loaded again, the whole file
     * checked as opening to edit a file of version 1 checks it, in the
     * write transaction held since opening. */
    deferred_ = false;
    const int16_t r = loadState();
    if (r == kOk) {
        checkAllPages_ = false; /* a reload after a commit checks as before */
        return kOk;
    }
    /* What opening checked still holds for reads, which go on; changes
     * are refused from now on when the file is damaged. */
    deferred_ = true;
    changeRefused_ = r == kErrNotOurs;
    if (!sqlite3_get_autocommit(db_) && loadState() != kOk) {
        run(kQRollback); /* the next operation loads it again (ready) */
    }
    return r == kNeedsRecovery ? kErrNotOurs : r;
}

int16_t CfsFile::loadState() {
    dropBlob();
    cachedSectionId_ = -1;
    prefetchChannel_ = -1;
    int16_t r = loadSchemaAndFile();
    if (r == kOk) {
        r = loadChannelsAndVars();
    }
    if (r == kOk) {
        r = loadSections();
    }
    if (r == kOk) {
        r = checkRows();
    }
    if (r == kOk) {
        r = loadTail();
    }
    stagedInDb_ = false;
    stagedRowsDirty_ = false;
    if (r == kOk && hasStaged_ && !stagedUnbegun_) {
        const int rc = loadStagedRows(staged_.id);
        r = rc == SQLITE_OK ? kOk : codeFor(rc);
        stagedInDb_ = r == kOk;
    }
    if (r == kOk) {
        r = checkFileSums();
    }
    return r;
}

int16_t CfsFile::loadSchemaAndFile() {
    Stmt s;
    int rc = s.prepare(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name");
    if (rc == SQLITE_READONLY_ROLLBACK) {
        return kNeedsRecovery;
    }
    if (rc != SQLITE_OK) {
        return (rc & 0xff) == SQLITE_BUSY ? kErrCannotOpen : kErrNotOurs;
    }
    size_t n = 0;
    bool sawIdentity = false;
    bool sums = false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto col = [&s](int i) {
            const unsigned char *t = sqlite3_column_text(s.get(), i);
            return t == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(t));
        };
        if (col(1) == identity::kTable) {
            if (sawIdentity || col(0) != "table" || col(2) != identity::kTable ||
                !identity::isTableSql(col(3))) {
                return kErrNotOurs;
            }
            sawIdentity = true;
            continue;
        }
        /* The checksums' table, of version 2 and of files of version 1
         * that an edit gave checksums (checked in checkFileSums). */
        if (!sums && col(0) == "table" && col(1) == checksum::kTableName &&
            col(2) == checksum::kTableName && col(3) == checksum::kTableSql) {
            sums = true;
            continue;
        }
        const TableDef &t = tablesOf(version_)[n < kTableCount ? n : 0];
        if (n >= kTableCount || col(0) != "table" || col(1) != t.name || col(2) != t.name ||
            col(3) != t.sql) {
            return kErrNotOurs;
        }
        ++n;
    }
    if (rc == SQLITE_READONLY_ROLLBACK) {
        return kNeedsRecovery;
    }
    if (rc != SQLITE_DONE) {
        return (rc & 0xff) == SQLITE_BUSY ? kErrCannotOpen : kErrNotOurs;
    }
    if (n != kTableCount) {
        return kErrNotOurs;
    }
    sumTable_ = sums;
    /* The version was read from the header before the read lock was
     * taken (checkHeader): under the lock the file must still be of it
     * (user_version, header bytes 60 to 63, read here from the file, which
     * is in its committed state while the lock is held). Files from
     * version 2 on have their identity, older ones none. */
    unsigned char header[100];
    if (!headerOf(db_, header) || be32(header + 60) != version_ ||
        sawIdentity != (version_ >= identity::kFirstVersion) ||
        (sawIdentity && !identity::tableIsEmpty(db_))) {
        return kErrNotOurs;
    }

    /* The read lock is held now, so the file is in a committed state: its
     * size must be the page count the header gives (bytes 28 to 31), at
     * least 1. SQLite counts the file's pages by that count, or by the
     * file's length when the count is 0 or stale (and the next write
     * transaction would then rewrite the header); either way they agree
     * when the length is the count's pages. */
    const char *file = sqlite3_db_filename(db_, "main");
    struct stat st;
    const int64_t headerPages = be32(header + 28);
    if (file == nullptr || stat(file, &st) != 0 || headerPages < 1 ||
        st.st_size != headerPages * pageSize()) {
        return kErrNotOurs;
    }

    /* Opening to edit checks every page; reading checks the small tables
     * now and the sample pages as they are read. */
    if (checkAllPages_ && !deferred_) {
        if (!quickCheck(db_, "PRAGMA quick_check")) {
            return kErrNotOurs;
        }
    } else {
        /* A file read lazily checks the tables that grow with its sections
         * as it reads them. */
        for (const TableDef &t : kTables) {
            const bool perSection = std::strcmp(t.name, "section") == 0 ||
                                    std::strcmp(t.name, "section_channel") == 0 ||
                                    std::strcmp(t.name, "var_value") == 0;
            if (std::strcmp(t.name, "chunk") != 0 && !(readsLazily() && perSection) &&
                !quickCheck(db_, (std::string("PRAGMA quick_check(") + t.name + ")").c_str())) {
                return kErrNotOurs;
            }
        }
        /* The sums grow with the sections too. */
        if (sums && !readsLazily() && !quickCheck(db_, "PRAGMA quick_check(checksum)")) {
            return kErrNotOurs;
        }
    }

    if (s.prepare(db_,
                  "SELECT id, time, date, comment, block_size, channels, file_vars, ds_vars "
                  "FROM file") != SQLITE_OK ||
        sqlite3_step(s.get()) != SQLITE_ROW) {
        return kErrNotOurs;
    }
    int64_t id, block, channels, fileVars, dsVars;
    if (!intColumn(s.get(), 0, 1, 1, &id) || !textColumn(s.get(), 1, CFS_STAMP_LEN, &time_) ||
        !textColumn(s.get(), 2, CFS_STAMP_LEN, &date_) ||
        !textColumn(s.get(), 3, CFS_COMMENT_MAX, &comment_) ||
        !intColumn(s.get(), 4, 0, INT32_MAX, &block) ||
        !intColumn(s.get(), 5, 0, CFS_MAX_CHANNELS, &channels) ||
        !intColumn(s.get(), 6, 0, CFS_MAX_VARS, &fileVars) ||
        !intColumn(s.get(), 7, 0, CFS_MAX_VARS, &dsVars)) {
        return kErrNotOurs;
    }
    fileLayout_.clear();
    fileValuesLaid_ = false;
    checksum::addRow(s.get(), &fileLayout_);
    fileLayout_.add(-2);
    if (sqlite3_step(s.get()) != SQLITE_DONE) {
        return kErrNotOurs;
    }
    blockSize_ = static_cast<int32_t>(block);
    channels_.assign(static_cast<size_t>(channels), ChannelDesc());
    fileVars_.assign(static_cast<size_t>(fileVars), VarDescRec());
    dsVars_.assign(static_cast<size_t>(dsVars), VarDescRec());
    return kOk;
}

int16_t CfsFile::loadChannelsAndVars() {
    Stmt s;
    if (s.prepare(db_,
                  "SELECT chan, name, y_units, x_units, data_type, data_kind, spacing, other "
                  "FROM channel ORDER BY chan") != SQLITE_OK) {
        return kErrNotOurs;
    }
    size_t n = 0;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        int64_t chan, type, kind, spacing, other;
        if (n >= channels_.size()) {
            return kErrNotOurs;
        }
        ChannelDesc &c = channels_[n];
        if (!intColumn(s.get(), 0, static_cast<int64_t>(n), static_cast<int64_t>(n), &chan) ||
            !textColumn(s.get(), 1, CFS_NAME_MAX, &c.name) ||
            !textColumn(s.get(), 2, CFS_UNITS_MAX, &c.yUnits) ||
            !textColumn(s.get(), 3, CFS_UNITS_MAX, &c.xUnits) ||
            !intColumn(s.get(), 4, CFS_INT2, CFS_RL8, &type) ||
            !intColumn(s.get(), 5, INT8_MIN, INT8_MAX, &kind) ||
            !intColumn(s.get(), 6, cfsElementSize(static_cast<int32_t>(type)), INT16_MAX,
                       &spacing) ||
            !intColumn(s.get(), 7, INT16_MIN, INT16_MAX, &other)) {
            return kErrNotOurs;
        }
        c.dataType = static_cast<int32_t>(type);
        c.dataKind = static_cast<int32_t>(kind);
        c.spacing = static_cast<int32_t>(spacing);
        c.other = static_cast<int32_t>(other);
        checksum::addRow(s.get(), &fileLayout_);
        ++n;
    }
    if (rc != SQLITE_DONE || n != channels_.size()) {
        return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
    }
    fileLayout_.add(-2);

    if (s.prepare(db_,
                  "SELECT kind, var_no, description, type, units, size FROM var_desc "
                  "ORDER BY kind, var_no") != SQLITE_OK) {
        return kErrNotOurs;
    }
    size_t seen = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        bool isFile = seen < fileVars_.size();
        size_t index = isFile ? seen : seen - fileVars_.size();
        if (seen >= fileVars_.size() + dsVars_.size()) {
            return kErrNotOurs;
        }
        VarDescRec &v = isFile ? fileVars_[index] : dsVars_[index];
        int64_t kind, varNo, type, size;
        if (!intColumn(s.get(), 0, isFile ? 0 : 1, isFile ? 0 : 1, &kind) ||
            !intColumn(s.get(), 1, static_cast<int64_t>(index), static_cast<int64_t>(index),
                       &varNo) ||
            !textColumn(s.get(), 2, CFS_NAME_MAX, &v.description) ||
            !intColumn(s.get(), 3, CFS_INT2, CFS_LSTR, &type) ||
            !textColumn(s.get(), 4, CFS_UNITS_MAX, &v.units) ||
            !intColumn(s.get(), 5, type == CFS_LSTR ? 0 : INT16_MIN, INT16_MAX, &size)) {
            return kErrNotOurs;
        }
        v.type = static_cast<int32_t>(type);
        v.size = static_cast<int32_t>(size);
        checksum::addRow(s.get(), &fileLayout_);
        ++seen;
    }
    if (rc != SQLITE_DONE || seen != fileVars_.size() + dsVars_.size()) {
        return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
    }
    fileLayout_.add(-2);
    return kOk;
}

int16_t CfsFile::loadSections() {
    /* An edit keeps the section 0 it began, if the file holds it. */
    const int64_t own = mode_ == Mode::kEdit && hasStaged_ && !stagedUnbegun_ ? staged_.id : 0;
    sections_.clear();
    hasStaged_ = false;
    staged_ = SectionRec();
    leftover_ = 0;
    Stmt s;
    if (readsLazily()) {
        /* Only the count; each section's row is read at its first use. */
        int64_t count = 0;
        if (s.prepare(db_, "SELECT max(number) FROM section") != SQLITE_OK ||
            sqlite3_step(s.get()) != SQLITE_ROW ||
            (sqlite3_column_type(s.get(), 0) != SQLITE_NULL &&
             !intColumn(s.get(), 0, 0, CFS_MAX_SECTIONS, &count))) {
            return kErrNotOurs;
        }
        sections_.assign(static_cast<size_t>(count), SectionRec());
        return deferred_ ? loadEditEnds(own) : kOk;
    }
    if (s.prepare(db_, "SELECT id, number, size, flags FROM section ORDER BY number, id") !=
        SQLITE_OK) {
        return kErrNotOurs;
    }
    int rc;
    int64_t maxId = 0;
    bool sawStaged = false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        int64_t id, number, size, flags;
        if (!intColumn(s.get(), 0, 1, kMaxSectionId - 1, &id) ||
            !intColumn(s.get(), 1, 0, CFS_MAX_SECTIONS, &number) ||
            !intColumn(s.get(), 2, 0, kMaxSectionBytes, &size) ||
            !intColumn(s.get(), 3, 0, UINT16_MAX, &flags)) {
            return kErrNotOurs;
        }
        maxId = std::max(maxId, id);
        SectionRec rec{id, size, static_cast<int32_t>(flags)};
        if (number == 0) {
            /* At most one section being assembled. A file being written
             * has its own; a file being edited has the one it began and
             * committed, or one left by a session killed after a commit,
             * which is no part of the file; a read-only file ignores it. */
            if (sawStaged) {
                return kErrNotOurs;
            }
            sawStaged = true;
            if (mode_ == Mode::kWriting || (mode_ == Mode::kEdit && id == own)) {
                hasStaged_ = true;
                staged_ = rec;
            } else if (mode_ == Mode::kEdit) {
                leftover_ = id;
            }
        } else {
            if (number != static_cast<int64_t>(sections_.size()) + 1) {
                return kErrNotOurs;
            }
            sections_.push_back(rec);
        }
    }
    if (rc != SQLITE_DONE) {
        return codeFor(rc);
    }
    if (mode_ == Mode::kWriting && !hasStaged_) {
        return kErrNotOurs;
    }
    stagedUnbegun_ = mode_ == Mode::kEdit && !hasStaged_;
    if (stagedUnbegun_) {
        hasStaged_ = true;
        staged_ = SectionRec{kUnbegun, 0, 0};
    }
    nextSectionId_ = maxId + 1;
    return kOk;
}

/* Editing before the first change: the section 0 the file holds, by its
 * key, and the file's last section, whose descriptions and values a
 * section 0 not yet begun has. */
int16_t CfsFile::loadEditEnds(int64_t own) {
    int rc;
    sqlite3_stmt *s = stmt(kQGetSection, &rc);
    if (s == nullptr) {
        return codeFor(rc);
    }
    Reset reset(s);
    const int32_t count = static_cast<int32_t>(sections_.size());
    for (int32_t number : {0, count}) {
        sqlite3_bind_int(s, 1, number);
        rc = sqlite3_step(s);
        SectionRec rec;
        if (rc == SQLITE_ROW && !sectionRecord(s, 0, &rec)) {
            return kErrNotOurs;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            return codeFor(rc);
        }
        sqlite3_reset(s);
        if (number == 0 && rc == SQLITE_ROW) {
            if (rec.id == own) {
                hasStaged_ = true;
                staged_ = rec;
            } else {
                leftover_ = rec.id;
            }
        } else if (number > 0) {
            if (rc != SQLITE_ROW) {
                return kErrNotOurs;
            }
            sections_.back() = rec;
        }
        if (count == 0) {
            break;
        }
    }
    stagedUnbegun_ = !hasStaged_;
    if (stagedUnbegun_) {
        hasStaged_ = true;
        staged_ = SectionRec{kUnbegun, 0, 0};
    }
    return kOk;
}

int16_t CfsFile::checkRows() {
    if (readsLazily()) {
        /* Each section's rows are checked as they are read; the file's own
         * values now, one for each file variable, of its type's width (a
         * text within its size, without a zero), laid out for their sum as
         * they are read. */
        Stmt v;
        if (v.prepare(db_, checksum::kFileValuesSql) != SQLITE_OK) {
            return kErrNotOurs;
        }
        size_t total = 0;
        int rc;
        while ((rc = sqlite3_step(v.get())) == SQLITE_ROW) {
            int64_t varNo;
            if (!intColumn(v.get(), 1, 0, static_cast<int64_t>(fileVars_.size()) - 1, &varNo) ||
                !valueFits(v.get(), 2, fileVars_[static_cast<size_t>(varNo)])) {
                return kErrNotOurs;
            }
            checksum::addRow(v.get(), &fileLayout_);
            ++total;
        }
        if (rc != SQLITE_DONE || total != fileVars_.size()) {
            return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
        }
        fileLayout_.add(-2);
        fileValuesLaid_ = true;
        return kOk;
    }
    /* Every section, the one being assembled included, has one row per
     * channel and one value per data-section variable; every value has the
     * width of its variable's type. */
    Stmt s;
    /* Every section's id, size and whether it is the one being assembled,
     * by id (their columns were checked as loadSections read them). */
    struct Expect {
        int64_t id, size;
        bool staged;
    };
    std::vector<Expect> all;
    if (s.prepare(db_, "SELECT id, size, number = 0 FROM section ORDER BY id") != SQLITE_OK) {
        return kErrNotOurs;
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        all.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                       sqlite3_column_int(s.get(), 2) != 0});
    }
    if (rc != SQLITE_DONE) {
        return codeFor(rc);
    }
    const int64_t sectionRows = static_cast<int64_t>(all.size());
    auto isSection = [&all](sqlite3_stmt *st, int i) {
        int64_t id;
        return intColumn(st, i, 1, kMaxSectionId - 1, &id) &&
               std::binary_search(all.begin(), all.end(), Expect{id, 0, false},
                                  [](const Expect &a, const Expect &b) { return a.id < b.id; });
    };
    /* The rows are checked here rather than by SQL conditions, which cost
     * a few microseconds a row. Every row must be of a section and a
     * channel; start and points 0 to 2^31 - 1, the reals any 32 bits; as
     * many rows as sections times channels, so with the key each pair has
     * its row. */
    if (s.prepare(db_, "SELECT " CFS_SECTION_CHANNEL_COLUMNS " FROM section_channel") !=
        SQLITE_OK) {
        return kErrNotOurs;
    }
    int64_t total = 0;
    const int64_t lastChannel = static_cast<int64_t>(channels_.size()) - 1;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        int64_t v;
        bool good = isSection(s.get(), 0) && intColumn(s.get(), 1, 0, lastChannel, &v) &&
                    intColumn(s.get(), 2, 0, INT32_MAX, &v) &&
                    intColumn(s.get(), 3, 0, INT32_MAX, &v);
        for (int i = 4; good && i < 8; ++i) {
            good = intColumn(s.get(), i, INT32_MIN, INT32_MAX, &v);
        }
        if (!good) {
            return kErrNotOurs;
        }
        ++total;
    }
    if (rc != SQLITE_DONE || total != sectionRows * static_cast<int64_t>(channels_.size())) {
        return kErrNotOurs;
    }
    /* Values: owner 0 (the file's) or a section, a variable of that kind,
     * a blob of its type's width (a text within its size, without a zero);
     * one for each file variable and for each section and data-section
     * variable. */
    if (s.prepare(db_, "SELECT " CFS_VAR_VALUE_COLUMNS " FROM var_value") != SQLITE_OK) {
        return kErrNotOurs;
    }
    total = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const bool fileOwned = sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER &&
                               sqlite3_column_int64(s.get(), 0) == 0;
        const std::vector<VarDescRec> &vars = fileOwned ? fileVars_ : dsVars_;
        int64_t varNo;
        if ((!fileOwned && !isSection(s.get(), 0)) ||
            !intColumn(s.get(), 1, 0, static_cast<int64_t>(vars.size()) - 1, &varNo) ||
            !valueFits(s.get(), 2, vars[static_cast<size_t>(varNo)])) {
            return kErrNotOurs;
        }
        ++total;
    }
    if (rc != SQLITE_DONE || total != static_cast<int64_t>(fileVars_.size()) +
                                          sectionRows * static_cast<int64_t>(dsVars_.size())) {
        return kErrNotOurs;
    }

    /* Chunks: section id * 4096 + index, for index 0 .. chunks - 1 of each
     * section, each of its exact length, or whole for a section being
     * assembled. Only the leaf pages are read here, not the bytes. */
    if (s.prepare(db_, "SELECT id, typeof(data), length(data) FROM chunk ORDER BY id") !=
        SQLITE_OK) {
        return kErrNotOurs;
    }
    size_t si = 0;
    int64_t index = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        while (si < all.size() && chunkCount(all[si].size) == index) {
            ++si;
            index = 0;
        }
        if (si == all.size()) {
            return kErrNotOurs;
        }
        const Expect &e = all[si];
        const unsigned char *type = sqlite3_column_text(s.get(), 1);
        int64_t want = e.staged && version_ == 1
                           ? kChunkBytes
                           : std::min(kChunkBytes, e.size - index * kChunkBytes);
        if (sqlite3_column_int64(s.get(), 0) != e.id * kChunksPerSection + index ||
            type == nullptr || std::strcmp(reinterpret_cast<const char *>(type), "blob") != 0 ||
            sqlite3_column_int64(s.get(), 2) != want) {
            return kErrNotOurs;
        }
        ++index;
    }
    if (rc != SQLITE_DONE) {
        return codeFor(rc);
    }
    for (; si < all.size(); ++si, index = 0) {
        if (chunkCount(all[si].size) != index) {
            return kErrNotOurs;
        }
    }
    return kOk;
}

int16_t CfsFile::checkPages() {
    /* The check runs in the transaction the handle holds, so it sees what
     * the handle reads: the last commit, and a writer's changes since. */
    if (quickCheck(db_, "PRAGMA quick_check")) {
        return kOk;
    }
    if (sqlite3_get_autocommit(db_)) {
        /* A page SQLite could not read ended the transaction; the handle
         * starts again from the file, unless that lost accepted work. */
        const int16_t r = storageFailure(sqlite3_errcode(db_));
        if (dead_) {
            return r;
        }
    }
    return kErrNotOurs;
}

}  // namespace tolvexan::cfslib
