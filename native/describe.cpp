// cfs_native('describe', file, h) and cfs_native('sections', file, h, ...):
// everything in a file but its samples, as the commands give it.
//
//   [counts, file, channels] = cfs_native('describe', file, h)
// counts: [channels fileVars dsVars sections] (operation 15); file: a
// struct of comment, date, time (14), writer (description, units, value:
// file variable 0, the writer's stamp; '' and [] for a file without
// variables), fileVars (1 x fileVars - 1: description, units, type, size,
// value of file variables 1 on, by 16 and 17) and sectionVars (1 x dsVars:
// description, units, type, size); channels: 1 x channels, each number
// (from 0), name, yUnits, xUnits, dataType, className (''; the caller
// names the class), dataKind, spacing, other, as cfsGetFileChan gives
// them (18). These are the few arrays of a file's description, made here
// whole; what a file has per section comes as matrices (below), which the
// interpreter turns into structs much faster than the host converts
// arrays made here.
//
//   [flags, bytes, values, table, code] = cfs_native('sections', file, h, numbers, chans, types, sizes)
// What data sections `numbers` (from 1) hold besides their samples: flags
// and bytes (rows, one entry a section), values (a cell of a row per
// section variable of `types` and `sizes` and a column per section, [] for
// a type that holds no value), and table, the fields of channels `chans`
// (from 0) as matrices of a row per channel and a column per section:
// points, yScale, yOffset, xScale, xOffset, startOffset; and kinds and
// which, rows that say which sections describe the chosen channels alike
// (the same six fields of each, bit for bit): kinds holds the columns
// (from 1) of the first section of each kind, in order, and which(i) the
// kind (from 1, into kinds) of section column i, so that a caller makes a
// kind's structs once and shares them. code: the first error result of an
// operation that gives one (0 when none did).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "commands/variables/var_values.h"
#include "gateway/arguments.h"
#include "native/native.h"
#include "native/section_table.h"
#include "platform/cfs_library.h"

namespace tolvexan::native {

namespace {

// A variable's value read by the type and size that the file describes it
// with (a text cut to its size); [] for a type that holds no value.
mxArray *fileValue(int32_t handle, int32_t varNo, int16_t type, int16_t size) {
    if (type < 2 || type > 7) return mxCreateDoubleMatrix(0, 0, mxREAL);
    std::vector<char> area(CFS_VAR_VALUE_AREA + 1, '\0');
    cfs::getVarVal(handle, varNo, 0, 0, area.data());
    mxArray *value[1] = {nullptr};
    vars::valueOut(value, 0, area.data(), type, type == 7, size < 0 ? 0 : size);
    return value[0];
}

// A variable's description as the library gives it (operation 16): its
// type code is the signed byte the library writes.
struct VarDesc {
    int16_t type = 0, size = 0;
    char units[CFS_VARDESC_UNITS_LEN] = {}, description[CFS_VARDESC_DESC_LEN] = {};
};
VarDesc varDesc(int32_t handle, int32_t varNo, int32_t kind) {
    VarDesc d;
    uint8_t type[2] = {};
    cfs::getVarDesc(handle, varNo, kind, &d.size, type, d.units, d.description);
    d.type = static_cast<int8_t>(type[0]);
    return d;
}

mxArray *scalar(double v) { return mxCreateDoubleScalar(v); }

// The kinds of ns sections whose descriptions are the columns of the
// nf matrices `fields` (nk rows each): kinds[j] the first column of kind j,
// which[i] the kind of column i. Columns are alike when their bytes are.
void sectionKinds(const double *const *fields, int nf, std::size_t nk, std::size_t ns,
                  std::vector<double> *kinds, std::vector<double> *which) {
    // A field's value as its bits, so that a -0 or a NaN compares as itself.
    const auto bits = [&](int f, std::size_t column, std::size_t row) {
        uint64_t b = 0;
        std::memcpy(&b, fields[f] + column * nk + row, sizeof b);
        return b;
    };
    const auto alike = [&](std::size_t a, std::size_t b) {
        for (int f = 0; f < nf; ++f)
            for (std::size_t e = 0; e < nk; ++e)
                if (bits(f, a, e) != bits(f, b, e)) return false;
        return true;
    };
    // Kinds by a hash of their bits; alike() decides. Most files describe
    // every section as the one before, which is tried first, unhashed.
    std::unordered_multimap<uint64_t, std::size_t> seen;
    std::vector<std::size_t> first;
    which->assign(ns, 0);
    std::size_t last = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        if (i > 0 && alike(first[last], i)) {
            (*which)[i] = static_cast<double>(last + 1);
            continue;
        }
        uint64_t hash = 14695981039346656037ull;
        for (int f = 0; f < nf; ++f)
            for (std::size_t e = 0; e < nk; ++e) hash = (hash ^ bits(f, i, e)) * 1099511628211ull;
        hash ^= hash >> 32;
        std::size_t kind = first.size();
        const auto range = seen.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (alike(first[it->second], i)) {
                kind = it->second;
                break;
            }
        if (kind == first.size()) {
            first.push_back(i);
            seen.emplace(hash, kind);
        }
        last = kind;
        (*which)[i] = static_cast<double>(kind + 1);
    }
    kinds->resize(first.size());
    for (std::size_t j = 0; j < first.size(); ++j) (*kinds)[j] = static_cast<double>(first[j] + 1);
}
mxArray *text(const char *t) {
    mxArray *out[1] = {nullptr};
    setText(out, 0, t);
    return out[0];
}

}  // namespace

