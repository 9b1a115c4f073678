/*
 * The checksums of an open file: checking them when descriptions and rows
 * are first used, and keeping them with what changes, in the same
 * transaction. The layouts and the hash are in cfs_checksum.cpp.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "library/cfs_checksum.h"
#include "library/cfs_file.h"
#include "library/cfs_store.h"
#include "library/cfs_util.h"

namespace tolvexan::cfslib {

namespace {

/* The name of the function the statements of runChecked give their rows to. */
#define CFS_GATHER "tolvexan_gather"

enum SumQ {
    kSqSums,
    kSqSection,
    kSqPut,
    kSqDelete,
    kSqPutTwo,
    kSqRunRecords,
    kSqRunSums,
    kSqRunChannels,
    kSqRunValues,
    kSqCount
};

/* The SQL of each statement: a switch over SumQ, so that the compiler
 * names any statement without its text. */
const char *sumSqlOf(SumQ q) {
    switch (q) {
    case kSqSums: return "SELECT part, sum FROM checksum WHERE owner = ?1 ORDER BY part";
    /* By number too, the key of version 2's table (and id that of version 1's). */
    case kSqSection: return "SELECT id, size, flags FROM section WHERE id = ?1 AND number = ?2";
    case kSqPut: return CFS_CHECKSUM_PUT "(?1, ?2, ?3)";
    case kSqDelete: return "DELETE FROM checksum WHERE owner = ?1";
    case kSqPutTwo: return CFS_CHECKSUM_PUT "(?1, ?2, ?3), (?1, ?4, ?5)";
    /* A run of sections at once (runChecked): their records by number,
     * and their rows of each table as the statements above and
     * layDescriptions read them for one section, by owner. The first
     * three give every row, in the order of the table's key (the range of
     * its first column), to the gathering function, in one step. */
    case kSqRunRecords:
        return "SELECT count(" CFS_GATHER
               "(number, id, size, flags)) FROM section "
               "WHERE number BETWEEN ?1 AND ?2";
    case kSqRunSums:
        return "SELECT count(" CFS_GATHER
               "(owner, part, sum)) FROM checksum "
               "WHERE owner BETWEEN ?1 AND ?2";
    case kSqRunChannels:
        return "SELECT count(" CFS_GATHER "(" CFS_SECTION_CHANNEL_COLUMNS
               ")) FROM section_channel WHERE section_id BETWEEN ?1 AND ?2";
    case kSqRunValues:
        return "SELECT " CFS_VAR_VALUE_COLUMNS
               " FROM var_value WHERE owner BETWEEN ?1 AND ?2 "
               "ORDER BY owner, var_no";
    case kSqCount: break;
    }
    return nullptr;
}

/* The most channel rows of a span of runChecked, whose layouts it holds at
 * once (about 130 bytes each). */
constexpr int64_t kSpanChannelRows = 512;

/* The most channel rows a check of a run keeps for operation 102 (28
 * bytes each): 32,767 sections of 8 channels. */
constexpr int64_t kMaxRunChannels = int64_t{1} << 18;

int64_t rowLength(int64_t size, int64_t index) {
    return std::min(kChunkBytes, size - index * kChunkBytes);
}

}  // namespace

sqlite3_stmt *CfsFile::sumStmt(int q, int *rc) {
    static_assert(kSqCount == sizeof sumStmts_ / sizeof sumStmts_[0], "one handle per statement");
    sqlite3_stmt *&s = sumStmts_[static_cast<size_t>(q)];
    if (s == nullptr && !gatherMade_) {
        /* Only the library's own statements may call it. */
        *rc = sqlite3_create_function_v2(db_, CFS_GATHER, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                         gatherRow, nullptr, nullptr, nullptr);
        if (*rc != SQLITE_OK) {
            return nullptr;
        }
        gatherMade_ = true;
    }
    if (s == nullptr) {
        *rc = sqlite3_prepare_v3(db_, sumSqlOf(static_cast<SumQ>(q)), -1, SQLITE_PREPARE_PERSISTENT,
                                 &s, nullptr);
        if (*rc != SQLITE_OK) {
            sqlite3_finalize(s);
            s = nullptr;
            return nullptr;
        }
    }
    /* Like every change, a write of sums touches the first page first, so
     * that the page is the journal's first record. */
    if (!sqlite3_stmt_readonly(s) && (*rc = touchFirstPage()) != SQLITE_OK) {
        return nullptr;
    }
    *rc = SQLITE_OK;
    return s;
}

