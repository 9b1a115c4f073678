/*
 * The file layer of the library's connections (cfs_vfs.cpp): SQLite's
 * default one, with the database file's page reads and writes gathered.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_VFS_H
#define TOLVEXAN_LIBRARY_CFS_VFS_H

struct sqlite3;

namespace tolvexan::cfslib {

/* The name to open connections with (registered at the first call), or
 * null, which opens them on SQLite's default layer, when it cannot be
 * registered. */
const char *gatheringVfs();

/* Writes the database file of db page by page from now on, as SQLite hands
 * the pages over, instead of gathering them. The kernel may keep the pages
 * of one large write as one unit of its cache and write that unit whole
 * when any of its pages changes, so pages that later commits change in
 * place (those of a new file) are written one at a time. */
int writeEachPage(sqlite3 *db);

/* The deletion of the file at name (a journal, by its full name) leaves the
 * directory unsynced while this is set; null clears it. */
void deferDeletionSync(const char *name);

}  // namespace tolvexan::cfslib

#endif