void describe(const Args &in, int, mxArray *outputs[]) {
    const int32_t h = static_cast<int32_t>(in.integer(2, "h", INT32_MIN, INT32_MAX));
    int16_t nch = 0, nfv = 0, ndv = 0, nsec = 0;
    cfs::getFileInfo(h, &nch, &nfv, &ndv, &nsec);
    mxArray *counts = mxCreateDoubleMatrix(1, 4, mxREAL);
    double *c = mxGetPr(counts);
    c[0] = nch;
    c[1] = nfv;
    c[2] = ndv;
    c[3] = nsec;

    char time[CFS_GENINFO_TIME_LEN] = {}, date[CFS_GENINFO_DATE_LEN] = {},
         comment[CFS_GENINFO_COMMENT_LEN] = {};
    cfs::getGenInfo(h, time, date, comment);
    const char *fileFields[] = {"comment", "date", "time", "writer", "fileVars", "sectionVars"};
    mxArray *file = mxCreateStructMatrix(1, 1, 6, fileFields);
    mxSetFieldByNumber(file, 0, 0, text(comment));
    mxSetFieldByNumber(file, 0, 1, text(date));
    mxSetFieldByNumber(file, 0, 2, text(time));

    const int channels = std::max<int>(nch, 0);
    const char *chanFields[] = {"number",    "name",     "yUnits",  "xUnits", "dataType",
                                "className", "dataKind", "spacing", "other"};
    mxArray *chans = mxCreateStructMatrix(1, channels, 9, chanFields);
    for (int k = 0; k < channels; ++k) {
        char name[CFS_CHAN_NAME_LEN] = {}, yUnits[CFS_CHAN_UNITS_LEN] = {},
             xUnits[CFS_CHAN_UNITS_LEN] = {};
        // The library writes a byte field into the first byte of its area.
        int8_t dataType[2] = {}, dataKind[2] = {};
        int16_t spacing = 0, other = 0;
        cfs::getFileChan(h, k, name, yUnits, xUnits, dataType, dataKind, &spacing, &other);
        mxSetFieldByNumber(chans, k, 0, scalar(k));
        mxSetFieldByNumber(chans, k, 1, text(name));
        mxSetFieldByNumber(chans, k, 2, text(yUnits));
        mxSetFieldByNumber(chans, k, 3, text(xUnits));
        mxSetFieldByNumber(chans, k, 4, scalar(dataType[0]));
        mxSetFieldByNumber(chans, k, 5, text(""));
        mxSetFieldByNumber(chans, k, 6, scalar(dataKind[0]));
        mxSetFieldByNumber(chans, k, 7, scalar(spacing));
        mxSetFieldByNumber(chans, k, 8, scalar(other));
    }

    // Variables from, of kind (0 file, 1 section), each with its value or not.
    const char *varFields[] = {"description", "units", "type", "size", "value"};
    const auto variables = [&](int from, int count, int32_t kind, bool values) {
        const int n = std::max(count - from, 0);
        mxArray *vars = mxCreateStructMatrix(1, n, values ? 5 : 4, varFields);
        for (int i = 0; i < n; ++i) {
            const VarDesc d = varDesc(h, from + i, kind);
            mxSetFieldByNumber(vars, i, 0, text(d.description));
            mxSetFieldByNumber(vars, i, 1, text(d.units));
            mxSetFieldByNumber(vars, i, 2, scalar(d.type));
            mxSetFieldByNumber(vars, i, 3, scalar(d.size));
            if (values) mxSetFieldByNumber(vars, i, 4, fileValue(h, from + i, d.type, d.size));
        }
        return vars;
    };
    // File variable 0 is the writer's stamp; the file's own variables follow.
    const char *writerFields[] = {"description", "units", "value"};
    mxArray *writer = mxCreateStructMatrix(1, 1, 3, writerFields);
    if (nfv > 0) {
        const VarDesc d = varDesc(h, 0, 0);
        mxSetFieldByNumber(writer, 0, 0, text(d.description));
        mxSetFieldByNumber(writer, 0, 1, text(d.units));
        mxSetFieldByNumber(writer, 0, 2, fileValue(h, 0, d.type, d.size));
    } else {
        const mwSize none[2] = {0, 0};
        mxSetFieldByNumber(writer, 0, 0, mxCreateCharArray(2, none));
        mxSetFieldByNumber(writer, 0, 1, mxCreateCharArray(2, none));
        mxSetFieldByNumber(writer, 0, 2, mxCreateDoubleMatrix(0, 0, mxREAL));
    }
    mxSetFieldByNumber(file, 0, 3, writer);
    mxSetFieldByNumber(file, 0, 4, variables(1, nfv, 0, true));
    mxSetFieldByNumber(file, 0, 5, variables(0, ndv, 1, false));
    outputs[0] = counts;
    outputs[1] = file;
    outputs[2] = chans;
}

