/*
 * Computes the 64-bit sums kept in the checksum table and creates that table. Descriptions and
 * values are first laid out as bytes in a Layout and then summed in one go, while section data
 * goes through RunningSums, which hashes each chunk row as its bytes are written. A RunningSums
 * object carries state from write to write: it must be reset before each new section, and a write
 * out of order spoils it until then.
 */
#include "library/cfs_checksum.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace tolvexan::cfslib::checksum {

const char *const kTableName = "checksum";
const char *const kFileValuesSql =
    "SELECT owner, var_no, value FROM var_value WHERE owner = 0 ORDER BY var_no";
const char *const kTableSql =
    "CREATE TABLE checksum(owner INTEGER NOT NULL, part INTEGER NOT NULL, sum INTEGER NOT NULL, "
    "PRIMARY KEY(owner, part)) WITHOUT ROWID";

// An empty Layout has a null buffer; the substitute keeps a null pointer from reaching the hash.
uint64_t of(const void *p, size_t n) { return XXH3_64bits(n == 0 ? "" : p, n); }

void Layout::grow(size_t n) {
    // Doubling keeps repeated small adds cheap: the first 8 bytes allocate 256, and 8 more on a
    // full 256 give max(264, 512) = 512.
    const size_t capacity = std::max({used_ + n, 2 * capacity_, size_t{256}});
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
    if (used_ > 0) {
        std::memcpy(bytes.get(), bytes_.get(), used_);
    }
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

struct RunningSums::State {
    XXH3_state_t *s = nullptr;
    int64_t inRow = 0; /* bytes of the current row summed */
};

RunningSums::RunningSums(int64_t rowBytes) : rowBytes_(rowBytes), state_(new State) {
    state_->s = XXH3_createState();
    if (state_->s == nullptr) {
        throw std::bad_alloc();
    }
    reset();
}

RunningSums::~RunningSums() { XXH3_freeState(state_->s); }

void RunningSums::reset() {
    broken_ = false;
    end_ = 0;
    done_.clear();
    XXH3_64bits_reset(state_->s);
    state_->inRow = 0;
}

void RunningSums::feed(const unsigned char *src, int64_t bytes) {
    static const unsigned char kZeros[4096] = {};
    while (bytes > 0) {
        // Split at the row's end: with rows of 100 bytes and 70 already summed, a write of 50
        // gives 30 to this row and 20 to the next.
        const int64_t n = std::min(bytes, rowBytes_ - state_->inRow);
        if (src != nullptr) {
            XXH3_64bits_update(state_->s, src, static_cast<size_t>(n));
            src += n;
        } else {
            for (int64_t z = 0; z < n;) {
                const int64_t k = std::min<int64_t>(n - z, sizeof kZeros);
                XXH3_64bits_update(state_->s, kZeros, static_cast<size_t>(k));
                z += k;
            }
        }
        state_->inRow += n;
        end_ += n;
        bytes -= n;
        if (state_->inRow == rowBytes_) {
            done_.push_back(XXH3_64bits_digest(state_->s));
            XXH3_64bits_reset(state_->s);
            state_->inRow = 0;
        }
    }
}

void RunningSums::wrote(int64_t offset, int64_t bytes, const unsigned char *src) {
    if (broken_ || bytes <= 0) {
        return;
    }
    if (offset != end_) {
        broken_ = true;
        return;
    }
    feed(src, bytes);
}

bool RunningSums::finish(int64_t size, std::vector<uint64_t> *sums) {
    if (broken_ || size < end_) {
        return false;
    }
    // Sums the unwritten tail as zeros. With rows of 100 bytes, 150 written and a size of 250, row
    // 1 is completed here, and the 50 bytes left in row 2 get a sum of their own below, without
    // padding.
    feed(nullptr, size - end_);
    *sums = done_;
    if (state_->inRow > 0) {
        sums->push_back(XXH3_64bits_digest(state_->s));
    }
    return true;
}

void addValue(sqlite3_value *value, Layout *layout) {
    const int type = sqlite3_value_type(value);
    layout->add(type);
    if (type == SQLITE_INTEGER) {
        layout->add(static_cast<int64_t>(sqlite3_value_int64(value)));
    } else if (type == SQLITE_BLOB) {
        // Blob first, then its length, the order SQLite advises; an empty blob comes back as null
        // and is laid out as length 0.
        const void *p = sqlite3_value_blob(value);
        const int bytes = sqlite3_value_bytes(value);
        layout->add(p, bytes > 0 && p != nullptr ? static_cast<size_t>(bytes) : 0);
    }
}

void addRow(sqlite3_stmt *s, Layout *layout) {
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i) {
        /* One call per column (see intColumn in cfs_util.h). */
        addValue(sqlite3_column_value(s, i), layout);
    }
}

int addRows(sqlite3_stmt *s, Layout *layout) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        addRow(s, layout);
    }
    // The reset's own result is ignored, because rc already holds the step's error; the statement
    // stays the caller's to finalize.
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int fileSum(sqlite3 *db, uint64_t *sum) {
    // Query order, column order and ORDER BY all shape the sum, so changing one makes sums already
    // stored differ.
    static const char *const kQueries[] = {
        "SELECT id, time, date, comment, block_size, channels, file_vars, ds_vars FROM file "
        "ORDER BY id",
        "SELECT chan, name, y_units, x_units, data_type, data_kind, spacing, other FROM channel "
        "ORDER BY chan",
        "SELECT kind, var_no, description, type, units, size FROM var_desc ORDER BY kind, var_no",
        kFileValuesSql,
        /* The count of sections: a section's own sums cannot show that it
         * is missing. The greatest number is found through the key of
         * version 2's table. */
        "SELECT coalesce(max(number), 0) FROM section",
    };
    Layout layout;
    for (const char *sql : kQueries) {
        sqlite3_stmt *s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = addRows(s, &layout);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) {
            return rc;
        }
        // SQLite's column types are 1 to 5, so a -2 where a type would stand cannot be taken for
        // another column.
        layout.add(-2); /* ends each table's rows */
    }
    *sum = layout.sum();
    return SQLITE_OK;
}

int createTable(sqlite3 *db) {
    int rc = sqlite3_exec(db, kTableSql, nullptr, nullptr, nullptr);
    uint64_t sum = 0;
    if (rc == SQLITE_OK) {
        rc = fileSum(db, &sum);
    }
    sqlite3_stmt *s = nullptr;
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(db,
                                "INSERT OR REPLACE INTO checksum(owner, part, sum) "
                                "VALUES(0, ?1, ?2)",
                                -1, &s, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, kDescriptions);
        // SQLite integers are signed, so a sum of 2^63 or more is stored as a negative number with
        // the same bits.
        sqlite3_bind_int64(s, 2, static_cast<int64_t>(sum));
        rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(s);
    return rc;
}

bool tableExists(sqlite3 *db, bool *exists) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = ?1", -1, &s,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    sqlite3_bind_text(s, 1, kTableName, -1, SQLITE_STATIC);
    // count(*) yields a row even when nothing matches, so a missing table is a true result with
    // *exists false; a false result means the query failed.
    const bool ok = sqlite3_step(s) == SQLITE_ROW;
    if (ok) {
        *exists = sqlite3_column_int(s, 0) != 0;
    }
    sqlite3_finalize(s);
    return ok;
}

}  // namespace tolvexan::cfslib::checksum
