// cfs_native('describe', file, h) and cfs_native('sections', file, h, ...):
// everything in a file but its samples, as the commands give it.
//
//   [counts, gen, chans, fileVars, sectionVars] = cfs_native('describe', file, h)
// counts: [channels fileVars dsVars sections] (operation 15); gen: {time,
// date, comment} (14); chans: a 7 x channels cell, one column per channel
// as cfsGetFileChan gives it (18); fileVars: 5 x fileVars {description;
// units; type; size; value}, file variable 0 (the writer's stamp) first
// (16, 17); sectionVars: 4 x dsVars {description; units; type; size}.
//
//   [flags, bytes, values, table, code] = cfs_native('sections', file, h, numbers, chans, types, sizes)
// What data sections `numbers` (from 1) hold besides their samples: flags
// and bytes (rows, one entry a section), values (a cell of a row per
// section variable of `types` and `sizes` and a column per section, [] for
// a type that holds no value), and table, the fields of channels `chans`
// (from 0) as matrices of a row per channel and a column per section:
// points, yScale, yOffset, xScale, xOffset, startOffset. code: the first
// error result of an operation that gives one (0 when none did).
#include <algorithm>
#include <cstring>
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

mxArray *scalar(double v) { return mxCreateDoubleScalar(v); }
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
    mxArray *gen = mxCreateCellMatrix(1, 3);
    mxSetCell(gen, 0, text(time));
    mxSetCell(gen, 1, text(date));
    mxSetCell(gen, 2, text(comment));

    const int channels = std::max<int>(nch, 0);
    mxArray *chans = mxCreateCellMatrix(7, channels);
    for (int k = 0; k < channels; ++k) {
        char name[CFS_CHAN_NAME_LEN] = {}, yUnits[CFS_CHAN_UNITS_LEN] = {},
             xUnits[CFS_CHAN_UNITS_LEN] = {};
        // The library writes a byte field into the first byte of its area.
        int8_t dataType[2] = {}, dataKind[2] = {};
        int16_t spacing = 0, other = 0;
        cfs::getFileChan(h, k, name, yUnits, xUnits, dataType, dataKind, &spacing, &other);
        const std::size_t at = static_cast<std::size_t>(k) * 7;
        mxSetCell(chans, at, text(name));
        mxSetCell(chans, at + 1, text(yUnits));
        mxSetCell(chans, at + 2, text(xUnits));
        mxSetCell(chans, at + 3, scalar(dataType[0]));
        mxSetCell(chans, at + 4, scalar(dataKind[0]));
        mxSetCell(chans, at + 5, scalar(spacing));
        mxSetCell(chans, at + 6, scalar(other));
    }

    const auto descriptions = [&](int count, int32_t kind, int rows) {
        mxArray *cells = mxCreateCellMatrix(rows, std::max(count, 0));
        for (int v = 0; v < count; ++v) {
            int16_t size = 0;
            uint8_t type[2] = {};
            char units[CFS_VARDESC_UNITS_LEN] = {}, description[CFS_VARDESC_DESC_LEN] = {};
            cfs::getVarDesc(h, v, kind, &size, type, units, description);
            const std::size_t at = static_cast<std::size_t>(v) * rows;
            const int16_t code = static_cast<int8_t>(type[0]);
            mxSetCell(cells, at, text(description));
            mxSetCell(cells, at + 1, text(units));
            mxSetCell(cells, at + 2, scalar(code));
            mxSetCell(cells, at + 3, scalar(size));
            if (rows == 5) mxSetCell(cells, at + 4, fileValue(h, v, code, size));
        }
        return cells;
    };
    outputs[0] = counts;
    outputs[1] = gen;
    outputs[2] = chans;
    outputs[3] = descriptions(nfv, 0, 5);
    outputs[4] = descriptions(ndv, 1, 4);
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
        keep(sectionsVariable(h, static_cast<int32_t>(v), types[v], sizes[v], numbers, values, nv, v));
    for (std::size_t i = 0; i < nv * ns; ++i)
        if (!mxGetCell(values, i)) mxSetCell(values, i, mxCreateDoubleMatrix(0, 0, mxREAL));

    // Matrices only: the interpreter makes the structs from them much
    // faster than arrays made here, each of which the host converts.
    const char *tableFields[] = {"points", "yScale", "yOffset", "xScale", "xOffset", "startOffset"};
    mxArray *table = mxCreateStructMatrix(1, 1, 6, tableFields);
    double *field[6];
    for (int f = 0; f < 6; ++f) {
        mxArray *m = mxCreateDoubleMatrix(nk, ns, mxREAL);
        field[f] = mxGetPr(m);
        mxSetFieldByNumber(table, 0, f, m);
    }
    for (std::size_t k = 0; k < nk; ++k) {
        ChannelFields out{field[5] + k, field[0] + k, field[1] + k, field[2] + k,
                          field[3] + k, field[4] + k, nk};
        keep(sectionsChannel(h, chans[k], numbers, out));
    }
    const auto row = [](const std::vector<double> &v) {
        mxArray *m = mxCreateDoubleMatrix(1, v.size(), mxREAL);
        if (!v.empty()) std::memcpy(mxGetPr(m), v.data(), v.size() * sizeof(double));
        return m;
    };
    outputs[0] = row(flags);
    outputs[1] = row(bytes);
    outputs[2] = values;
    outputs[3] = table;
    outputs[4] = mxCreateDoubleScalar(code);
}

}  // namespace tolvexan::native