void CfsFile::gatherRow(sqlite3_context *c, int n, sqlite3_value **v) {
    CfsFile *f = static_cast<CfsFile *>(sqlite3_user_data(c));
    if (f->gatherSink_ != nullptr) {
        try {
            (*f->gatherSink_)(n, v);
        } catch (...) {
            sqlite3_result_error_nomem(c);
            return;
        }
    }
    sqlite3_result_null(c);
}

int CfsFile::gathered(sqlite3_stmt *s, const GatherSink &sink) {
    gatherSink_ = &sink;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    gatherSink_ = nullptr;
    return rc;
}

void CfsFile::finalizeSumStmts() {
    for (sqlite3_stmt *&s : sumStmts_) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    gatherMade_ = false; /* the connection closes next */
}

void CfsFile::resetSums() {
    fileDirty_ = false;
    dirtySections_.clear();
    dirtyRows_.clear();
    sums_.clear();
    runChannels_.clear();
    rowBufChunk_ = -1;
    if (!running_) {
        running_.reset(new checksum::RunningSums(kChunkBytes));
    }
    running_->reset();
    if (hasStaged_ && !stagedUnbegun_ && staged_.size > 0) {
        /* Bytes written before the state was loaded: summed when placed. */
        running_->wrote(1, 1, nullptr);
    }
}

int16_t CfsFile::checkFileSums() {
    resetSums();
    Stmt s;
    /* Whether the table exists was seen in the schema (loadSchemaAndFile). */
    if (version_ >= 2 && !sumTable_) {
        return kErrNotOurs;
    }
    if (!sumTable_) {
        return kOk;
    }
    /* The sums themselves are integers, one per owner and part: checked
     * here for all of them, or for a file read lazily, which does not
     * read every section's at open, as each section's are read. */
    if (!readsLazily()) {
        /* Row by row: a condition of SQL per row costs a few microseconds. */
        if (s.prepare(db_, "SELECT owner, part, sum FROM checksum") != SQLITE_OK) {
            return kErrNotOurs;
        }
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER ||
                sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER ||
                sqlite3_column_type(s.get(), 2) != SQLITE_INTEGER ||
                sqlite3_column_int64(s.get(), 1) < checksum::kDescriptions) {
                return kErrNotOurs;
            }
        }
        if (rc != SQLITE_DONE) {
            return kErrNotOurs;
        }
    }
    if (s.prepare(db_, "SELECT sum FROM checksum WHERE owner = 0 AND part = -1") != SQLITE_OK) {
        return kErrNotOurs;
    }
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) {
        /* A file of version 1 whose edit made the table has the sum from
         * that edit's commit on; every file of version 2 has it. */
        return rc == SQLITE_DONE ? kErrNotOurs : codeFor(rc);
    }
    if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER) {
        return kErrNotOurs;
    }
    const uint64_t stored = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
    /* The descriptions loading read, laid out as checksum::fileSum lays
     * them out: the file's own values (unless loading read them too) and
     * the count of sections, which loading found to be the greatest
     * number. */
    checksum::Layout &layout = fileLayout_;
    if (!fileValuesLaid_) {
        if (s.prepare(db_, checksum::kFileValuesSql) != SQLITE_OK) {
            return kErrNotOurs;
        }
        const int vrc = checksum::addRows(s.get(), &layout);
        if (vrc != SQLITE_OK) {
            return codeFor(vrc);
        }
        layout.add(-2);
        fileValuesLaid_ = true;
    }
    layout.add(SQLITE_INTEGER).add(static_cast<int64_t>(sections_.size())).add(-2);
    return layout.sum() == stored ? kOk : kErrNotOurs;
}

void CfsFile::layRecord(const SectionRec &s, checksum::Layout *layout) {
    layout->add(SQLITE_INTEGER).add(s.id).add(SQLITE_INTEGER).add(s.size);
    layout->add(SQLITE_INTEGER).add(s.flags).add(-2);
}

