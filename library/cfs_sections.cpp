/*
 * Operations 101-104: the sizes, flags, channel descriptions, variable
 * values and one channel's elements of a run of sections in one call, as
 * operations 21, 24, 19, 17 and 20 give them one at a time.
 */
#include <algorithm>
#include <cstring>

#include "library/cfs_file.h"
#include "library/cfs_util.h"

namespace tolvexan::cfslib {

namespace {

/* The rows of a run of sections that one statement gives in the order of
 * the sections' ids (kQRunChannel, kQRunValues: the owner's id first),
 * stepped along a run whose ids rise. A section whose row it lacks is read
 * on its own, as one section at a time reads it. */
class RunRows {
public:
    /* s is null where there is no statement (the sections are read one at
     * a time). */
    RunRows(sqlite3_stmt *s, int64_t lo, int64_t hi, int32_t item)
        : s_(s), statement_(s), reset_(s) {
        if (s_ != nullptr) {
            sqlite3_bind_int64(s_, 1, lo);
            sqlite3_bind_int64(s_, 2, hi);
            sqlite3_bind_int(s_, 3, item);
        }
    }
    bool stepping() const { return s_ != nullptr; }
    /* True with the statement on the row of owner id; ids asked for rise. */
    bool at(int64_t id) {
        while ((s_ != nullptr && !stepped_) || before(id)) {
            stepped_ = true;
            const int rc = sqlite3_step(s_);
            if (rc != SQLITE_ROW) {
                failure_ = rc == SQLITE_DONE ? SQLITE_OK : rc;
                s_ = nullptr;
                return false;
            }
        }
        return s_ != nullptr && sqlite3_column_type(s_, 0) == SQLITE_INTEGER &&
               sqlite3_column_int64(s_, 0) == id;
    }
    sqlite3_stmt *row() const { return s_; }
    /* The statement's failure, when it ended the transaction: what reads
     * one at a time would then not read under the same one. */
    int ended() const {
        return failure_ != SQLITE_OK && sqlite3_get_autocommit(sqlite3_db_handle(statement_))
                   ? failure_
                   : SQLITE_OK;
    }

private:
    /* The current row's owner comes before id (a damaged file may hold
     * owners that are not integers). */
    bool before(int64_t id) const {
        if (s_ == nullptr) {
            return false;
        }
        if (sqlite3_column_type(s_, 0) == SQLITE_INTEGER) {
            return sqlite3_column_int64(s_, 0) < id;
        }
        return sqlite3_column_double(s_, 0) < static_cast<double>(id);
    }
    sqlite3_stmt *s_;
    sqlite3_stmt *const statement_;
    Reset reset_;
    bool stepped_ = false;
    int failure_ = SQLITE_OK;
};

}  // namespace

/* The ids of a run of a file opened to read, when they are all read and
 * rise with the sections' numbers: the first and the last; false
 * otherwise. */
bool CfsFile::risingIds(int32_t first, int32_t count, int64_t *lo, int64_t *hi) const {
    if (!lazy() || count < 2) {
        return false;
    }
    const SectionRec *run = sections_.data() + (first - 1);
    for (int32_t k = 0; k < count; ++k) {
        if (run[k].id == 0 || (k > 0 && run[k].id <= run[k - 1].id)) {
            return false;
        }
    }
    *lo = run[0].id;
    *hi = run[count - 1].id;
    return true;
}

int16_t CfsFile::checkRange(int32_t first, int32_t count) const {
    if (count < 0) {
        return kErrBadArgument;
    }
    const int64_t last = int64_t{first} + count - 1;
    if (first < 1 || last > static_cast<int64_t>(sections_.size())) {
        return kErrBadSection;
    }
    return kOk;
}

bool CfsFile::sectionRecord(sqlite3_stmt *s, int at, SectionRec *rec) {
    sqlite3_value *const v[3] = {sqlite3_column_value(s, at), sqlite3_column_value(s, at + 1),
                                 sqlite3_column_value(s, at + 2)};
    return sectionRecord(v, rec);
}

bool CfsFile::sectionRecord(sqlite3_value *const *v, SectionRec *rec) {
    int64_t id, size, flags;
    if (!intValue(v[0], 1, kMaxSectionId - 1, &id) || !intValue(v[1], 0, kMaxSectionBytes, &size) ||
        !intValue(v[2], 0, UINT16_MAX, &flags)) {
        return false;
    }
    *rec = SectionRec{id, size, static_cast<int32_t>(flags)};
    return true;
}

int16_t CfsFile::sections(int32_t first, int32_t count, int32_t *sizes, uint16_t *flags) {
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    /* The whole run's records and sums at once; the loop finds what that
     * left, in order, as one section at a time would. */
    runChecked(first, count);
    for (int32_t k = 0; k < count; ++k) {
        const SectionRec *s = section(first + k);
        if (s == nullptr) {
            return sectionFailure_;
        }
        /* As operations 21 and 24, which check the section's sums. */
        if (const int16_t r = sectionChecked(*s); r != kOk) {
            return r;
        }
        if (sizes != nullptr) {
            sizes[k] = static_cast<int32_t>(s->size);
        }
        if (flags != nullptr) {
            flags[k] = static_cast<uint16_t>(s->flags);
        }
    }
    return kOk;
}

/* Section n as a one-section operation finds it: present, and through the
 * checks of its first use; nullptr, with *r the refusal, when it is not. */
const SectionRec *CfsFile::checkedSection(int32_t n, int16_t *r) {
    const SectionRec *sec = section(n);
    if (sec == nullptr) {
        *r = sectionFailure_;
        return nullptr;
    }
    *r = sectionChecked(*sec);
    return *r == kOk ? sec : nullptr;
}

int16_t CfsFile::sectionsChannel(int32_t channel, int32_t first, int32_t count,
                                 int32_t *startOffsets, int32_t *points, float *scales) {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    runChecked(first, count);
    /* A file opened to read does not change: what is read here serves the
     * reads of the channel's data that follow. */
    prefetchChannel_ = -1;
    if (lazy()) {
        prefetch_.resize(static_cast<size_t>(count));
    }
    /* A file opened to read steps one statement over the run's rows. */
    int rc;
    int64_t lo = 0, hi = 0;
    const bool rising = risingIds(first, count, &lo, &hi);
    RunRows rows(rising ? stmt(kQRunChannel, &rc) : nullptr, lo, hi, channel);
    for (int32_t k = 0; k < count; ++k) {
        int32_t start, n;
        float four[4];
        bool taken = false;
        if (rows.stepping()) {
            /* As sectionChannel: the section, its checks, then its row,
             * as the run's checks kept it or from the statement. */
            int16_t r;
            const SectionRec *sec = checkedSection(first + k, &r);
            if (sec == nullptr) {
                return r;
            }
            int64_t start64, points64;
            if (const RunChannel *kept = runChannel(channel, first + k); kept != nullptr) {
                start = kept->start;
                n = kept->points;
                std::memcpy(four, kept->scales, sizeof four);
                taken = true;
            } else if (rows.at(sec->id) &&
                       sectionChannelRow(rows.row(), 2, &start64, &points64, four)) {
                start = static_cast<int32_t>(start64);
                n = static_cast<int32_t>(points64);
                taken = true;
            } else if (const int failed = rows.ended(); failed != SQLITE_OK) {
                return readFailure(failed);
            }
        }
        if (!taken) {
            if (const int16_t r = sectionChannel(channel, first + k, &start, &n, four); r != kOk) {
                return r;
            }
        }
        if (lazy()) {
            prefetch_[static_cast<size_t>(k)] = {start, n};
        }
        if (startOffsets != nullptr) {
            startOffsets[k] = start;
        }
        if (points != nullptr) {
            points[k] = n;
        }
        if (scales != nullptr) {
            std::memcpy(scales + 4 * static_cast<size_t>(k), four, sizeof four);
        }
    }
    if (lazy()) {
        prefetchChannel_ = channel;
        prefetchFirst_ = first;
    }
    return kOk;
}

int16_t CfsFile::sectionsVariable(int32_t varNo, int32_t first, int32_t count, void *values,
                                  int32_t stride) {
    if (varNo < 0 || varNo >= static_cast<int32_t>(dsVars_.size())) {
        return kErrBadVariable;
    }
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    const VarDescRec &v = dsVars_[static_cast<size_t>(varNo)];
    const int width = v.type == CFS_LSTR ? 1 : cfsElementSize(v.type);
    if (count > 0 && values != nullptr && stride < width) {
        return kErrBadArgument;
    }
    if (values == nullptr) {
        return kOk;
    }
    runChecked(first, count);
    /* Operation 17 writes up to the variable's size and a zero. */
    std::vector<unsigned char> one(static_cast<size_t>(v.type == CFS_LSTR ? v.size + 1 : width));
    /* A file opened to read steps one statement over the run's values. */
    int rc;
    int64_t lo = 0, hi = 0;
    const bool rising = risingIds(first, count, &lo, &hi);
    RunRows rows(rising ? stmt(kQRunValues, &rc) : nullptr, lo, hi, varNo);
    for (int32_t k = 0; k < count; ++k) {
        bool taken = false;
        if (rows.stepping()) {
            /* As varValue: the section, its checks, then its value. */
            int16_t r;
            const SectionRec *sec = checkedSection(first + k, &r);
            if (sec == nullptr) {
                return r;
            }
            if (rows.at(sec->id) && sqlite3_column_type(rows.row(), 2) == SQLITE_BLOB) {
                const int16_t r = storedValue(
                    v, sqlite3_column_blob(rows.row(), 2),
                    static_cast<size_t>(sqlite3_column_bytes(rows.row(), 2)), one.data());
                if (r != kOk) {
                    return r;
                }
                taken = true;
            } else if (const int failed = rows.ended(); failed != SQLITE_OK) {
                return readFailure(failed);
            }
        }
        if (!taken) {
            if (const int16_t r = varValue(varNo, 1, first + k, one.data()); r != kOk) {
                return r;
            }
        }
        unsigned char *to = static_cast<unsigned char *>(values) +
                            static_cast<size_t>(k) * static_cast<size_t>(stride);
        if (v.type == CFS_LSTR) {
            const size_t n = std::min(std::strlen(reinterpret_cast<const char *>(one.data())),
                                      static_cast<size_t>(stride) - 1);
            std::memcpy(to, one.data(), n);
            to[n] = 0;
        } else {
            std::memcpy(to, one.data(), static_cast<size_t>(width));
        }
    }
    return kOk;
}

int16_t CfsFile::sectionsData(int32_t channel, int32_t first, int32_t count,
                              const int32_t *firstElements, const int32_t *counts, void *buffer,
                              int32_t areaBytes) {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    if (count > 0 && (firstElements == nullptr || counts == nullptr)) {
        return kErrBadArgument;
    }
    const ChannelDesc &c = channels_[static_cast<size_t>(channel)];
    const int64_t width = cfsElementSize(c.dataType);
    int64_t total = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (firstElements[k] < 0 || counts[k] < 0) {
            return kErrBadArgument;
        }
        total += counts[k];
    }
    if (total > 0 && (buffer == nullptr || total * width > areaBytes)) {
        return kErrBadArgument;
    }
    runChecked(first, count);
    /* A file opened to read steps one statement over the run's rows. */
    int rc;
    int64_t lo = 0, hi = 0;
    const bool rising = risingIds(first, count, &lo, &hi);
    RunRows rows(rising ? stmt(kQRunChannel, &rc) : nullptr, lo, hi, channel);
    unsigned char *out = static_cast<unsigned char *>(buffer);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t n = counts[k];
        if (n == 0) {
            continue;
        }
        /* As channelData: the section, its checks, its row, its elements. */
        int16_t r;
        const SectionRec *sec = checkedSection(first + k, &r);
        if (sec == nullptr) {
            return r;
        }
        if (sec->size == 0) {
            return kErrBadArgument;
        }
        if (rows.stepping()) {
            /* Its row as the run's checks kept it, or from the statement. */
            int64_t start, points;
            const RunChannel *kept = runChannel(channel, first + k);
            if (kept != nullptr) {
                start = kept->start;
                points = kept->points;
            }
            if (kept != nullptr ||
                (rows.at(sec->id) && sectionChannelRow(rows.row(), 2, &start, &points, nullptr))) {
                cachedStart_ = start;
                cachedPoints_ = points;
                cachedSectionId_ = sec->id;
                cachedChannel_ = channel;
            } else if (const int failed = rows.ended(); failed != SQLITE_OK) {
                return readFailure(failed);
            }
        }
        if ((r = channelRow(*sec, channel)) != kOk) {
            return r;
        }
        if (storedElements(*sec, c, cachedStart_, cachedPoints_, firstElements[k], n) < n) {
            return kErrBadArgument;
        }
        if ((r = readElements(*sec, c, cachedStart_, firstElements[k], n, out)) != kOk) {
            return r;
        }
        out += n * width;
    }
    return kOk;
}

}  // namespace tolvexan::cfslib
