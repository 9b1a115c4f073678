/*
 * Fuzz harness for damaged files: a valid file of the library is built
 * once; each input is a list of edits applied to a copy of it: byte edits
 * (overwrites, truncation, extension, pages copied or zeroed) and changes
 * made through SQLite (a column set to a value of any type, a row deleted
 * or copied under another key), which leave a sound database that is no
 * longer a consistent file of the library. The copy is opened read-only and
 * to edit; whatever opens is read through every reading operation
 * (ReadBack), and closed.
 *
 * Checks: a refused open answers -3, records it, and leaves the file byte
 * for byte and nothing beside it; an accepted one answers every read with
 * a value in range or a recorded -3 or -12 (or -4 once found damaged), never
 * writes outside the areas given, gives element counts and values that
 * agree with the section's bytes, and the file is still unchanged after
 * closing.
 */
#include <sqlite3.h>

#include <map>

#include "fuzz_support.h"

using namespace cfsfuzz;

namespace {

constexpr size_t kPage = 4096; /* the pages of a new file */
constexpr int kMaxEdits = 16;

std::string &original() {
    static std::string bytes;
    return bytes;
}
std::string damagedPath() { return ScratchDir::instance().file("damaged.cfs"); }

CfsVarDesc desc(const char *name, uint8_t type, const char *units, int16_t size) {
    CfsVarDesc d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.description, name, sizeof d.description);
    d.varType = type;
    std::strncpy(d.units, units, sizeof d.units);
    d.varSize = size;
    return d;
}

std::vector<uint8_t> pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

void writeAll(int16_t h, const std::vector<uint8_t> &bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = std::min<size_t>(65528, bytes.size() - done);
        FUZZ_CHECK(ops().writeData(h, 0, static_cast<int32_t>(done), static_cast<int32_t>(n),
                                   bytes.data() + done) == 0,
                   "template: write failed");
        done += n;
    }
}

/* The template: three channels (two interleaved int16/int32 and a double),
 * file variables of three types, two section variables, and sections of
 * 5000 bytes, 1.2 MiB (two chunks) and none; then edited once. */
void buildTemplate() {
    const std::string path = ScratchDir::instance().file("template.cfs");
    CfsVarDesc fileVars[3] = {desc("Count", 2, "n", 0), desc("Gain", 6, "x", 0),
                              desc("Who", 7, "", 10)};
    CfsVarDesc dsVars[2] = {desc("Sweep", 4, "", 0), desc("Note", 7, "", 5)};
    const int16_t h = ops().create(path.c_str(), "template", 1024, 3, fileVars, dsVars, 3, 2);
    FUZZ_CHECK(h >= 0, "template: create gave %d", h);
    FUZZ_CHECK(ops().setFileChan(h, 0, "left", "mV", "ms", 2, 0, 6, 1) == 0 &&
                   ops().setFileChan(h, 1, "right", "uA", "ms", 4, 1, 6, 0) == 0 &&
                   ops().setFileChan(h, 2, "level", "V", "s", 6, 0, 8, -1) == 0,
               "template: channels");
    const int16_t count = 7;
    const double gain = 2.5;
    FUZZ_CHECK(ops().setVarVal(h, 0, 0, 0, &count) == 0 &&
                   ops().setVarVal(h, 1, 0, 0, &gain) == 0 &&
                   ops().setVarVal(h, 2, 0, 0, "someone") == 0,
               "template: file variables");
    /* Section 1: 5000 bytes, the int16 and int32 channels interleaved. */
    writeAll(h, pattern(5000, 1));
    const int32_t sweep = 1;
    FUZZ_CHECK(ops().setDSChan(h, 0, 0, 0, 800, 1.5f, 0.25f, 0.001f, 0) == 0 &&
                   ops().setDSChan(h, 1, 0, 2, 800, 1, 0, 0.001f, 0) == 0 &&
                   ops().setDSChan(h, 2, 0, 4800, 25, 1, 0, 1, 0) == 0 &&
                   ops().setVarVal(h, 0, 1, 0, &sweep) == 0 &&
                   ops().setVarVal(h, 1, 1, 0, "first") == 0 && ops().insertDS(h, 0, 3) == 0,
               "template: section 1");
    /* Section 2: 1.2 MiB, over a chunk boundary. */
    writeAll(h, pattern(1258291, 2));
    FUZZ_CHECK(ops().setDSChan(h, 2, 0, 0, 157286, 1, 0, 1, 0) == 0 &&
                   ops().appendDS(h, 0, 0x8001) == 0,
               "template: section 2");
    /* Section 3: no bytes, but points that would need some. */
    FUZZ_CHECK(ops().setDSChan(h, 0, 0, 10, 1000, 1, 0, 1, 0) == 0 &&
                   ops().appendDS(h, 0, 0) == 0 && ops().close(h) == 0,
               "template: section 3");
    const int16_t e = ops().open(path.c_str(), 1, 0);
    FUZZ_CHECK(e >= 0 && ops().setComment(e, "edited template") == 0 &&
                   ops().setVarVal(e, 1, 1, 2, "second") == 0 && ops().close(e) == 0,
               "template: edit");
    original() = slurp(path);
    FUZZ_CHECK(original().size() % kPage == 0 && original().size() >= 8 * kPage,
               "template: %zu bytes", original().size());
    FUZZ_CHECK(unlink(path.c_str()) == 0, "template: unlink");
    takeRecord();
}