int CfsFile::layDescriptions(int64_t owner, int32_t number, checksum::Layout *layout) {
    int rc = SQLITE_OK;
    /* A file read lazily read the section's record from its row by its
     * number, as part 0 would read it again. */
    const SectionRec *record = readsLazily() && number >= 1 &&
                                       number <= static_cast<int32_t>(sections_.size()) &&
                                       sections_[static_cast<size_t>(number) - 1].id == owner
                                   ? &sections_[static_cast<size_t>(number) - 1]
                                   : nullptr;
    if (record != nullptr) {
        layRecord(*record, layout);
    }
    for (int part = record != nullptr ? 1 : 0; part < 3; ++part) {
        sqlite3_stmt *s = part == 0 ? sumStmt(kSqSection, &rc)
                                    : stmt(part == 1 ? kQSectionChannels : kQSectionValues, &rc);
        if (s == nullptr) {
            return rc;
        }
        sqlite3_bind_int64(s, 1, owner);
        if (part == 0) {
            sqlite3_bind_int(s, 2, number);
        }
        rc = checksum::addRows(s, layout);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_OK) {
            return rc;
        }
        layout->add(-2);
    }
    return SQLITE_OK;
}

int CfsFile::sumDescriptions(int64_t owner, int32_t number) {
    checksum::Layout layout;
    int rc = layDescriptions(owner, number, &layout);
    if (rc != SQLITE_OK) {
        return rc;
    }
    return putSum(owner, checksum::kDescriptions, layout.sum());
}

int CfsFile::putSum(int64_t owner, int64_t part, uint64_t sum) {
    int rc;
    sqlite3_stmt *put = sumStmt(kSqPut, &rc);
    if (put == nullptr) {
        return rc;
    }
    Reset reset(put);
    sqlite3_bind_int64(put, 1, owner);
    sqlite3_bind_int64(put, 2, part);
    sqlite3_bind_int64(put, 3, static_cast<int64_t>(sum));
    return sqlite3_step(put) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
}

void CfsFile::StoredSums::take(sqlite3_value *partValue, sqlite3_value *sumValue) {
    if (sqlite3_value_type(partValue) != SQLITE_INTEGER ||
        sqlite3_value_type(sumValue) != SQLITE_INTEGER) {
        entry.damaged = true;
        return;
    }
    const int64_t part = sqlite3_value_int64(partValue);
    const uint64_t sum = static_cast<uint64_t>(sqlite3_value_int64(sumValue));
    if (part == checksum::kDescriptions) {
        haveDescriptions = true;
        descriptions = sum;
    } else if (part == static_cast<int64_t>(entry.rowCount())) {
        entry.addRow(sum);
    } else {
        entry.damaged = true;
    }
}

bool CfsFile::judgeSums(const SectionRec &sec, StoredSums *stored) const {
    SectionSums &entry = stored->entry;
    const bool pending = dirtySections_.count(sec.id) != 0;
    entry.checked = stored->haveDescriptions || entry.rowCount() > 0 || version_ >= 2;
    if (entry.checked && !entry.damaged) {
        entry.damaged = static_cast<int64_t>(entry.rowCount()) != chunkCount(sec.size) ||
                        (!stored->haveDescriptions && !pending);
    }
    return entry.checked && !entry.damaged && stored->haveDescriptions && !pending;
}

int16_t CfsFile::keepSums(int64_t id, SectionSums &&entry) {
    entry.sealRows();
    const bool damaged = entry.damaged;
    sums_.emplace(id, std::move(entry));
    return damaged ? kErrChecksum : kOk;
}

int16_t CfsFile::sectionChecked(const SectionRec &sec) {
    if (&sec == &staged_ || !sumTable_) {
        return kOk;
    }
    auto found = sums_.find(sec.id);
    if (found != sums_.end()) {
        return found->second.damaged ? kErrChecksum : kOk;
    }
    StoredSums stored;
    int rc;
    sqlite3_stmt *s = sumStmt(kSqSums, &rc);
    if (s == nullptr) {
        return readFailure(rc);
    }
    {
        Reset reset(s);
        sqlite3_bind_int64(s, 1, sec.id);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            stored.take(sqlite3_column_value(s, 0), sqlite3_column_value(s, 1));
        }
        if (rc != SQLITE_DONE) {
            return readFailure(rc);
        }
    }
    if (judgeSums(sec, &stored)) {
        checksum::Layout layout;
        if ((rc = layDescriptions(sec.id, numberOf(sec), &layout)) != SQLITE_OK) {
            return readFailure(rc);
        }
        stored.entry.damaged = layout.sum() != stored.descriptions;
    }
    return keepSums(sec.id, std::move(stored.entry));
}