void sections(const Args &in, int, mxArray *outputs[]) {
    const int32_t h = static_cast<int32_t>(in.integer(2, "h", INT32_MIN, INT32_MAX));
    std::size_t ns = 0, nk = 0, nv = 0, nsizes = 0;
    const double *numbersIn = in.row(3, "numbers", &ns);
    const double *chansIn = in.row(4, "chans", &nk);
    const double *typesIn = in.row(5, "types", &nv);
    const double *sizesIn = in.row(6, "sizes", &nsizes);
    if (nsizes != nv) in.refuse("sizes", "a row as long as types");
    // Every argument checked before the library is called.
    std::vector<int32_t> numbers(ns), chans(nk);
    std::vector<int16_t> types(nv), sizes(nv);
    for (std::size_t i = 0; i < ns; ++i)
        numbers[i] = static_cast<int32_t>(in.element(numbersIn, i, "numbers", 1, INT32_MAX));
    for (std::size_t k = 0; k < nk; ++k)
        chans[k] = static_cast<int32_t>(in.element(chansIn, k, "chans", 0, INT32_MAX));
    for (std::size_t v = 0; v < nv; ++v) {
        types[v] = static_cast<int16_t>(in.element(typesIn, v, "types", INT16_MIN, INT16_MAX));
        sizes[v] = static_cast<int16_t>(in.element(sizesIn, v, "sizes", INT16_MIN, INT16_MAX));
    }

    int16_t code = 0;
    const auto keep = [&](int16_t r) {
        if (code == 0 && r < 0) code = r;
    };
    std::vector<double> flags(ns), bytes(ns);
    keep(sectionsFlagsSizes(h, numbers, flags.data(), bytes.data()));

    // Values by the type and size that the file describes each variable
    // with; none (an empty cell) for a type that holds no value.
    mxArray *values = mxCreateCellMatrix(nv, ns);
    for (std::size_t v = 0; v < nv; ++v)
        keep(sectionsVariable(h, static_cast<int32_t>(v), types[v], sizes[v], numbers, values, nv,
                              v));
    for (std::size_t i = 0; i < nv * ns; ++i)
        if (!mxGetCell(values, i)) mxSetCell(values, i, mxCreateDoubleMatrix(0, 0, mxREAL));

    // Matrices only: the interpreter makes the structs from them much
    // faster than arrays made here, each of which the host converts.
    const char *tableFields[] = {"points",  "yScale",      "yOffset", "xScale",
                                 "xOffset", "startOffset", "kinds",   "which"};
    mxArray *table = mxCreateStructMatrix(1, 1, 8, tableFields);
    double *field[6];
    for (int f = 0; f < 6; ++f) {
        mxArray *m = mxCreateDoubleMatrix(nk, ns, mxREAL);
        field[f] = mxGetPr(m);
        mxSetFieldByNumber(table, 0, f, m);
    }
    for (std::size_t k = 0; k < nk; ++k) {
        ChannelFields out{
            field[5] + k, field[0] + k, field[1] + k, field[2] + k, field[3] + k, field[4] + k, nk};
        keep(sectionsChannel(h, chans[k], numbers, out));
    }
    const auto row = [](const std::vector<double> &v) {
        mxArray *m = mxCreateDoubleMatrix(1, v.size(), mxREAL);
        if (!v.empty()) std::memcpy(mxGetPr(m), v.data(), v.size() * sizeof(double));
        return m;
    };
    std::vector<double> kinds, which;
    sectionKinds(field, 6, nk, ns, &kinds, &which);
    mxSetFieldByNumber(table, 0, 6, row(kinds));
    mxSetFieldByNumber(table, 0, 7, row(which));
    outputs[0] = row(flags);
    outputs[1] = row(bytes);
    outputs[2] = values;
    outputs[3] = table;
    outputs[4] = mxCreateDoubleScalar(code);
}

}  // namespace tolvexan::native