/* ---- Edits ---- */

/* The tables, their columns and their keys, for changes made through SQL. */
struct TableInfo {
    const char *name;
    std::vector<const char *> columns;
    const char *key; /* row value of the primary key */
};
const TableInfo kTableInfo[] = {
    {"channel",
     {"chan", "name", "y_units", "x_units", "data_type", "data_kind", "spacing", "other"},
     "chan"},
    {"chunk", {"id", "data"}, "id"},
    {"file",
     {"id", "time", "date", "comment", "block_size", "channels", "file_vars", "ds_vars"},
     "id"},
    {"section", {"id", "number", "size", "flags"}, "id"},
    {"section_channel",
     {"section_id", "chan", "start_offset", "points", "y_scale", "y_offset", "x_scale", "x_offset"},
     "(section_id, chan)"},
    {"var_desc", {"kind", "var_no", "description", "type", "units", "size"}, "(kind, var_no)"},
    {"var_value", {"owner", "var_no", "value"}, "(owner, var_no)"},
    {"checksum", {"owner", "part", "sum"}, "(owner, part)"},
};

/* A value of any storage class for a changed column:
 *   0 an integer (Reader::number), 1 a 64-bit integer, 2 a real,
 *   3 a text, 4 a blob, 5 null, 6 the old value plus an integer. */
void bindValue(Reader &r, sqlite3_stmt *s, int index, int kind) {
    switch (kind) {
    case 0: sqlite3_bind_int(s, index, r.number()); break;
    case 1: {
        const uint64_t hi = r.u32();
        sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>((hi << 32) | r.u32()));
        break;
    }
    case 2: {
        const uint64_t hi = r.u32();
        const uint64_t bits = (hi << 32) | r.u32();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        sqlite3_bind_double(s, index, d);
        break;
    }
    case 3:
    case 4: {
        std::string bytes(r.byte() % 40, '\0');
        r.bytes(&bytes[0], bytes.size());
        if (bytes.size() % 2 == 0) {
            sqlite3_bind_text(s, index, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
        }
        break;
    }
    case 5: sqlite3_bind_null(s, index); break;
    default: sqlite3_bind_int(s, index, r.number()); break;
    }
}

/* A change through SQL to one row (or all rows) of a table: a column set,
 * the row deleted, or the row copied under another key. The file is
 * written, changed by SQLite, and read back; a change SQLite refuses (a
 * constraint, or a file it finds damaged) changes nothing. */
void sqlEdit(Reader &r, std::string *b) {
    const TableInfo &t = kTableInfo[r.byte() % (sizeof kTableInfo / sizeof kTableInfo[0])];
    const uint8_t what = r.byte();
    const char *column = t.columns[r.byte() % t.columns.size()];
    const int row = r.byte() % 8;
    const int kind = r.byte() % 7;
    const bool allRows = row == 7;
    const std::string which = allRows ? std::string("1")
                                      : std::string(t.key) + " = (SELECT " + t.key + " FROM " +
                                            t.name + " ORDER BY " + t.key + " LIMIT 1 OFFSET " +
                                            std::to_string(row) + ")";
    std::string sql;
    switch (what % 4) {
    case 0:
    case 1:
        sql = std::string("UPDATE ") + t.name + " SET " + column + " = " +
              (kind == 6 ? std::string(column) + " + ?1" : std::string("?1")) + " WHERE " + which;
        break;
    case 2: sql = std::string("DELETE FROM ") + t.name + " WHERE " + which; break;
    default: {
        /* The row again, with the column changed (a key, most usefully). */
        std::string cols, vals;
        for (const char *c : t.columns) {
            cols += std::string(cols.empty() ? "" : ", ") + c;
            vals += std::string(vals.empty() ? "" : ", ") +
                    (std::strcmp(c, column) == 0 ? std::string("?1") : std::string(c));
        }
        sql = std::string("INSERT INTO ") + t.name + "(" + cols + ") SELECT " + vals + " FROM " +
              t.name + " WHERE " + which;
        break;
    }
    }
    const std::string path = ScratchDir::instance().file("edit.cfs");
    spit(path, *b);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            bindValue(r, s, 1, kind);
            sqlite3_step(s);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    *b = slurp(path);
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
}

