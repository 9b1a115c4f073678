/*
 * The file layer of the library's connections (cfs_vfs.cpp): SQLite's
 * default one, with the database file's page reads and writes gathered.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_VFS_H
#define TOLVEXAN_LIBRARY_CFS_VFS_H

namespace tolvexan::cfslib {

/* The name to open connections with (registered at the first call), or
 * null, which opens them on SQLite's default layer, when it cannot be
 * registered. */
const char *gatheringVfs();

/* The deletion of the file at name (a journal, by its full name) leaves the
 * directory unsynced while this is set; null clears it. */
void deferDeletionSync(const char *name);

}  // namespace tolvexan::cfslib

#endif
