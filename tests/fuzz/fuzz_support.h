/*
 * Shared pieces of the library's fuzz harnesses: the operations bound
 * through cfs32_export, a reader that turns fuzz input into arguments
 * (and the writer that makes seeds in the same encoding), out areas with
 * guard bytes behind them, and a directory of the process's own.
 *
 * Every check that fails prints what it saw and aborts, which libFuzzer
 * reports as a crash with the input that caused it.
 */
#ifndef TOLVEXAN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define TOLVEXAN_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cfs_abi.h"
#include "tests/library/cfs_ops_table.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define CFSFUZZ_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define CFSFUZZ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#endif
#endif
#ifndef CFSFUZZ_POISON
#define CFSFUZZ_POISON(p, n) ((void)(p), (void)(n))
#define CFSFUZZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

extern "C" void *cfs32_export(int ordinal);

namespace cfsfuzz {

[[noreturn]] __attribute__((format(printf, 4, 5))) inline void
failed(const char *file, int line, const char *cond, const char *fmt, ...) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n  ", file, line, cond);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "\n");
    std::abort();
}

#define FUZZ_CHECK(cond, ...)                                          \
    do {                                                               \
        if (!(cond)) {                                                 \
            ::cfsfuzz::failed(__FILE__, __LINE__, #cond, __VA_ARGS__); \
        }                                                              \
    } while (0)

/* The 26 operations, bound by ordinal as the module binds them. */
using Ops = cfsops::Table;

inline bool exported(int ordinal) {
    return (ordinal >= CFS_ORD_MIN && ordinal <= CFS_ORD_MAX && ordinal != 7) ||
           cfsIsOptionalOrdinal(ordinal);
}

inline const Ops &ops() {
    static const Ops bound = [] {
        Ops o;
        const int missing = cfsops::bindTable(o, [](int ordinal) { return cfs32_export(ordinal); });
        FUZZ_CHECK(missing == 0, "ordinal %d is not exported", missing);
        return o;
    }();
    return bound;
}

/* What operation 25 reports; asking clears it. */
struct Record {
    int16_t result = 0, handle = 0, operation = 0, error = 0;
};
inline Record takeRecord() {
    Record r;
    r.result = ops().fileError(&r.handle, &r.operation, &r.error);
    return r;
}

inline bool isErrorCode(int32_t r) { return r >= -11 && r <= -1; }

/* ---- Input ------------------------------------------------------------ */

/* Boundary values that number() gives for the selector bytes 0xC0..0xDF. */
constexpr int32_t kSpecialNumbers[32] = {INT32_MIN,
                                         INT32_MAX,
                                         INT32_MAX - 1,
                                         -32768,
                                         -32769,
                                         32767,
                                         32768,
                                         65535,
                                         65536,
                                         -129,
                                         -128,
                                         255,
                                         256,
                                         1023,
                                         1024,
                                         1025,
                                         (1 << 20) - 1,
                                         1 << 20,
                                         (1 << 20) + 1,
                                         (2 << 20) - 1,
                                         2 << 20,
                                         (2 << 20) + 1,
                                         4096,
                                         65534,
                                         65528,
                                         0x40000000,
                                         0x7FFF0000,
                                         -1000000,
                                         INT32_MAX - 65535,
                                         1 << 24,
                                         -2,
                                         131072};

/* Reads the fuzz input from the front; past its end every byte is 0. */
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t u16() {
        uint16_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    uint32_t u24() {
        uint32_t lo = u16();
        return lo | (uint32_t{byte()} << 16);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (uint32_t{u16()} << 16);
    }
    void bytes(void *dst, size_t n) {
        unsigned char *d = static_cast<unsigned char *>(dst);
        for (size_t i = 0; i < n; ++i) {
            d[i] = byte();
        }
    }
    /* A 32-bit argument: one selector byte, sometimes followed by more.
     *   00..BF  the value selector - 32 (-32 .. 159)
     *   C0..DF  a boundary value of kSpecialNumbers
     *   E0..EF  (selector & 15) << 16 | u16: 0 .. 2^20 - 1
     *   F0..F7  (selector & 7) << 24 | u24: 0 .. 2^27 - 1
     *   F8..FF  any 32-bit value (u32) */
    int32_t number() {
        const uint8_t b = byte();
        if (b < 0xC0) {
            return int32_t{b} - 32;
        }
        if (b < 0xE0) {
            return kSpecialNumbers[b - 0xC0];
        }
        if (b < 0xF0) {
            return static_cast<int32_t>((uint32_t{b & 15u} << 16) | u16());
        }
        if (b < 0xF8) {
            return static_cast<int32_t>((uint32_t{b & 7u} << 24) | u24());
        }
        return static_cast<int32_t>(u32());
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

/* Writes input in the encoding Reader reads, for seeds. */
class Writer {
public:
    Writer &byte(uint8_t b) {
        v_.push_back(b);
        return *this;
    }
    Writer &u16(uint16_t x) {
        return byte(static_cast<uint8_t>(x)).byte(static_cast<uint8_t>(x >> 8));
    }
    Writer &u32(uint32_t x) {
        return u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(x >> 16));
    }
    Writer &bytes(const void *p, size_t n) {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        v_.insert(v_.end(), b, b + n);
        return *this;
    }
    Writer &number(int32_t x) {
        if (x >= -32 && x <= 159) {
            return byte(static_cast<uint8_t>(x + 32));
        }
        if (x >= 0 && x < (1 << 20)) {
            return byte(static_cast<uint8_t>(0xE0 | (x >> 16))).u16(static_cast<uint16_t>(x));
        }
        return byte(0xF8).u32(static_cast<uint32_t>(x));
    }
    /* A zero-terminated text of raw bytes, as readText reads it. */
    Writer &text(const char *t) {
        const size_t n = std::strlen(t);
        return byte(3).byte(static_cast<uint8_t>(n)).bytes(t, n);
    }
    const std::vector<uint8_t> &data() const { return v_; }

private:
    std::vector<uint8_t> v_;
};

/* ---- Out areas -------------------------------------------------------- */

constexpr size_t kGuardBytes = 32;
constexpr uint8_t kFill = 0xA5;
constexpr uint8_t kGuard = 0xCD;

/* An area of exactly n bytes that the library may write, filled with kFill,
 * followed by guard bytes that it must not touch. Under AddressSanitizer the
 * guard is poisoned, so an overrun is reported where it happens. */
class OutArea {
public:
    explicit OutArea(size_t n, const char *what) : n_(n), what_(what) {
        p_ = static_cast<unsigned char *>(std::malloc(n + kGuardBytes));
        FUZZ_CHECK(p_ != nullptr, "no memory for %zu bytes", n);
        std::memset(p_, kFill, n);
        std::memset(p_ + n, kGuard, kGuardBytes);
        CFSFUZZ_POISON(p_ + n, kGuardBytes);
    }
    OutArea(const OutArea &) = delete;
    OutArea &operator=(const OutArea &) = delete;
    ~OutArea() {
        checkGuard();
        std::free(p_);
    }
    void checkGuard() const {
        CFSFUZZ_UNPOISON(p_ + n_, kGuardBytes);
        for (size_t i = 0; i < kGuardBytes; ++i) {
            FUZZ_CHECK(p_[n_ + i] == kGuard, "%s: guard byte %zu after the %zu-byte area written",
                       what_, i, n_);
        }
        CFSFUZZ_POISON(p_ + n_, kGuardBytes);
    }
    /* True when bytes from .. n - 1 still hold the fill. */
    bool untouchedFrom(size_t from) const {
        for (size_t i = from; i < n_; ++i) {
            if (p_[i] != kFill) {
                return false;
            }
        }
        return true;
    }
    unsigned char *get() { return p_; }
    const unsigned char *get() const { return p_; }
    size_t size() const { return n_; }
    template <typename T>
    T *as() {
        return reinterpret_cast<T *>(p_);
    }

private:
    unsigned char *p_;
    size_t n_;
    const char *what_;
};

/* For areas too large to fill: 2 GiB of address space reserved once, with
 * an inaccessible page right behind it. An area of n bytes is placed to end
 * at that page, so a write past its end faults. Untouched pages read as
 * zero and cost nothing; release() gives written pages back. */
class BigArea {
public:
    static constexpr size_t kReserve = (size_t{1} << 31) + 65536;
    static BigArea &instance() {
        static BigArea a;
        return a;
    }
    unsigned char *tail(size_t n) {
        FUZZ_CHECK(n <= kReserve, "area of %zu bytes is too large", n);
        return base_ + kReserve - n;
    }
    /* Zero (and unmap) the first `written` bytes from p again. */
    void release(unsigned char *p, size_t written) {
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
        uintptr_t to = std::min(reinterpret_cast<uintptr_t>(p) + written,
                                reinterpret_cast<uintptr_t>(base_) + kReserve);
        to = (to + page - 1) & ~(page - 1);
        if (to > from) {
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
        }
    }

private:
    BigArea() {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, kReserve + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        FUZZ_CHECK(p != MAP_FAILED, "cannot reserve %zu bytes", kReserve);
        base_ = static_cast<unsigned char *>(p);
        FUZZ_CHECK(mprotect(base_ + kReserve, page, PROT_NONE) == 0, "mprotect failed");
    }
    unsigned char *base_ = nullptr;
};

/* A text handed to the library in an allocation of exactly its bytes, so
 * that reading past it is caught: either zero-terminated, or without a zero
 * when it is at least as long as the field the library cuts it to. */
/* What the library keeps of a text of `size` bytes at p: up to the first
 * zero, at most max bytes; a text that fills the max bytes loses a UTF-8
 * character left incomplete at its end (a lead byte of 0xC2 to 0xF4 with
 * fewer continuation bytes after it than its width). */
inline std::string keptText(const char *p, size_t size, size_t max) {
    size_t n = 0;
    while (n < max && n < size && p[n] != '\0') {
        ++n;
    }
    if (n == max) {
        auto byteAt = [p](size_t i) { return static_cast<uint8_t>(p[i]); };
        size_t start = n;
        while (start > 0 && n - start < 3 && (byteAt(start - 1) & 0xC0) == 0x80) {
            --start;
        }
        if (start > 0) {
            const uint8_t lead = byteAt(start - 1);
            const size_t width = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 0;
            if (width > n - start + 1) {
                n = start - 1;
            }
        }
    }
    return std::string(p, n);
}

struct Text {
    bool null = false;
    std::vector<char> bytes; /* what is handed over, terminator included */
    const char *get() const { return null ? nullptr : stored_; }
    /* What the library keeps of it, as keptText gives it. */
    std::string kept(size_t max) const {
        return null ? std::string() : keptText(bytes.data(), bytes.size(), max);
    }
    void seal() {
        if (!null) {
            stored_ = static_cast<char *>(std::malloc(std::max<size_t>(bytes.size(), 1)));
            FUZZ_CHECK(stored_ != nullptr, "no memory");
            if (!bytes.empty()) {
                std::memcpy(stored_, bytes.data(), bytes.size());
            }
        }
    }
    Text() = default;
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    ~Text() { std::free(stored_); }

private:
    char *stored_ = nullptr;
};

/* Text selector byte s: 0 is a null pointer; otherwise a length byte
 * follows (len = byte % (field + 8)), and bit 1 of s asks for raw content
 * bytes from the input (zeros included) instead of letters. Bit 0, or a
 * length below the field, asks for a terminating zero. */
inline void readText(Reader &r, size_t field, Text *t) {
    const uint8_t s = r.byte();
    if (s == 0) {
        t->null = true;
        return;
    }
    const size_t len = r.byte() % (field + 8);
    const bool terminated = (s & 1) != 0 || len < field;
    t->bytes.resize(len);
    for (size_t i = 0; i < len; ++i) {
        t->bytes[i] = (s & 2) != 0 ? static_cast<char>(r.byte()) : static_cast<char>('A' + i % 26);
    }
    if (terminated) {
        t->bytes.push_back('\0');
    }
    t->seal();
}

/* ---- Reading a whole file ------------------------------------------- */

/* Reads everything an open file holds through every reading operation,
 * with areas of exactly the sizes the interface gives, and checks that the
 * answers are in range and agree with each other: element counts and
 * values of operation 20 with the bytes of operation 22, texts terminated
 * within their areas, numbers that name nothing refused. Strict, every read
 * must succeed; otherwise a read may answer a recorded -3 (a damaged page)
 * or -12 (bytes that fail their checksum),
 * and -4 once one did. Only a few of many channels and sections are read. */
struct ReadBack {
    ReadBack(int16_t handle, bool strictReads) : h(handle), strict(strictReads) {}
    int16_t h;
    bool strict;
    bool damageFound = false;

    bool ok(int ordinal, int32_t r) {
        const Record rec = takeRecord();
        FUZZ_CHECK(!strict || r >= 0, "ordinal %d on file %d gave %d", ordinal, h, r);
        if (r >= 0) {
            FUZZ_CHECK(rec.result == 0, "ordinal %d gave %d but recorded (%d, %d, %d)", ordinal, r,
                       rec.handle, rec.operation, rec.error);
            return true;
        }
        FUZZ_CHECK(r == -3 || r == -12 || (damageFound && r == -4),
                   "ordinal %d on an opened file gave %d", ordinal, r);
        FUZZ_CHECK(rec.result == 1 && rec.handle == h && rec.operation == ordinal && rec.error == r,
                   "ordinal %d gave %d, recorded %d: (%d, %d, %d)", ordinal, r, rec.result,
                   rec.handle, rec.operation, rec.error);
        damageFound = true;
        return false;
    }

    static std::string textIn(const OutArea &a, const char *what) {
        FUZZ_CHECK(std::memchr(a.get(), 0, a.size()) != nullptr,
                   "%s is not terminated within its %zu bytes", what, a.size());
        return std::string(reinterpret_cast<const char *>(a.get()));
    }

    struct Chan {
        int type = 0, spacing = 0;
    };

    void all() {
        {
            OutArea time(10, "time"), date(10, "date"), comment(74, "comment");
            if (ok(14, ops().genInfo(h, time.as<char>(), date.as<char>(), comment.as<char>()))) {
                FUZZ_CHECK(textIn(time, "time").size() <= 8 && textIn(date, "date").size() <= 8 &&
                               textIn(comment, "comment").size() <= 72,
                           "general information too long");
            }
        }
        int16_t counts[4] = {0, 0, 0, 0};
        {
            OutArea a(2, "channels"), b(2, "fileVars"), c(2, "dsVars"), d(2, "sections");
            if (!ok(15, ops().fileInfo(h, a.as<int16_t>(), b.as<int16_t>(), c.as<int16_t>(),
                                       d.as<int16_t>()))) {
                return;
            }
            std::memcpy(&counts[0], a.get(), 2);
            std::memcpy(&counts[1], b.get(), 2);
            std::memcpy(&counts[2], c.get(), 2);
            std::memcpy(&counts[3], d.get(), 2);
            FUZZ_CHECK(counts[0] >= 0 && counts[0] <= 1024 && counts[1] >= 0 && counts[1] <= 100 &&
                           counts[2] >= 0 && counts[2] <= 100 && counts[3] >= 0,
                       "file info %d %d %d %d", counts[0], counts[1], counts[2], counts[3]);
        }
        const int channels = std::min<int>(counts[0], 8);
        std::vector<Chan> chans(static_cast<size_t>(channels));
        for (int ch = 0; ch < channels; ++ch) {
            OutArea name(22, "name"), yU(10, "yUnits"), xU(10, "xUnits"), type(1, "type"),
                kind(1, "kind"), spacing(2, "spacing"), other(2, "other");
            if (ok(18, ops().getFileChan(h, ch, name.as<char>(), yU.as<char>(), xU.as<char>(),
                                         type.as<int8_t>(), kind.as<int8_t>(),
                                         spacing.as<int16_t>(), other.as<int16_t>()))) {
                textIn(name, "name");
                textIn(yU, "yUnits");
                textIn(xU, "xUnits");
                int16_t sp;
                std::memcpy(&sp, spacing.get(), 2);
                const int t = static_cast<int8_t>(type.get()[0]);
                const int w = t == 2 || t == 3 ? 2 : t == 4 || t == 5 ? 4 : t == 6 ? 8 : 0;
                FUZZ_CHECK(w > 0 && sp >= w, "channel %d: type %d spacing %d", ch, t, sp);
                chans[static_cast<size_t>(ch)] = {w, sp};
            }
        }
        std::vector<std::pair<int, int>> dsVars; /* type (0: unknown) and area bytes */
        for (int kind = 0; kind < 2; ++kind) {
            for (int v = 0; v < counts[1 + kind]; ++v) {
                OutArea size(2, "size"), type(1, "type"), units(10, "units"), d(22, "description");
                int16_t s = 0;
                int t = 0;
                if (ok(16, ops().varDesc(h, v, kind, size.as<int16_t>(), type.as<uint8_t>(),
                                         units.as<char>(), d.as<char>()))) {
                    textIn(units, "units");
                    textIn(d, "description");
                    std::memcpy(&s, size.get(), 2);
                    t = type.get()[0];
                    FUZZ_CHECK(t >= 2 && t <= 7 && (t != 7 || s >= 0), "variable type %d size %d",
                               t, s);
                }
                const int n = t == 7 ? s + 1 : t == 2 || t == 3 ? 2 : t == 4 || t == 5 ? 4 : 8;
                if (kind == 0) {
                    value(v, 0, 0, t, n);
                } else {
                    dsVars.push_back({t, n});
                }
            }
        }
        const int sections = std::min<int>(counts[3], 6);
        for (int sec = 1; sec <= sections; ++sec) {
            section(sec, chans, dsVars);
        }
        ok(27, ops().fileSize(h));
        /* Numbers that name nothing are refused with their own codes. */
        OutArea flags(2, "flags");
        const int16_t r = ops().dsFlags(h, counts[3] + 1, 0, flags.as<uint16_t>());
        FUZZ_CHECK(r == -8 || (damageFound && r == -4), "flags of no section gave %d", r);
        takeRecord();
    }

    void value(int v, int kind, int sec, int type, int n) {
        if (type == 0) {
            return;
        }
        OutArea area(static_cast<size_t>(n), "value");
        if (ok(17, ops().getVarVal(h, v, kind, sec, area.get())) && type == 7) {
            const std::string t = textIn(area, "text value");
            FUZZ_CHECK(area.untouchedFrom(t.size() + 1), "text value written past its zero");
        }
    }

    void section(int sec, const std::vector<Chan> &chans,
                 const std::vector<std::pair<int, int>> &dsVars) {
        const int32_t size = ops().dsSize(h, sec);
        if (!ok(21, size)) {
            return;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        bool whole = true;
        for (int32_t off = 0; off < size; off += 1 << 20) {
            const int32_t n = std::min<int32_t>(1 << 20, size - off);
            OutArea area(static_cast<size_t>(n), "data");
            /* A read that finds damage may have stored part of the range. */
            if (ok(22, ops().readData(h, sec, off, n, area.get()))) {
                std::memcpy(bytes.data() + off, area.get(), static_cast<size_t>(n));
            } else {
                whole = false;
            }
        }
        {
            OutArea area(1, "data");
            const int16_t r = ops().readData(h, sec, size, 1, area.get());
            FUZZ_CHECK((r == -10 || (damageFound && r == -4)) && area.untouchedFrom(0),
                       "a read past section %d gave %d", sec, r);
            takeRecord();
        }
        OutArea flags(2, "flags");
        ok(24, ops().dsFlags(h, sec, 0, flags.as<uint16_t>()));
        for (size_t v = 0; v < dsVars.size(); ++v) {
            value(static_cast<int>(v), 1, sec, dsVars[v].first, dsVars[v].second);
        }
        for (int ch = 0; ch < static_cast<int>(chans.size()); ++ch) {
            OutArea start(4, "start"), points(4, "points"), f0(4, "f"), f1(4, "f"), f2(4, "f"),
                f3(4, "f");
            if (!ok(19, ops().getDSChan(h, ch, sec, start.as<int32_t>(), points.as<int32_t>(),
                                        f0.as<float>(), f1.as<float>(), f2.as<float>(),
                                        f3.as<float>()))) {
                continue;
            }
            int32_t st, pt;
            std::memcpy(&st, start.get(), 4);
            std::memcpy(&pt, points.get(), 4);
            FUZZ_CHECK(st >= 0 && pt >= 0, "section %d channel %d: start %d points %d", sec, ch, st,
                       pt);
            const Chan &c = chans[static_cast<size_t>(ch)];
            if (c.type == 0) {
                continue;
            }
            /* The whole channel in pieces of at most 32767 elements, with
             * areas of exactly the bytes asked for. */
            int64_t expectTotal = 0;
            if (st + int64_t{c.type} <= size) {
                expectTotal = std::min<int64_t>(pt, (size - c.type - st) / c.spacing + 1);
            }
            int64_t got = 0;
            for (int piece = 0; piece < 3 && got < expectTotal; ++piece) {
                const int32_t count = static_cast<int32_t>(
                    std::min<int64_t>(32767, expectTotal - got));
                OutArea area(static_cast<size_t>(count) * static_cast<size_t>(c.type), "elements");
                const int16_t r = ops().chanData(h, ch, sec, static_cast<int32_t>(got), count,
                                                 area.get(), count * c.type);
                const Record rec = takeRecord();
                if (r == 0) {
                    FUZZ_CHECK(rec.result == 1 && rec.handle == h && rec.operation == 20 &&
                                   (rec.error == -3 || rec.error == -12 ||
                                    (damageFound && rec.error == -4)),
                               "channel data stored nothing: (%d, %d, %d)", rec.handle,
                               rec.operation, rec.error);
                    damageFound = true;
                    break;
                }
                FUZZ_CHECK(rec.result == 0 && r == count,
                           "section %d channel %d from %lld: stored %d of %d", sec, ch,
                           static_cast<long long>(got), r, count);
                if (whole) {
                    for (int32_t i = 0; i < r; ++i) {
                        FUZZ_CHECK(std::memcmp(area.get() + static_cast<size_t>(i) * c.type,
                                               bytes.data() + st + (got + i) * c.spacing,
                                               static_cast<size_t>(c.type)) == 0,
                                   "element %lld of channel %d differs from the section's bytes",
                                   static_cast<long long>(got + i), ch);
                    }
                }
                got += r;
            }
        }
    }
};

/* ---- Files ------------------------------------------------------------ */

inline std::string slurp(const std::string &path) {
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

inline void spit(const std::string &path, const std::string &bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FUZZ_CHECK(fd >= 0, "cannot write %s", path.c_str());
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0, "cannot write %s", path.c_str());
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

inline bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    FUZZ_CHECK(d != nullptr, "cannot list %s", dir.c_str());
    while (const dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.push_back(e->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

/* A directory of the process's own under $TMPDIR (or /tmp), emptied and
 * removed at exit. Only plain files are ever made in it. */
class ScratchDir {
public:
    static ScratchDir &instance() {
        /* Never destroyed: its exit handler needs it. */
        static ScratchDir *d = new ScratchDir;
        return *d;
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void clear() const {
        for (const std::string &n : entries(path_)) {
            FUZZ_CHECK(unlink(file(n).c_str()) == 0, "cannot remove %s", n.c_str());
        }
    }

private:
    ScratchDir() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                           "/cfsfuzz-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        FUZZ_CHECK(mkdtemp(buf.data()) != nullptr, "mkdtemp %s failed", tmpl.c_str());
        path_ = buf.data();
        /* The library's table of files is made first, so that it still
         * exists when this runs at exit (exit handlers run in reverse). */
        takeRecord();
        std::atexit([] { instance().remove(); });
    }
    void remove() const {
        /* Files the library still holds are closed first, as at any exit. */
        for (int h = 0; h < 128; ++h) {
            ops().close(h);
        }
        takeRecord();
        for (const std::string &n : entries(path_)) {
            unlink(file(n).c_str());
        }
        rmdir(path_.c_str());
    }
    std::string path_;
};

/* Working directory inside the scratch directory while it exists, so
 * that relative names reach it; libFuzzer's own paths stay as given. */
class InScratch {
public:
    InScratch() : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        FUZZ_CHECK(saved_ >= 0 && chdir(ScratchDir::instance().path().c_str()) == 0,
                   "cannot enter the scratch directory");
    }
    InScratch(const InScratch &) = delete;
    InScratch &operator=(const InScratch &) = delete;
    ~InScratch() {
        FUZZ_CHECK(fchdir(saved_) == 0, "cannot leave the scratch directory");
        ::close(saved_);
    }

private:
    int saved_;
};

/* Seeds: with TOLVEXAN_FUZZ_SEEDS=<dir> set, a harness writes its seed
 * inputs there and exits instead of fuzzing. */
inline void writeSeedsIfAsked(const std::vector<std::vector<uint8_t>> &seeds) {
    const char *dir = std::getenv("TOLVEXAN_FUZZ_SEEDS");
    if (dir == nullptr || *dir == '\0') {
        return;
    }
    mkdir(dir, 0777);
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(dir) + "/seed-" + std::to_string(i);
        spit(path, std::string(seeds[i].begin(), seeds[i].end()));
    }
    std::fprintf(stderr, "wrote %zu seeds to %s\n", seeds.size(), dir);
    std::exit(0);
}

}  // namespace cfsfuzz

#endif