void edit(Reader &r, std::string *b) {
    const size_t pages = std::max<size_t>(b->size() / kPage, 1);
    auto pageAt = [&](uint8_t p, uint16_t within) -> size_t {
        return (p % pages) * kPage + within % kPage;
    };
    auto put = [&](size_t at, uint8_t v) {
        if (at < b->size()) {
            (*b)[at] = static_cast<char>(v);
        }
    };
    switch (r.byte() % 10) {
    case 0: { /* overwrite anywhere */
        const size_t at = b->empty() ? 0 : r.u32() % b->size();
        const size_t n = r.byte() % 32 + 1;
        for (size_t i = 0; i < n; ++i) {
            put(at + i, r.byte());
        }
        break;
    }
    case 1: { /* overwrite within a page */
        const uint8_t p = r.byte();
        const size_t at = pageAt(p, r.u16());
        const size_t n = r.byte() % 16 + 1;
        for (size_t i = 0; i < n; ++i) {
            put(at + i, r.byte());
        }
        break;
    }
    case 2: { /* one byte of a page */
        const uint8_t p = r.byte();
        const size_t at = pageAt(p, r.u16());
        put(at, r.byte());
        break;
    }
    case 3: /* cut */ b->resize(r.u32() % (b->size() + 1)); break;
    case 4: { /* extend */
        const size_t n = r.u16() + (r.byte() % 3) * kPage;
        const uint8_t fill = r.byte();
        b->append(n, static_cast<char>(fill));
        break;
    }
    case 5: { /* a page copied over another */
        const size_t from = pageAt(r.byte(), 0), to = pageAt(r.byte(), 0);
        if (from + kPage <= b->size() && to + kPage <= b->size() && to != 0) {
            b->replace(to, kPage, b->substr(from, kPage));
        }
        break;
    }
    case 6: { /* a byte of a page changed by a delta */
        const uint8_t p = r.byte();
        const size_t at = pageAt(p, r.u16());
        const uint8_t delta = r.byte();
        if (at < b->size()) {
            (*b)[at] = static_cast<char>(static_cast<uint8_t>((*b)[at]) + delta);
        }
        break;
    }
    case 7: { /* a 32-bit field of the database header */
        const size_t at = (r.byte() % 25) * 4;
        const uint32_t v = r.u32();
        for (int i = 0; i < 4; ++i) {
            put(at + static_cast<size_t>(i), static_cast<uint8_t>(v >> (24 - 8 * i)));
        }
        break;
    }
    case 9: sqlEdit(r, b); break;
    default: { /* a page zeroed (page 1 after its header) */
        const size_t at = pageAt(r.byte(), 0);
        const size_t from = at == 0 ? 100 : at;
        if (at + kPage <= b->size()) {
            std::fill(b->begin() + static_cast<long>(from),
                      b->begin() + static_cast<long>(at + kPage), '\0');
        }
        break;
    }
    }
}

