/*
 * The storage side of an open file: creating and opening databases,
 * checking that a database is one of this library's files, loading its
 * state, and the transaction that holds everything since the last commit.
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
#include "library/cfs_vfs.h"

namespace tolvexan::cfslib {

namespace {

/* Internal result of loading: the database has a hot journal that a
 * read-only connection may not roll back. */
constexpr int16_t kNeedsRecovery = -100;

struct TableDef {
    const char *name;
    const char *sql;
};

/* The schema, in the order of sqlite_schema's names. The texts are
 * compared with what a database holds when it is opened. */
const TableDef kTables[] = {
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
constexpr size_t kTableCount = sizeof kTables / sizeof kTables[0];

/* Version 2 keys the section table by the section's number, so that a
 * section is found without reading the others. */
const TableDef kTablesV2[] = {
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

/* The statements cached per open file. */
const char *const kSql[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "INSERT OR REPLACE INTO chunk(id, data) VALUES(?1, ?2)",
    "DELETE FROM chunk WHERE id >= ?1 AND id < ?2",
    "UPDATE section SET number = -number WHERE number < 0",
    "UPDATE section SET size = ?2 WHERE number = 0 AND id = ?1",
    "UPDATE section SET number = ?2, flags = ?3, size = ?4 WHERE number = 0 AND id = ?1",
    "UPDATE section SET number = -1 - number WHERE number >= ?1",
    "UPDATE section SET number = 1 - number WHERE number > ?1",
    "INSERT INTO section(id, number, size, flags) VALUES(?1, 0, 0, 0)",
    "INSERT INTO section_channel(section_id, chan, start_offset, points, y_scale, y_offset, "
    "x_scale, x_offset) SELECT ?2, chan, start_offset, points, y_scale, y_offset, x_scale, "
    "x_offset FROM section_channel WHERE section_id = ?1",
    "INSERT INTO var_value(owner, var_no, value) SELECT ?2, var_no, value FROM var_value "
    "WHERE owner = ?1",
    "DELETE FROM section_channel WHERE section_id = ?1",
    "DELETE FROM var_value WHERE owner = ?1",
    "DELETE FROM section WHERE number = ?2 AND id = ?1",
    "UPDATE section SET flags = ?2 WHERE number = ?3 AND id = ?1",
    "UPDATE file SET comment = ?1 WHERE id = 1",
    "UPDATE channel SET name = ?2, y_units = ?3, x_units = ?4, data_type = ?5, data_kind = ?6, "
    "spacing = ?7, other = ?8 WHERE chan = ?1",
    "UPDATE section_channel SET start_offset = ?3, points = ?4, y_scale = ?5, y_offset = ?6, "
    "x_scale = ?7, x_offset = ?8 WHERE section_id = ?1 AND chan = ?2",
    "SELECT start_offset, points, y_scale, y_offset, x_scale, x_offset FROM section_channel "
    "WHERE section_id = ?1 AND chan = ?2",
    "UPDATE var_value SET value = ?3 WHERE owner = ?1 AND var_no = ?2",
    "SELECT value FROM var_value WHERE owner = ?1 AND var_no = ?2",
    "PRAGMA page_count",
    "INSERT INTO section_channel(section_id, chan, start_offset, points, y_scale, y_offset, "
    "x_scale, x_offset) SELECT ?1, chan, 0, 0, ?2, 0, ?2, 0 FROM channel",
    "INSERT INTO var_value(owner, var_no, value) SELECT ?1, var_no, zeroblob(CASE type "
    "WHEN 2 THEN 2 WHEN 3 THEN 2 WHEN 4 THEN 4 WHEN 5 THEN 4 WHEN 6 THEN 8 ELSE 0 END) "
    "FROM var_desc WHERE kind = 1",
    "SELECT id, size, flags FROM section WHERE number = ?1",
    /* A section's channel rows and values, in the columns and order of
     * their checksum, and one row of each written. */
    ("SELECT section_id, chan, start_offset, points, y_scale, y_offset, x_scale, x_offset "
     "FROM section_channel WHERE section_id = ?1 ORDER BY chan"),
    "INSERT INTO section_channel(section_id, chan, start_offset, points, y_scale, y_offset, "
    "x_scale, x_offset) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "SELECT owner, var_no, value FROM var_value WHERE owner = ?1 ORDER BY var_no",
    "INSERT INTO var_value(owner, var_no, value) VALUES(?1, ?2, ?3)",
};
static_assert(sizeof kSql / sizeof kSql[0] == 32, "one statement per cached query");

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
int16_t readDatabaseBytes(const std::string &path, sqlite3_int64 offset, int n,
                          unsigned char *out, sqlite3_int64 *size) {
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
    const int rc =
        vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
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

/* The page count the database header gives (bytes 28 to 31), read through
 * the connection's own file handle (see readDatabaseBytes); false when it
 * cannot be read. */
bool headerPageCount(sqlite3 *db, uint32_t *count) {
    sqlite3_file *file = nullptr;
    unsigned char b[4];
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr ||
        file->pMethods->xRead(file, b, sizeof b, 28) != SQLITE_OK) {
        return false;
    }
    *count = be32(b);
    return true;
}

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

std::string directoryOf(const std::string &path);

void syncDirectoryOf(const std::string &path) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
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

std::string stamp(const char *format) {
    time_t now = time(nullptr);
    struct tm parts;
    char text[16] = {0};
    if (localtime_r(&now, &parts) != nullptr) {
        strftime(text, sizeof text, format, &parts);
    }
    return std::string(text, strnlen(text, kStampLen));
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
        rc = s.prepare(db, "INSERT INTO file(id, time, date, comment, block_size, channels, "
                           "file_vars, ds_vars) VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    }
    if (rc == SQLITE_OK) {
        bindText(s.get(), 1, stamp("%H:%M:%S"));
        bindText(s.get(), 2, stamp("%d/%m/%y"));
        bindText(s.get(), 3, fieldText(a.comment, kCommentMax));
        sqlite3_bind_int(s.get(), 4, a.blockSize);
        sqlite3_bind_int(s.get(), 5, a.channels);
        sqlite3_bind_int(s.get(), 6, a.fileVarCount);
        sqlite3_bind_int(s.get(), 7, a.dsVarCount);
        step(s.get());
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db, "INSERT INTO channel(chan, name, y_units, x_units, data_type, "
                           "data_kind, spacing, other) VALUES(?1, ?2, ?2, ?2, 2, 0, 2, 0)");
    }
    for (int32_t c = 0; rc == SQLITE_OK && c < a.channels; ++c) {
        sqlite3_bind_int(s.get(), 1, c);
        bindText(s.get(), 2, std::string());
        step(s.get());
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db, "INSERT INTO var_desc(kind, var_no, description, type, units, size) "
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
            sqlite3_bind_zeroblob(s.get(), 3, elementSize(vars[i].type));
            step(s.get());
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "INSERT INTO section(number, id, size, flags) VALUES(0, 1, 0, 0)",
                          nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = s.prepare(db, "INSERT INTO section_channel(section_id, chan, start_offset, points, "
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
        v.description = fieldText(d.description, kNameMax);
        v.units = fieldText(d.units, kUnitsMax);
        v.type = d.varType;
        v.size = d.varSize;
        if (v.type < 2 || v.type > 7 || (v.type == 7 && v.size < 0)) {
            return kErrBadArgument;
        }
        out->push_back(std::move(v));
    }
    return kOk;
}

} // namespace

int elementSize(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return 2;
    case 4:
    case 5:
        return 4;
    case 6:
        return 8;
    default:
        return 0;
    }
}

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

sqlite3_stmt *CfsFile::stmt(Q q, int *rc) {
    if (stmts_[q] == nullptr) {
        *rc = sqlite3_prepare_v3(db_, kSql[q], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[q], nullptr);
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
    if (a.channels < 0 || a.channels > kMaxChannels) {
        return kErrBadChannel;
    }
    if (a.fileVarCount < 0 || a.fileVarCount > kMaxVars || a.dsVarCount < 0 ||
        a.dsVarCount > kMaxVars) {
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
    int tempLock = makeTemporary(path, &temp);
    if (tempLock < 0) {
        return kErrCannotOpen;
    }
    sqlite3 *old = nullptr;
    auto discardTemp = [&]() {
        if (old != nullptr) {
            sqlite3_close_v2(old); /* rolls back, releasing the old file's lock */
        }
        unlink(temp.c_str());
        unlink((temp + "-journal").c_str());
        ::close(tempLock);
    };

    sqlite3 *db;
    int rc = openDb(temp, SQLITE_OPEN_READWRITE, &db);
    if (rc == SQLITE_OK) {
        rc = buildFile(db, a, fileVars, dsVars);
        if (sqlite3_close_v2(db) != SQLITE_OK && rc == SQLITE_OK) {
            rc = SQLITE_IOERR;
        }
    }
    if (rc != SQLITE_OK) {
        discardTemp();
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
            discardTemp();
            return kErrNotOurs;
        }
        rc = openDb(path, SQLITE_OPEN_READWRITE, &old);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(old, 2000);
            rc = sqlite3_exec(old, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        const int primary = rc & 0xff;
        if (rc != SQLITE_OK && primary != SQLITE_READONLY && primary != SQLITE_CORRUPT &&
            primary != SQLITE_NOTADB) {
            discardTemp();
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
    if ((unlink(journal.c_str()) != 0 && errno != ENOENT) || rename(temp.c_str(), path.c_str()) != 0) {
        if (keptOld) {
            unlink(kept.c_str());
        }
        discardTemp();
        return kErrCannotOpen;
    }
    syncDirectoryOf(path);
    if (old != nullptr) {
        sqlite3_close_v2(old);
        old = nullptr;
    }
    /* The lock of the temporary goes before the new connection opens the
     * file: closing a descriptor drops the process's POSIX locks on it. */
    ::close(tempLock);

    std::unique_ptr<CfsFile> f;
    int16_t r = kErrCannotOpen;
    if (openDb(path, SQLITE_OPEN_READWRITE, &db) == SQLITE_OK) {
        f.reset(new CfsFile(db, Mode::kWriting));
        configure(db, true);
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
    *out = std::move(f);
    return kOk;
}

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
        f->checkAllPages_ = enableWrite == 1;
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
    /* Files from version 2 on have their identity, older ones none. */
    if (s.prepare(db_, "PRAGMA user_version") != SQLITE_OK || sqlite3_step(s.get()) != SQLITE_ROW) {
        return kErrNotOurs;
    }
    if (sqlite3_column_int64(s.get(), 0) != static_cast<int64_t>(version_) ||
        sawIdentity != (version_ >= identity::kFirstVersion) ||
        (sawIdentity && !identity::tableIsEmpty(db_))) {
        return kErrNotOurs;
    }

    /* The read lock is held now, so the file is in a committed state: its
     * size must be the page count the header gives. SQLite's page count is
     * the file's length when the header's own count is 0 or stale, and the
     * next write transaction would then rewrite the header, so that count
     * is read from the header itself as well. */
    const char *file = sqlite3_db_filename(db_, "main");
    struct stat st;
    int64_t pages = 0;
    uint32_t headerPages = 0;
    if (s.prepare(db_, "PRAGMA page_count") != SQLITE_OK || sqlite3_step(s.get()) != SQLITE_ROW ||
        !intColumn(s.get(), 0, 1, INT64_MAX / pageSize(), &pages) || file == nullptr ||
        stat(file, &st) != 0 || st.st_size != pages * pageSize() ||
        !headerPageCount(db_, &headerPages) || headerPages != pages) {
        return kErrNotOurs;
    }

    /* Opening to edit checks every page; reading checks the small tables
     * now and the sample pages as they are read. */
    if (checkAllPages_) {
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
            if (std::strcmp(t.name, "chunk") != 0 && !(lazy() && perSection) &&
                !quickCheck(db_, (std::string("PRAGMA quick_check(") + t.name + ")").c_str())) {
                return kErrNotOurs;
            }
        }
        /* The sums grow with the sections too. */
        if (sums && !lazy() && !quickCheck(db_, "PRAGMA quick_check(checksum)")) {
            return kErrNotOurs;
        }
    }

    if (s.prepare(db_, "SELECT id, time, date, comment, block_size, channels, file_vars, ds_vars "
                       "FROM file") != SQLITE_OK ||
        sqlite3_step(s.get()) != SQLITE_ROW) {
        return kErrNotOurs;
    }
    int64_t id, block, channels, fileVars, dsVars;
    if (!intColumn(s.get(), 0, 1, 1, &id) || !textColumn(s.get(), 1, kStampLen, &time_) ||
        !textColumn(s.get(), 2, kStampLen, &date_) ||
        !textColumn(s.get(), 3, kCommentMax, &comment_) ||
        !intColumn(s.get(), 4, 0, INT32_MAX, &block) ||
        !intColumn(s.get(), 5, 0, kMaxChannels, &channels) ||
        !intColumn(s.get(), 6, 0, kMaxVars, &fileVars) ||
        !intColumn(s.get(), 7, 0, kMaxVars, &dsVars) || sqlite3_step(s.get()) != SQLITE_DONE) {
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
    if (s.prepare(db_, "SELECT chan, name, y_units, x_units, data_type, data_kind, spacing, other "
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
            !textColumn(s.get(), 1, kNameMax, &c.name) ||
            !textColumn(s.get(), 2, kUnitsMax, &c.yUnits) ||
            !textColumn(s.get(), 3, kUnitsMax, &c.xUnits) || !intColumn(s.get(), 4, 2, 6, &type) ||
            !intColumn(s.get(), 5, INT8_MIN, INT8_MAX, &kind) ||
            !intColumn(s.get(), 6, elementSize(static_cast<int32_t>(type)), INT16_MAX, &spacing) ||
            !intColumn(s.get(), 7, INT16_MIN, INT16_MAX, &other)) {
            return kErrNotOurs;
        }
        c.dataType = static_cast<int32_t>(type);
        c.dataKind = static_cast<int32_t>(kind);
        c.spacing = static_cast<int32_t>(spacing);
        c.other = static_cast<int32_t>(other);
        ++n;
    }
    if (rc != SQLITE_DONE || n != channels_.size()) {
        return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
    }

    if (s.prepare(db_, "SELECT kind, var_no, description, type, units, size FROM var_desc "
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
            !intColumn(s.get(), 1, static_cast<int64_t>(index), static_cast<int64_t>(index), &varNo) ||
            !textColumn(s.get(), 2, kNameMax, &v.description) ||
            !intColumn(s.get(), 3, 2, 7, &type) || !textColumn(s.get(), 4, kUnitsMax, &v.units) ||
            !intColumn(s.get(), 5, type == 7 ? 0 : INT16_MIN, INT16_MAX, &size)) {
            return kErrNotOurs;
        }
        v.type = static_cast<int32_t>(type);
        v.size = static_cast<int32_t>(size);
        ++seen;
    }
    if (rc != SQLITE_DONE || seen != fileVars_.size() + dsVars_.size()) {
        return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
    }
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
    if (lazy()) {
        /* Only the count; each section's row is read at its first use. */
        int64_t count = 0;
        if (s.prepare(db_, "SELECT max(number) FROM section") != SQLITE_OK ||
            sqlite3_step(s.get()) != SQLITE_ROW ||
            (sqlite3_column_type(s.get(), 0) != SQLITE_NULL &&
             !intColumn(s.get(), 0, 0, kMaxSections, &count))) {
            return kErrNotOurs;
        }
        sections_.assign(static_cast<size_t>(count), SectionRec());
        return kOk;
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
            !intColumn(s.get(), 1, 0, kMaxSections, &number) ||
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

int16_t CfsFile::checkRows() {
    if (lazy()) {
        /* Each section's rows are checked as they are read; the file's own
         * values now. */
        Stmt v;
        int64_t total, bad;
        if (v.prepare(db_,
                      "SELECT count(*), coalesce(sum(typeof(v.value) <> 'blob' "
                      "OR NOT EXISTS (SELECT 1 FROM var_desc d WHERE d.kind = 0 "
                      "AND d.var_no = v.var_no AND CASE d.type WHEN 2 THEN length(v.value) = 2 "
                      "WHEN 3 THEN length(v.value) = 2 WHEN 4 THEN length(v.value) = 4 "
                      "WHEN 5 THEN length(v.value) = 4 WHEN 6 THEN length(v.value) = 8 "
                      "ELSE length(v.value) <= d.size AND instr(v.value, x'00') = 0 END)), 0) "
                      "FROM var_value v WHERE v.owner = 0") != SQLITE_OK ||
            sqlite3_step(v.get()) != SQLITE_ROW || !intColumn(v.get(), 0, 0, INT64_MAX, &total) ||
            !intColumn(v.get(), 1, 0, 0, &bad) || total != static_cast<int64_t>(fileVars_.size())) {
            return kErrNotOurs;
        }
        return kOk;
    }
    /* Every section, the one being assembled included, has one row per
     * channel and one value per data-section variable; every value has the
     * width of its variable's type. */
    Stmt s;
    int64_t sectionRows = 0;
    if (s.prepare(db_, "SELECT count(*) FROM section") != SQLITE_OK ||
        sqlite3_step(s.get()) != SQLITE_ROW ||
        !intColumn(s.get(), 0, 0, INT64_MAX, &sectionRows)) {
        return kErrNotOurs;
    }
    int64_t total, bad;
    if (s.prepare(db_,
                  "SELECT count(*), coalesce(sum(section_id NOT IN (SELECT id FROM section) "
                  "OR chan < 0 OR chan >= ?1 "
                  "OR typeof(start_offset) <> 'integer' OR start_offset < 0 "
                  "OR start_offset > 2147483647 "
                  "OR typeof(points) <> 'integer' OR points < 0 OR points > 2147483647 "
                  "OR typeof(y_scale) <> 'integer' OR y_scale NOT BETWEEN -2147483648 AND 2147483647 "
                  "OR typeof(y_offset) <> 'integer' OR y_offset NOT BETWEEN -2147483648 AND 2147483647 "
                  "OR typeof(x_scale) <> 'integer' OR x_scale NOT BETWEEN -2147483648 AND 2147483647 "
                  "OR typeof(x_offset) <> 'integer' OR x_offset NOT BETWEEN -2147483648 AND 2147483647"
                  "), 0) FROM section_channel") != SQLITE_OK) {
        return kErrNotOurs;
    }
    sqlite3_bind_int64(s.get(), 1, static_cast<int64_t>(channels_.size()));
    if (sqlite3_step(s.get()) != SQLITE_ROW || !intColumn(s.get(), 0, 0, INT64_MAX, &total) ||
        !intColumn(s.get(), 1, 0, 0, &bad) ||
        total != sectionRows * static_cast<int64_t>(channels_.size())) {
        return kErrNotOurs;
    }
    if (s.prepare(db_,
                  "SELECT count(*), coalesce(sum(typeof(v.value) <> 'blob' "
                  "OR (v.owner <> 0 AND v.owner NOT IN (SELECT id FROM section)) "
                  "OR NOT EXISTS (SELECT 1 FROM var_desc d WHERE d.kind = (v.owner <> 0) "
                  "AND d.var_no = v.var_no AND CASE d.type WHEN 2 THEN length(v.value) = 2 "
                  "WHEN 3 THEN length(v.value) = 2 WHEN 4 THEN length(v.value) = 4 "
                  "WHEN 5 THEN length(v.value) = 4 WHEN 6 THEN length(v.value) = 8 "
                  "ELSE length(v.value) <= d.size AND instr(v.value, x'00') = 0 END)), 0) "
                  "FROM var_value v") != SQLITE_OK ||
        sqlite3_step(s.get()) != SQLITE_ROW || !intColumn(s.get(), 0, 0, INT64_MAX, &total) ||
        !intColumn(s.get(), 1, 0, 0, &bad) ||
        total != static_cast<int64_t>(fileVars_.size()) +
                     sectionRows * static_cast<int64_t>(dsVars_.size())) {
        return kErrNotOurs;
    }

    /* Chunks: section id * 4096 + index, for index 0 .. chunks - 1 of each
     * section, each of its exact length, or whole for a section being
     * assembled. Only the leaf pages are read here, not the bytes. */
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
        int64_t want = e.staged && version_ == 1 ? kChunkBytes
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

int16_t CfsFile::storageFailure(int rc) {
    /* The transaction may be half done or already gone; the file goes back
     * to its last committed state. When that drops changes accepted since
     * the last commit, the handle fails for good: no later commit or close
     * may report them saved. Otherwise the state in memory follows the file
     * and the handle goes on. */
    int16_t code = codeFor(rc);
    dropBlob();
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

int16_t CfsFile::finishClose() {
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
         * it when it begins its own. */
        deleteSectionRows(staged_.id, 0, false);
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
    if (releaseConnection() != SQLITE_OK && r == kOk) {
        r = kErrStorage;
    }
    return r;
}

} // namespace tolvexan::cfslib
