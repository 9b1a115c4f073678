// cfs_native('syncDirectory', file)
//
// Makes the entry of `file` in its folder durable: after a rename into
// place, the folder's own record of the name is only on disk once the
// folder is synced (fsync of the folder). A file system that cannot sync
// a folder (EINVAL) has nothing more to make durable. Windows has no such
// step: there it does nothing. A failure is tolvexan:write naming the file.
#include <cerrno>
#include <cstring>
#include <string>

#include "native/native.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tolvexan::native {

void syncDirectory(const Args &in, int, mxArray *[]) {
#ifndef _WIN32
    const std::string &file = in.file();
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("tolvexan:write", cannot("write", file,
                                      "its folder could not be opened to be synced (" +
                                          std::string(std::strerror(errno)) + ")"));
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    const int why = errno;
    ::close(fd);
    if (r != 0 && why != EINVAL)
        fail("tolvexan:write",
             cannot("write", file,
                    "its folder could not be synced (" + std::string(std::strerror(why)) + ")"));
#else
    (void)in;
#endif
}

}  // namespace tolvexan::native