void CfsFile::runChecked(int32_t first, int32_t count) {
    /* Elsewhere sections change, and are checked one by one. */
    if (!readsLazily() || !sumTable_ || count < 2) {
        return;
    }
    const int32_t last = first + count - 1;
    SectionRec *const run = sections_.data() + (first - 1);
    int rc;
    /* The records not read yet, in one statement; the run ends before the
     * first that is missing or damaged. */
    int32_t loaded = 0;
    while (loaded < count && run[loaded].id != 0) {
        ++loaded;
    }
    if (loaded < count) {
        sqlite3_stmt *s = sumStmt(kSqRunRecords, &rc);
        if (s == nullptr) {
            return;
        }
        Reset reset(s);
        sqlite3_bind_int(s, 1, first + loaded);
        sqlite3_bind_int(s, 2, last);
        bool ended = false;
        gathered(s, [&](int, sqlite3_value **v) {
            SectionRec rec;
            if (ended || loaded == count || sqlite3_value_int64(v[0]) != first + loaded ||
                !sectionRecord(v + 1, &rec)) {
                ended = true;
                return;
            }
            if (run[loaded].id == 0) {
                run[loaded] = rec;
            }
            ++loaded;
        });
    }
    /* The sections to check, by id; a damaged file may give two sections
     * one id, which sectionChecked checks once, as the first. */
    std::vector<std::pair<int64_t, int32_t>> want;
    want.reserve(static_cast<size_t>(loaded));
    for (int32_t k = 0; k < loaded; ++k) {
        if (sums_.count(run[k].id) == 0) {
            want.emplace_back(run[k].id, k);
        }
    }
    if (want.empty()) {
        return;
    }
    if (!std::is_sorted(want.begin(), want.end())) {
        std::sort(want.begin(), want.end());
    }
    want.erase(std::unique(want.begin(), want.end(),
                           [](const auto &a, const auto &b) { return a.first == b.first; }),
               want.end());
    sums_.reserve(sums_.size() + want.size());
    /* The stored sums of the span's sections, at w - from. */
    std::vector<StoredSums> storedSpan;
    size_t spanFrom = 0;
    auto stored = [&](size_t w) -> StoredSums & { return storedSpan[w - spanFrom]; };
    /* The wanted section (of from .. to) that rows of an owner belong to,
     * from at on, or to; they come by owner, so the next one is tried
     * first. */
    auto ownerAt = [&](size_t from, size_t to, size_t at, int64_t owner) -> size_t {
        if (want[at].first == owner) {
            return at;
        }
        if (at + 1 < to && want[at + 1].first == owner) {
            return at + 1;
        }
        const auto begin = want.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = want.begin() + static_cast<std::ptrdiff_t>(to);
        const auto found = std::lower_bound(begin, end, std::make_pair(owner, INT32_MIN));
        return found == end || found->first != owner ? to
                                                     : static_cast<size_t>(found - want.begin());
    };
    /* The stored sums of owners lo .. hi, each given to the wanted section
     * it belongs to; rows of other owners in the span are passed over. The
     * rows come in the order of the key, as a range of it gives them; any
     * other order leaves the span to sectionChecked. */
    auto takeSums = [&](size_t from, size_t to) {
        sqlite3_stmt *s = sumStmt(kSqRunSums, &rc);
        if (s == nullptr) {
            return false;
        }
        Reset reset(s);
        sqlite3_bind_int64(s, 1, want[from].first);
        sqlite3_bind_int64(s, 2, want[to - 1].first);
        size_t at = from;
        bool disordered = false;
        int64_t lastOwner = INT64_MIN, lastPart = INT64_MIN;
        rc = gathered(s, [&](int, sqlite3_value **v) {
            if (sqlite3_value_type(v[0]) != SQLITE_INTEGER) {
                return;
            }
            const int64_t owner = sqlite3_value_int64(v[0]);
            const bool partKnown = sqlite3_value_type(v[1]) == SQLITE_INTEGER;
            const int64_t part = partKnown ? sqlite3_value_int64(v[1]) : INT64_MIN;
            if (owner < lastOwner || (owner == lastOwner && partKnown && part <= lastPart)) {
                disordered = true;
            }
            if (owner != lastOwner || partKnown) {
                lastPart = part;
            }
            lastOwner = owner;
            const size_t found = ownerAt(from, to, at, owner);
            if (found < to) {
                at = found;
                stored(at).take(v[1], v[2]);
            }
        });
        return rc == SQLITE_DONE && !disordered;
    };
    /* The channel rows of owners lo .. hi laid out, each wanted section's
     * at [begin, end) of the bytes; rows of an owner that is not wanted are
     * passed over. Rows out of the order of the key (owners that do not
     * rise, a damaged index; channels that do not rise within an owner, or
     * are not integers) end the run, which is left for sectionChecked. */
    struct Laid {
        checksum::Layout bytes;
        std::vector<std::pair<size_t, size_t>> at;
    } laid;
    /* A file opened to read keeps the channel rows for operation 102, for
     * runs of a size that keeps them within a few MiB. */
    const int32_t channels = static_cast<int32_t>(channels_.size());
    const bool keepChannels = lazy() && channels > 0 &&
                              static_cast<int64_t>(count) * channels <= kMaxRunChannels;
    if (keepChannels) {
        runChannels_.assign(static_cast<size_t>(count) * static_cast<size_t>(channels),
                            RunChannel{});
        runChannelsFirst_ = first;
    }
    auto channelsOf = [&](int32_t k) {
        return keepChannels ? runChannels_.data() + static_cast<size_t>(k) * channels : nullptr;
    };
    auto layChannels = [&](size_t from, size_t to) {
        sqlite3_stmt *s = sumStmt(kSqRunChannels, &rc);
        if (s == nullptr) {
            return false;
        }
        Reset reset(s);
        sqlite3_bind_int64(s, 1, want[from].first);
        sqlite3_bind_int64(s, 2, want[to - 1].first);
        laid.bytes.clear();
        laid.at.assign(to - from, {0, 0});
        size_t at = from;
        bool failed = false;
        int64_t before = INT64_MIN, beforeChan = INT64_MIN;
        rc = gathered(s, [&](int n, sqlite3_value **v) {
            if (failed || sqlite3_value_type(v[0]) != SQLITE_INTEGER) {
                return;
            }
            const int64_t owner = sqlite3_value_int64(v[0]);
            if (owner < before || sqlite3_value_type(v[1]) != SQLITE_INTEGER ||
                (owner == before && sqlite3_value_int64(v[1]) <= beforeChan)) {
                failed = true;
                return;
            }
            before = owner;
            beforeChan = sqlite3_value_int64(v[1]);
            const size_t found = ownerAt(from, to, at, owner);
            if (found == to) {
                return;
            }
            std::pair<size_t, size_t> &span = laid.at[found - from];
            if (found != at || span.second == 0) {
                span.first = laid.bytes.size();
            }
            at = found;
            int64_t chan, start, points;
            float four[4];
            RunChannel *into = channelsOf(want[at].second);
            const bool decoded = into != nullptr && n == 8 &&
                                 intValue(v[1], 0, channels - 1, &chan) &&
                                 sectionChannelRow(v + 2, &start, &points, four);
            if (decoded) {
                /* Eight integers, laid out as addValue lays each one, from
                 * what was decoded (the reals' bits are what was stored). */
                const int64_t ints[8] = {owner,
                                         chan,
                                         start,
                                         points,
                                         floatBits(four[0]),
                                         floatBits(four[1]),
                                         floatBits(four[2]),
                                         floatBits(four[3])};
                for (const int64_t x : ints) {
                    laid.bytes.add(SQLITE_INTEGER).add(x);
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    checksum::addValue(v[i], &laid.bytes);
                }
            }
            span.second = laid.bytes.size();
            if (decoded) {
                RunChannel &c = into[chan];
                if (c.state == 0) {
                    c.start = static_cast<int32_t>(start);
                    c.points = static_cast<int32_t>(points);
                    std::memcpy(c.scales, four, sizeof four);
                    c.state = kRunChannelLaid;
                } else {
                    c.state = kRunChannelTwice;
                }
            }
        });
        return rc == SQLITE_DONE && !failed;
    };
    /* A statement over the values of owners lo .. hi, by owner, stepped
     * along with the wanted sections: rows of an owner that is not wanted
     * are passed over. Rows whose owners do not rise (a damaged index) end
     * the run, which is left for sectionChecked. */
    struct ByOwner {
        sqlite3_stmt *s = nullptr;
        bool more = false, failed = false;
        int64_t owner = INT64_MIN;
        void next() {
            const int64_t before = owner;
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                sqlite3_value *ownerValue = sqlite3_column_value(s, 0);
                if (sqlite3_value_type(ownerValue) == SQLITE_INTEGER) {
                    owner = sqlite3_value_int64(ownerValue);
                    more = owner >= before;
                    failed = !more;
                    return;
                }
            }
            more = false;
            failed = rc != SQLITE_DONE;
        }
        /* Lays out the rows of one owner, passing over those before it. */
        void lay(int64_t id, checksum::Layout *layout) {
            while (more && owner < id) {
                next();
            }
            while (more && owner == id) {
                checksum::addRow(s, layout);
                next();
            }
        }
    };
    checksum::Layout one;
    /* Spans of ids at most about twice as wide as the sections they hold,
     * so that ids far apart are not read through everything between, and
     * of a bounded count of channel rows, whose layouts are held at once. */
    const size_t spanMost = static_cast<size_t>(std::max<int64_t>(
        1, kSpanChannelRows / std::max<int64_t>(1, static_cast<int64_t>(channels))));
    for (size_t from = 0, to; from < want.size(); from = to) {
        for (to = from + 1;
             to < want.size() && to - from < spanMost &&
             want[to].first - want[from].first <= 2 * static_cast<int64_t>(to - from) + 64;
             ++to) {
        }
        storedSpan.assign(to - from, StoredSums{});
        spanFrom = from;
        if (!takeSums(from, to) || !layChannels(from, to)) {
            return;
        }
        ByOwner values;
        if ((values.s = sumStmt(kSqRunValues, &rc)) == nullptr) {
            return;
        }
        Reset resetValues(values.s);
        sqlite3_bind_int64(values.s, 1, want[from].first);
        sqlite3_bind_int64(values.s, 2, want[to - 1].first);
        values.next();
        for (size_t w = from; w < to; ++w) {
            const SectionRec &sec = run[want[w].second];
            /* As layDescriptions lays them out: the section's row (its
             * record, read from that row), its channel rows, its values,
             * each set ended by -2. */
            one.clear();
            layRecord(sec, &one);
            const std::pair<size_t, size_t> &span = laid.at[w - from];
            one.append(laid.bytes, span.first, span.second).add(-2);
            values.lay(sec.id, &one);
            one.add(-2);
            if (judgeSums(sec, &stored(w))) {
                stored(w).entry.damaged = one.sum() != stored(w).descriptions;
            }
        }
        if (values.failed) {
            return;
        }
        for (size_t w = from; w < to; ++w) {
            const int32_t k = want[w].second;
            if (RunChannel *c = channelsOf(k); c != nullptr && !stored(w).entry.damaged) {
                for (int32_t i = 0; i < channels; ++i) {
                    if (c[i].state == kRunChannelLaid) {
                        c[i].state = kRunChannelKept;
                    }
                }
            }
            keepSums(run[k].id, std::move(stored(w).entry));
        }
    }
}

