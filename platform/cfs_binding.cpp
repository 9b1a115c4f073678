#include "platform/cfs_binding.h"

#include <cstdio>
#include <cstring>

#include "platform/cfs_abi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tolvexan::platform {

namespace {

#ifdef _WIN32
HMODULE g_library = nullptr;

bool loadLibrary(char *reason, std::size_t size) {
    if (g_library) return true;
    g_library = LoadLibraryA(cfsLibraryName());
    if (!g_library) {
        std::snprintf(reason, size, "Windows error %lu", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    return true;
}

void *lookUp(int ordinal) {
    FARPROC proc = GetProcAddress(g_library, MAKEINTRESOURCEA(ordinal));
    void *address = nullptr;
    static_assert(sizeof(proc) == sizeof(address), "code and data addresses differ in size");
    std::memcpy(&address, &proc, sizeof(address));
    return address;
}
#else
void *g_library = nullptr;
CfsExportFn g_export = nullptr;

bool loadLibrary(char *reason, std::size_t size) {
    if (g_export) return true;
    if (!g_library) g_library = dlopen(cfsLibraryName(), RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        const char *why = dlerror();
        std::snprintf(reason, size, "%s", why ? why : "not found");
        return false;
    }
    void *symbol = dlsym(g_library, CFS_EXPORT_SYMBOL);
    if (!symbol) {
        std::snprintf(reason, size, "it has no %s function", CFS_EXPORT_SYMBOL);
        return false;
    }
    std::memcpy(&g_export, &symbol, sizeof(g_export));
    return true;
}

void *lookUp(int ordinal) { return g_export(ordinal); }
#endif

}  // namespace

const char *cfsLibraryName() {
#if defined(_WIN32)
    return "CFS32.dll";
#elif defined(__APPLE__)
    return "libcfs32.dylib";
#else
    return "libcfs32.so";
#endif
}

void *bindOrdinal(int ordinal, char *error, std::size_t errorSize) {
    if (errorSize > 0) error[0] = '\0';
    char reason[512] = "";
    if (!loadLibrary(reason, sizeof reason)) {
        std::snprintf(error, errorSize, "cannot load the CFS library %s for ordinal %d: %s",
                      cfsLibraryName(), ordinal, reason);
        return nullptr;
    }
    void *address = lookUp(ordinal);
    if (!address)
        std::snprintf(error, errorSize, "the CFS library %s does not export ordinal %d",
                      cfsLibraryName(), ordinal);
    return address;
}

}  // namespace tolvexan::platform
