/*
 * Which file is which: the identity a file of format version 2 carries on
 * its first page, whether a hot journal belongs to the file under its name,
 * and whether a name still leads to the file a handle has open.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_IDENTITY_H
#define TOLVEXAN_LIBRARY_CFS_IDENTITY_H

#include <sqlite3.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvexan::cfslib::identity {

/* The format version from which a file has its identity. */
constexpr int32_t kFirstVersion = 2;

/* The table whose text in the schema holds the identity. */
constexpr const char *kTable = "identity";

/* The schema text of table identity for a new file, with a token of 16
 * random bytes; empty when no random bytes can be had. */
std::string newTableSql();

/* Whether sql is a text newTableSql could have made. */
bool isTableSql(const std::string &sql);

/* Whether the table holds no rows, as it must. */
bool tableIsEmpty(sqlite3 *db);

/* What a hot journal holds, as far as telling its file goes. */
struct JournalFacts {
    uint32_t originalPages = 0;             /* the file's page count when it began */
    bool anyRecord = false;                 /* SQLite would play at least one page */
    bool firstIsPageOne = false;            /* its first record is page 1 */
    const unsigned char *pageOne = nullptr; /* that page as it was, when the journal has it */
};

/* kOk when a journal may be played into the file whose first page (of
 * pageSize bytes) is filePage; kErrNotOurs when it belongs to another file. */
int16_t journalMatches(const JournalFacts &journal, const unsigned char *filePage, size_t pageSize);

/* Whether the name leads to the file of that device and inode. */
bool nameLeadsTo(const char *path, dev_t device, ino_t inode);

/* The change counter (header bytes 24 to 27) that the database's file holds
 * now, read through the connection's own file handle; false when it cannot
 * be read. */
bool diskChangeCounter(sqlite3 *db, uint32_t *counter);

}  // namespace tolvexan::cfslib::identity

#endif