void runOne(const uint8_t *data, size_t size) {
    Reader r(data, size);
    std::string bytes = original();
    for (int i = 0; i < kMaxEdits && !r.empty(); ++i) {
        edit(r, &bytes);
    }
    const std::string path = damagedPath();
    spit(path, bytes);
    const std::vector<std::string> dir = entries(ScratchDir::instance().path());
    FUZZ_CHECK(takeRecord().result == 0, "a refusal left over");
    for (int32_t enableWrite = 0; enableWrite < 2; ++enableWrite) {
        const int16_t h = ops().open(path.c_str(), enableWrite, 0);
        if (h < 0) {
            const Record rec = takeRecord();
            FUZZ_CHECK(h == -3, "open (enableWrite %d) of a damaged file gave %d", enableWrite, h);
            FUZZ_CHECK(rec.result == 1 && rec.handle == -1 && rec.operation == 13 &&
                           rec.error == -3,
                       "refused open recorded %d: (%d, %d, %d)", rec.result, rec.handle,
                       rec.operation, rec.error);
        } else {
            FUZZ_CHECK(takeRecord().result == 0, "open succeeded and recorded a refusal");
            ReadBack reading(h, false);
            reading.all();
            const int16_t c = ops().close(h);
            FUZZ_CHECK(c == 0 || (reading.damageFound && c == -4), "close gave %d", c);
            takeRecord();
        }
        FUZZ_CHECK(slurp(path) == bytes, "the file changed (enableWrite %d, open gave %d)",
                   enableWrite, h);
        FUZZ_CHECK(entries(ScratchDir::instance().path()) == dir,
                   "the directory changed (enableWrite %d)", enableWrite);
    }
    FUZZ_CHECK(unlink(path.c_str()) == 0, "cannot remove the damaged file");
}

/* ---- Seeds: edits aimed at each table's pages ---- */

std::vector<std::vector<uint8_t>> seeds() {
    /* Where the tables are, as SQLite itself reports it. */
    const std::string path = ScratchDir::instance().file("seeds.cfs");
    spit(path, original());
    std::map<std::string, int> roots;
    sqlite3 *db = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
               "seeds: open");
    sqlite3_stmt *s = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_schema", -1, &s,
                                  nullptr) == SQLITE_OK,
               "seeds: schema");
    while (sqlite3_step(s) == SQLITE_ROW) {
        roots[reinterpret_cast<const char *>(sqlite3_column_text(s, 0))] = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    unlink(path.c_str());

    std::vector<std::vector<uint8_t>> all;
    all.push_back({}); /* the file as it is: it must open */
    auto page = [](int p) { return static_cast<uint8_t>(p - 1); };
    for (const auto &[name, root] : roots) {
        /* The page type, the cell count, a cell pointer, and bytes of the
         * last cells (rows are stored from the end of the page). */
        const uint16_t offsets[] = {0, 3, 4, 8, 9, 65535, 65534, 65530, 65520, 65500, 65440};
        for (uint16_t at : offsets) {
            Writer w;
            w.byte(2).byte(page(root)).u16(at).byte(0x7F);
            all.push_back(w.data());
            Writer d;
            d.byte(6).byte(page(root)).u16(at).byte(1);
            all.push_back(d.data());
        }
    }
    const size_t pages = original().size() / kPage;
    {
        Writer w; /* cut by one page */
        w.byte(3).u32(static_cast<uint32_t>(original().size() - kPage));
        all.push_back(w.data());
    }
    {
        Writer w; /* a page more */
        w.byte(4).u16(0).byte(1).byte(0);
        all.push_back(w.data());
    }
    for (uint32_t count : {0u, static_cast<uint32_t>(pages + 1)}) {
        Writer w; /* the page count in the header: 0 makes SQLite go by the length */
        w.byte(7).byte(7).u32(count);
        all.push_back(w.data());
    }
    /* Changes through SQL: each column of each table nudged by one in a
     * row, each table's first row deleted, rows copied under another key. */
    for (uint8_t t = 0; t < sizeof kTableInfo / sizeof kTableInfo[0]; ++t) {
        for (uint8_t c = 0; c < kTableInfo[t].columns.size(); ++c) {
            Writer w;
            w.byte(9).byte(t).byte(0).byte(c).byte(c % 3).byte(6).number(1);
            all.push_back(w.data());
        }
        Writer d;
        d.byte(9).byte(t).byte(2).byte(0).byte(0).byte(0);
        all.push_back(d.data());
        Writer i;
        i.byte(9).byte(t).byte(3).byte(0).byte(1).byte(0).number(77);
        all.push_back(i.data());
    }
    for (size_t p = 1; p < pages; p += 3) {
        Writer w; /* a data page zeroed, or replaced by another */
        w.byte(8).byte(static_cast<uint8_t>(p));
        all.push_back(w.data());
        Writer c;
        c.byte(5).byte(static_cast<uint8_t>(p + 1)).byte(static_cast<uint8_t>(p));
        all.push_back(c.data());
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    buildTemplate();
    writeSeedsIfAsked(seeds());
    /* The template itself opens both ways and reads cleanly. */
    runOne(nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    runOne(data, size);
    return 0;
}
