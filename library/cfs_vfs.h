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

}  // namespace tolvexan::cfslib

#endif
