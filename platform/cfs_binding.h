// Finds the CFS library and the address of each operation by export ordinal.
//
// CFS32.dll through LoadLibraryA/GetProcAddress on Windows; libcfs32.so
// (libcfs32.dylib on macOS) through dlopen and its cfs32_export function
// elsewhere. This file knows nothing of the MEX host: failures come back as
// text, and the caller decides how to raise them.
#ifndef TOLVEXAN_PLATFORM_CFS_BINDING_H
#define TOLVEXAN_PLATFORM_CFS_BINDING_H

#include <cstddef>

namespace tolvexan::platform {

// File name under which the library is looked for.
const char *cfsLibraryName();

// Address of the operation with this ordinal, or null with a message in
// `error` (always zero-terminated) naming the library and the ordinal.
// The library is loaded on the first call and stays loaded; a failed load
// is tried again on the next call.
void *bindOrdinal(int ordinal, char *error, std::size_t errorSize);

}  // namespace tolvexan::platform

#endif