const CfsFile::RunChannel *CfsFile::runChannel(int32_t c, int32_t n) const {
    const int64_t k = int64_t{n} - runChannelsFirst_;
    const int64_t channels = static_cast<int64_t>(channels_.size());
    if (c < 0 || c >= channels || k < 0 ||
        (k + 1) * channels > static_cast<int64_t>(runChannels_.size())) {
        return nullptr;
    }
    const RunChannel &rc = runChannels_[static_cast<size_t>(k * channels + c)];
    return rc.state == kRunChannelKept ? &rc : nullptr;
}

int16_t CfsFile::checkedRead(const SectionRec &sec, int64_t index, int64_t within, int64_t take,
                             unsigned char *dst, bool *served) {
    *served = false;
    /* For measuring only: TOLVEXAN_UNCHECKED_READS=1 skips the checks of
     * reads, to compare their cost with and without. */
    static const bool unchecked = std::getenv("TOLVEXAN_UNCHECKED_READS") != nullptr;
    if (unchecked || &sec == &staged_ || !sumTable_ || dirtyRows_.count(sec.id) != 0) {
        return kOk;
    }
    if (const int16_t r = sectionChecked(sec); r != kOk) {
        return r;
    }
    SectionSums &e = sums_[sec.id];
    if (!e.checked || index >= static_cast<int64_t>(e.rowCount())) {
        return kOk;
    }
    const int64_t chunkId = sec.id * kChunksPerSection + index;
    const int64_t length = rowLength(sec.size, index);
    if (e.verified(static_cast<size_t>(index))) {
        if (rowBufChunk_ == chunkId) {
            std::memcpy(dst, rowBuf_.data() + within, static_cast<size_t>(take));
            *served = true;
        }
        return kOk;
    }
    /* A read of the whole row sums the caller's bytes; a piece reads the
     * row into the buffer, which then serves the row's next pieces. */
    const bool whole = within == 0 && take == length;
    unsigned char *into = dst;
    if (!whole) {
        if (rowBuf_.size() < static_cast<size_t>(kChunkBytes)) {
            rowBuf_.resize(static_cast<size_t>(kChunkBytes));
        }
        rowBufChunk_ = -1;
        into = rowBuf_.data();
    }
    int rc = seekChunk(chunkId);
    if (rc == SQLITE_OK) {
        rc = sqlite3_blob_read(blob_, into, static_cast<int>(length), 0);
    }
    if (rc != SQLITE_OK) {
        return readFailure(rc);
    }
    if (checksum::of(into, static_cast<size_t>(length)) != e.row(static_cast<size_t>(index))) {
        if (whole) {
            std::memset(dst, 0, static_cast<size_t>(take));
        }
        return kErrChecksum;
    }
    e.setVerified(static_cast<size_t>(index));
    if (!whole) {
        rowBufChunk_ = chunkId;
        std::memcpy(dst, rowBuf_.data() + within, static_cast<size_t>(take));
    }
    *served = true;
    return kOk;
}

