/*
 * What the storage side of an open file shares between its parts: the
 * file-system work (cfs_file_system.cpp), the schema and the building of
 * new files (cfs_schema.cpp), loading and validation (cfs_load.cpp) and the
 * connection and its transaction (cfs_transaction.cpp).
 */
#ifndef TOLVEXAN_LIBRARY_CFS_STORE_H
#define TOLVEXAN_LIBRARY_CFS_STORE_H

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

/* The columns of a section's description rows, in the order in which they
 * are read, copied and summed; every statement that reads or copies them
 * names them through these. */
#define CFS_SECTION_CHANNEL_COLUMNS \
    "section_id, chan, start_offset, points, y_scale, y_offset, x_scale, x_offset"
#define CFS_VAR_VALUE_COLUMNS "owner, var_no, value"
/* The start of every statement that stores checksums; the rows follow. */
#define CFS_CHECKSUM_PUT "INSERT OR REPLACE INTO checksum(owner, part, sum) VALUES"

namespace tolvexan::cfslib {
struct VarDescRec;
}

namespace tolvexan::cfslib::store {

/* Internal result of loading: the database has a hot journal that a
 * read-only connection may not roll back. */
constexpr int16_t kNeedsRecovery = -100;

struct TableDef {
    const char *name;
    const char *sql;
};

/* The schema of each format version, in the order of sqlite_schema's
 * names (cfs_schema.cpp). */
constexpr size_t kTableCount = 7;
extern const TableDef kTables[kTableCount];
extern const TableDef kTablesV2[kTableCount];
const TableDef *tablesOf(uint32_t version);

/* File-system work (cfs_file_system.cpp). */
std::string sqlitePath(const char *name);
uint32_t be32(const unsigned char *p);
int16_t readDatabaseBytes(const std::string &path, sqlite3_int64 offset, int n, unsigned char *out,
                          sqlite3_int64 *size);
int16_t journalBelongs(const std::string &path, int pageSize);
int16_t rollBackJournal(const std::string &path);
/* Syncs the directory that holds path; false when it cannot be opened or
 * the sync fails. */
bool syncDirectoryOf(const std::string &path);
std::string directoryOf(const std::string &path);
int makeTemporary(const std::string &path, std::string *temp);
bool linkTemporary(const std::string &path, std::string *temp);
void removeDeadTemporaries(const std::string &path);

/* Loading (cfs_load.cpp). */
int16_t checkHeader(const std::string &path, uint32_t *version);
bool textColumn(sqlite3_stmt *s, int i, size_t max, std::string *out);
bool quickCheck(sqlite3 *db, const char *sql);
/* Whether column i of a statement's row, a variable's value, fits its
 * description d: a blob of the element size of its type, or for a text
 * within its size and without a zero (the sizes from platform/cfs_abi.h). */
bool valueFits(sqlite3_stmt *s, int i, const VarDescRec &d);

/* The connection (cfs_transaction.cpp). */
void configure(sqlite3 *db, bool writable);
int openDb(const std::string &path, int flags, sqlite3 **db);

}  // namespace tolvexan::cfslib::store

#endif
