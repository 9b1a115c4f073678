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

// "Windows error N: <the system's text for N>", or only the number where the
// system has no text, on one line. The text's inserts are not filled in,
// except "%1", which the loader's texts use for the module: it names the
// library.
void describeWindowsError(DWORD code, char *reason, std::size_t size) {
    if (size == 0) return;
    std::size_t used = 0;
    reason[0] = '\0';
    const auto append = [&](const char *piece, std::size_t n) {
        if (n > size - 1 - used) n = size - 1 - used;
        std::memcpy(reason + used, piece, n);
        used += n;
        reason[used] = '\0';
    };
    char number[40];
    std::snprintf(number, sizeof number, "Windows error %lu", static_cast<unsigned long>(code));
    append(number, std::strlen(number));

    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    if (length >= sizeof text) length = 0;
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        --length;
    if (length == 0) return;
    append(": ", 2);
    for (DWORD i = 0; i < length; ++i) {
        const bool insert1 = text[i] == '%' && i + 1 < length && text[i + 1] == '1' &&
                             (i + 2 == length || text[i + 2] < '0' || text[i + 2] > '9');
        if (insert1) {
            append(cfsLibraryName(), std::strlen(cfsLibraryName()));
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            if (used > 0 && reason[used - 1] != ' ') append(" ", 1);
        } else {
            append(&text[i], 1);
        }
    }
}

bool loadLibrary(char *reason, std::size_t size) {
    if (g_library) return true;
    g_library = LoadLibraryA(cfsLibraryName());
    if (!g_library) {
        describeWindowsError(GetLastError(), reason, size);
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