void CfsFile::wroteBytes(const SectionRec &sec, int64_t offset, int64_t bytes,
                         const unsigned char *src) {
    if (&sec == &staged_) {
        running_->wrote(offset, bytes, src);
        return;
    }
    /* An edit changed a placed section's bytes: its rows are summed again
     * before the commit, and read unchecked until then. */
    dirtyRows_.insert(sec.id);
    changedSection(sec.id);
}

void CfsFile::changedSection(int64_t id) {
    if (staged_.id != id) {
        dirtySections_.insert(id);
        sums_.erase(id);
        rowBufChunk_ = -1;
    }
}

int CfsFile::ensureSumTable() {
    if (sumTable_) {
        return SQLITE_OK;
    }
    /* A file of version 1 gets the table with its first edit; the
     * sections that edit changes, and those it adds, get their sums. */
    int rc = touchFirstPage();
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db_, checksum::kTableSql, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        sumTable_ = true;
        fileDirty_ = true;
    }
    return rc;
}

int CfsFile::sumRows(int64_t id, int64_t size) {
    int rc;
    if (rowBuf_.size() < static_cast<size_t>(kChunkBytes)) {
        rowBuf_.resize(static_cast<size_t>(kChunkBytes));
    }
    rowBufChunk_ = -1;
    for (int64_t i = 0; i < chunkCount(size); ++i) {
        const int64_t length = rowLength(size, i);
        rc = seekChunk(id * kChunksPerSection + i);
        if (rc == SQLITE_OK) {
            rc = sqlite3_blob_read(blob_, rowBuf_.data(), static_cast<int>(length), 0);
        }
        if (rc == SQLITE_OK) {
            rc = putSum(id, i, checksum::of(rowBuf_.data(), static_cast<size_t>(length)));
        }
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

int CfsFile::sumPlaced(int64_t id, int64_t size, const checksum::Layout &descriptions) {
    int rc = ensureSumTable();
    if (rc != SQLITE_OK) {
        return rc;
    }
    std::vector<uint64_t> rows;
    const bool running = running_->finish(size, &rows);
    if (running && rows.size() == 1) {
        /* A section of one row, the common case: both sums in one step. */
        running_->reset();
        sqlite3_stmt *put = sumStmt(kSqPutTwo, &rc);
        if (put == nullptr) {
            return rc;
        }
        Reset reset(put);
        sqlite3_bind_int64(put, 1, id);
        sqlite3_bind_int64(put, 2, checksum::kDescriptions);
        sqlite3_bind_int64(put, 3, static_cast<int64_t>(descriptions.sum()));
        sqlite3_bind_int64(put, 4, 0);
        sqlite3_bind_int64(put, 5, static_cast<int64_t>(rows[0]));
        rc = sqlite3_step(put) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        if (rc == SQLITE_OK) {
            fileDirty_ = true; /* the count of sections is in the file's sum */
        }
        return rc;
    }
    if (!running) {
        rc = sumRows(id, size);
    } else {
        for (size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
            rc = putSum(id, static_cast<int64_t>(i), rows[i]);
        }
    }
    running_->reset();
    if (rc == SQLITE_OK) {
        rc = putSum(id, checksum::kDescriptions, descriptions.sum());
    }
    if (rc == SQLITE_OK) {
        fileDirty_ = true; /* the count of sections is in the file's sum */
    }
    return rc;
}

int CfsFile::forgetSums(int64_t id) {
    if (id != staged_.id) {
        fileDirty_ = true; /* a removal changes the count of sections */
    }
    dirtySections_.erase(id);
    dirtyRows_.erase(id);
    sums_.erase(id);
    rowBufChunk_ = -1;
    if (id == staged_.id && running_) {
        running_->reset();
    }
    if (!sumTable_) {
        return SQLITE_OK;
    }
    int rc;
    sqlite3_stmt *s = sumStmt(kSqDelete, &rc);
    if (s == nullptr) {
        return rc;
    }
    Reset reset(s);
    sqlite3_bind_int64(s, 1, id);
    rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int16_t CfsFile::flushSums() {
    if (!fileDirty_ && dirtySections_.empty()) {
        return kOk;
    }
    int rc = ensureSumTable();
    std::vector<int64_t> ids(dirtySections_.begin(), dirtySections_.end());
    /* Rows read back hold a blob handle, which a commit must not meet. */
    struct DropAfter {
        CfsFile *f;
        ~DropAfter() { f->dropBlob(); }
    } dropAfter{this};
    std::sort(ids.begin(), ids.end());
    /* The placed sections by id, sorted like ids, to find each one's
     * number in one pass. */
    std::vector<std::pair<int64_t, size_t>> byId;
    byId.reserve(sections_.size());
    for (size_t k = 0; k < sections_.size(); ++k) {
        byId.emplace_back(sections_[k].id, k);
    }
    std::sort(byId.begin(), byId.end());
    for (size_t i = 0; rc == SQLITE_OK && i < ids.size(); ++i) {
        const int64_t id = ids[i];
        const auto at = std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, size_t{0}));
        if (at == byId.end() || at->first != id) {
            continue; /* removed since */
        }
        const auto placed = sections_.begin() + static_cast<std::ptrdiff_t>(at->second);
        rc = sumDescriptions(id, static_cast<int32_t>(placed - sections_.begin()) + 1);
        if (rc == SQLITE_OK && dirtyRows_.count(id) != 0) {
            rc = sumRows(id, placed->size);
        } else if (rc == SQLITE_OK && placed->size > 0) {
            /* A section of version 1 that an edit changed gets the sums of
             * its rows too; one placed by this library has them already. */
            int sumsRc;
            sqlite3_stmt *s = sumStmt(kSqSums, &sumsRc);
            if (s == nullptr) {
                rc = sumsRc;
            } else {
                bool any;
                {
                    Reset reset(s);
                    sqlite3_bind_int64(s, 1, id);
                    any = false;
                    while ((sumsRc = sqlite3_step(s)) == SQLITE_ROW) {
                        any = any || sqlite3_column_int64(s, 0) >= 0;
                    }
                    rc = sumsRc == SQLITE_DONE ? SQLITE_OK : sumsRc;
                }
                if (rc == SQLITE_OK && !any) {
                    rc = sumRows(id, placed->size);
                }
            }
        }
    }
    if (rc == SQLITE_OK && fileDirty_) {
        uint64_t sum = 0;
        rc = checksum::fileSum(db_, &sum);
        if (rc == SQLITE_OK) {
            rc = putSum(0, checksum::kDescriptions, sum);
        }
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    fileDirty_ = false;
    for (int64_t id : ids) {
        sums_.erase(id);
    }
    dirtySections_.clear();
    dirtyRows_.clear();
    rowBufChunk_ = -1;
    return kOk;
}

int16_t CfsFile::checks(int32_t *version, int32_t *checksums) {
    if (version == nullptr || checksums == nullptr) {
        return kErrBadArgument;
    }
    *version = version_;
    if (!sumTable_) {
        *checksums = 0;
        return kOk;
    }
    if (version_ >= 2) {
        *checksums = 1;
        return kOk;
    }
    /* Version 1 with the table: every placed section summed, or some. */
    for (const SectionRec &s : sections_) {
        if (const int16_t r = sectionChecked(s); r != kOk && r != kErrChecksum) {
            return r;
        }
        if (!sums_[s.id].checked) {
            *checksums = 2;
            return kOk;
        }
    }
    *checksums = 1;
    return kOk;
}

}  // namespace tolvexan::cfslib
