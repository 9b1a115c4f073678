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

// The library beside the binary that holds this code. The run path
// ($ORIGIN) normally finds it, but a dlopen interposed by a sanitizer runtime
// searches on behalf of the runtime instead, so the directory is also tried
// by name.
void *openBesideThisBinary() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&openBesideThisBinary), &info) || !info.dli_fname)
        return nullptr;
    const char *slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return nullptr;
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%.*s/%s",
                                static_cast<int>(slash - info.dli_fname), info.dli_fname,
                                cfsLibraryName());
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

bool loadLibrary(char *reason, std::size_t size) {
    if (g_export) return true;
    if (!g_library) {
        // The normal search first, so that LD_LIBRARY_PATH can put another
        // library in place of the one beside the module.
        g_library = dlopen(cfsLibraryName(), RTLD_NOW | RTLD_LOCAL);
        if (!g_library) {
            const char *why = dlerror();
            std::snprintf(reason, size, "%s", why ? why : "not found");
            g_library = openBesideThisBinary();
        }
    }
    if (!g_library) return false;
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
