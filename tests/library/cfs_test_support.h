/*
 * Test support: the library loaded by dlopen and bound through
 * cfs32_export, as the module binds it, plus temporary directories and
 * small file builders.
 */
#ifndef TOLVEXAN_TESTS_LIBRARY_CFS_TEST_SUPPORT_H
#define TOLVEXAN_TESTS_LIBRARY_CFS_TEST_SUPPORT_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cfs_abi.h"
#include "tests/library/cfs_ops_table.h"

namespace cfstest {

/* The 26 operations, bound by ordinal. */
struct Cfs : cfsops::Table {
    CfsExportFn lookup;
};

inline const Cfs &cfs() {
    static const Cfs bound = [] {
        void *lib = dlopen(CFS32_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", CFS32_LIBRARY, dlerror());
            std::abort();
        }
        auto lookup = reinterpret_cast<CfsExportFn>(dlsym(lib, CFS_EXPORT_SYMBOL));
        if (lookup == nullptr) {
            std::fprintf(stderr, "%s lacks %s\n", CFS32_LIBRARY, CFS_EXPORT_SYMBOL);
            std::abort();
        }
        Cfs c;
        if (const int missing = cfsops::bindTable(c, lookup); missing != 0) {
            std::fprintf(stderr, "ordinal %d missing\n", missing);
            std::abort();
        }
        c.lookup = lookup;
        return c;
    }();
    return bound;
}

/* What operation 25 reports; reading it clears it. */
struct Reported {
    int16_t result, handle, operation, error;
};
inline Reported takeError() {
    Reported r{};
    r.result = cfs().fileError(&r.handle, &r.operation, &r.error);
    return r;
}
inline void clearError() { takeError(); }

/* The error of the most recent refusal must be (handle, ordinal, code). */
#define EXPECT_RECORDED(h, ord, code)                      \
    do {                                                   \
        ::cfstest::Reported rep_ = ::cfstest::takeError(); \
        EXPECT_EQ(rep_.result, 1);                         \
        EXPECT_EQ(rep_.handle, (h));                       \
        EXPECT_EQ(rep_.operation, (ord));                  \
        EXPECT_EQ(rep_.error, (code));                     \
    } while (0)

/* Opens a file to edit and makes one change (the comment), then closes:
 * the refusal of a damaged file, which opening answers, or for a file of
 * version 2 (checked as a whole at its first change) that change. Returns
 * the refusal's code, checked against what operation 25 recorded, or 0
 * when neither refused (and the change was made). */
inline int16_t editRefusal(const std::string &path) {
    clearError();
    const int16_t h = cfs().open(path.c_str(), 1, 0);
    if (h < 0) {
        EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, h);
        return h;
    }
    const int16_t r = cfs().setComment(h, "edited");
    if (r < 0) {
        EXPECT_RECORDED(h, CFS_ORD_SET_COMMENT, r);
    }
    EXPECT_EQ(cfs().close(h), 0);
    return r;
}

inline CfsVarDesc varDesc(const char *description, uint8_t type, const char *units, int16_t size) {
    CfsVarDesc d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.description, description, sizeof d.description);
    d.varType = type;
    std::strncpy(d.units, units, sizeof d.units);
    d.varSize = size;
    return d;
}

/* A directory of its own for each test, removed afterwards. */
class TempDir {
public:
    TempDir() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && *base ? base : "/tmp") + "/cfslib-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) {
            std::abort();
        }
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }
    /* Names in the directory, for checking that nothing was left behind. */
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/* Deterministic bytes for section contents. */
inline std::vector<unsigned char> pattern(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<unsigned char>(x >> 16);
    }
    return v;
}

/* Bytes whose runs for different seeds share no piece, so that a removed
 * run can be looked for in a file (runs of pattern() overlap: its bytes
 * repeat every 2^24). */
inline std::vector<unsigned char> distinctBytes(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    uint64_t x = (uint64_t{seed} << 40) * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < n; ++i) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        v[i] = static_cast<unsigned char>(z ^ (z >> 31));
    }
    return v;
}

/* The offset of the first piece of 48 bytes, taken every 16 KiB across
 * bytes, that the file's bytes contain; -1 when none is there. */
inline long firstPieceIn(const std::string &file, const std::vector<unsigned char> &bytes) {
    for (size_t at = 0; at + 48 <= bytes.size(); at += 16384) {
        const std::string piece(bytes.begin() + static_cast<long>(at),
                                bytes.begin() + static_cast<long>(at + 48));
        if (file.find(piece) != std::string::npos) {
            return static_cast<long>(at);
        }
    }
    return -1;
}

/* Writes bytes into a section in pieces of at most 65528 bytes, as the
 * module does. */
inline int16_t writeAll(int16_t h, int32_t section, int32_t offset,
                        const std::vector<unsigned char> &bytes) {
    int16_t last = 0;
    for (size_t done = 0; done < bytes.size();) {
        size_t n = std::min<size_t>(65528, bytes.size() - done);
        last = cfs().writeData(h, section, offset + static_cast<int32_t>(done),
                               static_cast<int32_t>(n), bytes.data() + done);
        if (last != 0) {
            return last;
        }
        done += n;
    }
    return last;
}

inline std::vector<unsigned char> readAll(int16_t h, int32_t section) {
    int32_t size = cfs().dsSize(h, section);
    std::vector<unsigned char> v(size > 0 ? static_cast<size_t>(size) : 0);
    for (size_t done = 0; done < v.size();) {
        size_t n = std::min<size_t>(65534, v.size() - done);
        if (cfs().readData(h, section, static_cast<int32_t>(done), static_cast<int32_t>(n),
                           v.data() + done) != 0) {
            return {};
        }
        done += n;
    }
    return v;
}

/* A file with `channels` channels, one int32 file variable beside the
 * stamp-like file variable 0, and one int16 data-section variable. */
inline int16_t createBasic(const std::string &path, int32_t channels = 2) {
    CfsVarDesc fileVars[2] = {varDesc("Stamp", 2, "u", 0), varDesc("Count", 4, "n", 0)};
    CfsVarDesc dsVars[1] = {varDesc("Sweep", 2, "", 0)};
    return cfs().create(path.c_str(), "basic", 1, channels, fileVars, dsVars, 2, 1);
}

/* Closes a handle at the end of a scope unless released first. */
class Closer {
public:
    explicit Closer(int16_t h) : h_(h) {}
    Closer(const Closer &) = delete;
    Closer &operator=(const Closer &) = delete;
    ~Closer() {
        if (h_ >= 0) {
            cfs().close(h_);
        }
    }
    int16_t close() {
        int16_t r = cfs().close(h_);
        h_ = -1;
        return r;
    }

private:
    int16_t h_;
};

}  // namespace cfstest

#endif
