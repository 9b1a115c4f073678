/*
 * Small helpers shared by the library's sources: texts cut to their
 * fields, result codes for SQLite errors, and statement ownership.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_UTIL_H
#define TOLVEXAN_LIBRARY_CFS_UTIL_H

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/cfs_file.h"
#include "platform/text_cut.h"

namespace tolvexan::cfslib {

/* The text at p, read up to its zero or up to max bytes, whichever comes
 * first; a text that fills the max bytes ends at its last whole UTF-8
 * character. Nothing past p + max is read, so a text of exactly max bytes
 * is taken as cut there. A null p is an empty text. */
inline std::string fieldText(const char *p, size_t max) {
    if (p == nullptr) {
        return {};
    }
    size_t n = 0;
    while (n < max && p[n] != '\0') {
        ++n;
    }
    return std::string(p, n == max ? wholeCharacters(p, n) : n);
}

/* Writes text into a caller's buffer of cap bytes: at most cap - 1
 * bytes, cut at the last whole UTF-8 character, a terminating zero, and
 * zeros to the end of the buffer. */
inline void putText(char *dst, size_t cap, const std::string &text) {
    size_t n = text.size() < cap ? text.size() : wholeCharacters(text.data(), cap - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, cap - n);
}

/* The result code for an SQLite error. */
inline int16_t codeFor(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return kErrNotOurs;
    case SQLITE_NOMEM: return kErrNoMemory;
    default: return kErrStorage;
    }
}

/* Owns a statement prepared for one use. */
class Stmt {
public:
    Stmt() = default;
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    ~Stmt() { sqlite3_finalize(s_); }
    int prepare(sqlite3 *db, const char *sql) {
        sqlite3_finalize(s_);
        s_ = nullptr;
        return sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
    }
    sqlite3_stmt *get() const { return s_; }

private:
    sqlite3_stmt *s_ = nullptr;
};

/* Owns a connection: closed when leaving scope, unless handed on. */
class Connection {
public:
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { close(); }
    /* Where sqlite3_open_v2 puts a new connection; closes one held before. */
    sqlite3 **out() {
        close();
        return &db_;
    }
    sqlite3 *get() const { return db_; }
    /* Gives the connection up to a new owner. */
    sqlite3 *release() {
        sqlite3 *db = db_;
        db_ = nullptr;
        return db;
    }
    /* Closes now (a write transaction still open is rolled back); SQLite's result. */
    int close() {
        const int rc = db_ != nullptr ? sqlite3_close_v2(db_) : SQLITE_OK;
        db_ = nullptr;
        return rc;
    }

private:
    sqlite3 *db_ = nullptr;
};

/* Owns a file descriptor: closed when leaving scope. */
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }
    bool valid() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

/* Resets a cached statement and clears its parameters when leaving scope,
 * so that it holds no lock and no reference to the caller's memory. */
class Reset {
public:
    explicit Reset(sqlite3_stmt *s) : s_(s) {}
    Reset(const Reset &) = delete;
    Reset &operator=(const Reset &) = delete;
    ~Reset() {
        if (s_ != nullptr) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }

private:
    sqlite3_stmt *s_;
};

/* Binds a text as a blob; an empty text is bound as an empty blob, not NULL. */
inline int bindText(sqlite3_stmt *s, int index, const std::string &text) {
    static const char kEmpty[1] = {0};
    return sqlite3_bind_blob(s, index, text.empty() ? kEmpty : text.data(),
                             static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

inline int32_t floatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float bitsFloat(int64_t bits64) {
    int32_t bits = static_cast<int32_t>(bits64);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

/* An integer column within [lo, hi]; false for anything else, which only
 * a damaged file holds. The column is taken once, as a value: each call
 * of sqlite3_column_* enters and leaves the connection, and checks of
 * many rows make several per row (a connection is used by one thread at
 * a time, so the value needs no mutex of its own). */
inline bool intValue(sqlite3_value *value, int64_t lo, int64_t hi, int64_t *out) {
    if (sqlite3_value_type(value) != SQLITE_INTEGER) {
        return false;
    }
    const int64_t v = sqlite3_value_int64(value);
    if (v < lo || v > hi) {
        return false;
    }
    *out = v;
    return true;
}

inline bool intColumn(sqlite3_stmt *s, int i, int64_t lo, int64_t hi, int64_t *out) {
    return intValue(sqlite3_column_value(s, i), lo, hi, out);
}

/* Reads a section_channel row (start, points, four reals) from column at
 * of a statement; false when a damaged file holds something else
 * (cfs_ops.cpp). */
bool sectionChannelRow(sqlite3_stmt *s, int at, int64_t *start, int64_t *points, float scales[4]);
/* The same from the row's six values from start_offset on. */
bool sectionChannelRow(sqlite3_value *const *v, int64_t *start, int64_t *points, float scales[4]);

/* Gives a stored value of variable v (n bytes) as operation 17 does: a
 * text with its zero; kErrNotOurs for what does not fit v (cfs_ops.cpp). */
int16_t storedValue(const VarDescRec &v, const void *stored, size_t n, void *value);

inline int64_t chunkCount(int64_t size) { return (size + kChunkBytes - 1) / kChunkBytes; }

}  // namespace tolvexan::cfslib

#endif
