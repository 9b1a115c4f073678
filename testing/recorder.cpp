/*
 * Answers library operations from a script and logs the calls, so that a test can check afterwards
 * what was asked. cfs32_export turns an ordinal into the address of an operation; the operation
 * builds a Recording, adds its arguments and receiving places, and ends with result(), which puts
 * the entry in the log. The script, the log and the last buffer addresses are globals shared by
 * the operations without a lock, so calls have to come one at a time. A test calls reset(), fills
 * in script(), runs the code under test and then reads log().
 */
#include "testing/recorder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "gateway/conversions.h"
#include "platform/cfs_abi.h"

namespace cfsrec {

namespace {

// Entries stand in the order in which result() ran. The size also numbers the next call, which
// Recording compares with failCall.
std::vector<Call> g_log;
Script g_script;
// These two addresses serve for subtraction alone and are not read through, so the buffers behind
// them may be gone by the next call.
const void *g_lastOut = nullptr;
const void *g_lastIn = nullptr;

// Returns the distance in bytes from `last` to `now` and makes `now` the new reference. A buffer
// at 0x1040 recorded after one at 0x1000 gives 64, and the reverse order gives -64.
double offsetFrom(const void *&last, const void *now) {
    // The subtraction is done on integers because the two pointers may belong to unrelated
    // buffers, for which C++ does not define pointer subtraction.
    double offset = last ? static_cast<double>(reinterpret_cast<intptr_t>(now) -
                                               reinterpret_cast<intptr_t>(last))
                         : 0.0;
    last = now;
    return offset;
}

// One call being answered: it records as it goes and appends itself to the
// log when it returns its result.
class Recording {
public:
    // The fault is decided here, before anything is recorded, so that the places registered later
    // already know to stay untouched. With failCall 3 the call that finds two entries in the log
    // fails; the next one finds three, 3 + 1 is not 3, and it answers normally.
    explicit Recording(int ordinal) {
        call_.ordinal = ordinal;
        faulted_ = g_script.failCall > 0 &&
                   static_cast<long>(g_log.size()) + 1 == g_script.failCall;
    }

    // int32_t, int16_t and float values all fit a double exactly, so a test can compare the
    // recorded arguments with ==.
    Recording &arg(double v) {
        call_.args.push_back(v);
        return *this;
    }
    Recording &text(const char *s) {
        // A null text is logged as an empty one, so the later texts keep their positions; the log
        // does not tell the two apart.
        call_.texts.push_back(s ? s : "");
        return *this;
    }
    // Copies the bytes at once, since the caller may reuse or free its buffer after the call
    // returns.
    Recording &input(const void *p, int64_t size) {
        std::vector<uint8_t> bytes;
        if (p && size > 0) {
            const auto *b = static_cast<const uint8_t *>(p);
            bytes.assign(b, b + size);
        }
        // An entry is added even for a null pointer or a size of zero or less. That keeps inputs
        // and inOffsets the same length, with equal indexes for the same buffer.
        call_.inputs.push_back(std::move(bytes));
        // A null pointer records 0 and leaves g_lastIn alone, so the next real buffer is measured
        // from the last real one.
        call_.inOffsets.push_back(p ? offsetFrom(g_lastIn, p) : 0.0);
        return *this;
    }
    // Registers receiving place number `index` (in argument order).
    void out(const void *p, double size) {
        // The place is logged whether or not it will be written, so outSizes describes what the
        // caller offered even on a faulted call.
        call_.outSizes.push_back(size);
        call_.outOffsets.push_back(p ? offsetFrom(g_lastOut, p) : 0.0);
    }

    // For the operations that write section data themselves: they do not go through scripted(),
    // which holds back the other writes on a fault.
    bool faulted() const { return faulted_; }

    // Finds the scripted value for receiving place `index`, or null if nothing is to be written:
    // on a fault, for an ordinal without a script, past the end of its list, or for a Skip entry.
    // Skip lets a test leave place 0 alone and still script place 1. The pointer leads into
    // g_script and holds only while that list is unchanged.
    const OutValue *scripted(std::size_t index) const {
        auto it = g_script.outs.find(call_.ordinal);
        if (faulted_ || it == g_script.outs.end() || index >= it->second.size()) return nullptr;
        const OutValue *v = &it->second[index];
        return v->kind == OutValue::Skip ? nullptr : v;
    }

    // `capacity` counts the closing zero. The place is recorded first and written afterwards, so
    // the early returns below lose nothing from the log.
    void outText(std::size_t index, char *p, std::size_t capacity) {
        out(p, static_cast<double>(capacity));
        const OutValue *v = scripted(index);
        // The zero capacity has to be caught here, because capacity - 1 further down is unsigned
        // and would wrap to a huge length.
        if (!p || !v || capacity == 0) return;
        if (v->kind == OutValue::Number) return;
        const std::string s = v->kind == OutValue::Bytes
                                  ? std::string(v->bytes.begin(), v->bytes.end())
                                  : v->text;
        // Long values are cut to leave room for the zero: with a capacity of 9, a text of 12
        // characters gives 8 characters and a zero, while one of 3 gives 3 and a zero. Bytes
        // beyond the zero keep what the caller had there.
        std::size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
        std::memcpy(p, s.data(), n);
        p[n] = '\0';
    }

    // Writes one scripted number in the width of the caller's variable. A scripted text or byte
    // list does not fit a number place and leaves it untouched.
    template <typename T>
    void outNumber(std::size_t index, T *p) {
        out(p, sizeof(T));
        const OutValue *v = scripted(index);
        if (!p || !v || v->kind != OutValue::Number) return;
        T value;
        // Integers go through 64 bits and are then cut to T's width, so a flag word or a negative
        // number can be scripted either way: 65535 for an int16_t place arrives as -1. Casting an
        // out-of-range double straight to T would be undefined.
        if constexpr (std::is_floating_point_v<T>)
            value = static_cast<T>(v->number);
        else
            value = static_cast<T>(static_cast<uint64_t>(tolvexan::truncateToInt64(v->number)));
        // memcpy sets no alignment requirement on p, which may point into the middle of a packed
        // transfer buffer.
        std::memcpy(p, &value, sizeof value);
    }

    // The result: a fault, else the next scripted one, else the default.
    double result(double fallback) {
        double r = fallback;
        auto it = g_script.results.find(call_.ordinal);
        // The queue is consumed even when this call faults, so the calls after the fault still get
        // the values meant for their turn. With {5, 6} queued and a fault on the first call, the
        // second call returns 6.
        if (it != g_script.results.end() && !it->second.empty()) {
            r = it->second.front();
            it->second.pop_front();
        }
        // Comes after the queue so that the fault value wins over a scripted result.
        if (faulted_) r = g_script.failValue;
        call_.result = r;
        g_log.push_back(std::move(call_));
        return r;
    }

private:
    Call call_;
    bool faulted_ = false;
};

// Scripted results are doubles. They pass through a 64-bit integer first and are narrowed from
// there to the width the operation returns.
int16_t r16(double v) { return tolvexan::low16(tolvexan::truncateToInt64(v)); }
int32_t r32(double v) { return tolvexan::low32(tolvexan::truncateToInt64(v)); }

// The script's pattern type: a code that is not a sample type is read as
// CFS_INT2.
int elementSize(int code) {
    const int32_t size = cfsElementSize(code);
    // The fallback also keeps the size from being zero, which sectionByte and cfsrec_getChanData
    // divide by.
    return size ? size : cfsElementSize(CFS_INT2);
}

// Byte p of the section that operations 20 and 22 read from.
uint8_t sectionByte(int64_t p) {
    // Positions before the section, and in scripted data those past its end, read as zero, so a
    // caller may ask for any range without leaving the vector.
    if (p < 0) return 0;
    if (g_script.hasData)
        return p < static_cast<int64_t>(g_script.data.size()) ? g_script.data[p] : 0;
    const int size = elementSize(g_script.patternType);
    // Byte p belongs to element k, which is built whole and then indexed. For CFS_INT2, p = 513
    // gives k = 256 and byte 1 of that value, which is 1 on a little-endian machine; p = 512 gives
    // byte 0, which is 0.
    const int64_t k = p / size;
    uint8_t bytes[8] = {};
    switch (g_script.patternType) {
    case CFS_WRD2: {
        // The element number wraps at the width of the type, so element 65536 holds 0 again.
        uint16_t v = static_cast<uint16_t>(k);
        std::memcpy(bytes, &v, 2);
        break;
    }
    case CFS_INT4: {
        int32_t v = static_cast<int32_t>(k);
        std::memcpy(bytes, &v, 4);
        break;
    }
    case CFS_RL4: {
        float v = static_cast<float>(k);
        std::memcpy(bytes, &v, 4);
        break;
    }
    case CFS_RL8: {
        double v = static_cast<double>(k);
        std::memcpy(bytes, &v, 8);
        break;
    }
    // Takes CFS_INT2 and every code without a case of its own. If the element size is 1, only the
    // first byte of v is used, the low byte of k on a little-endian machine.
    default: {
        int16_t v = static_cast<int16_t>(k);
        std::memcpy(bytes, &v, 2);
        break;
    }
    }
    return bytes[p % size];
}

// Counts outside 1 to 4096 give 0, so an absurd count from a caller is logged as an argument
// without its array being read. 3 descriptions give 108 bytes; 5000 give none.
int64_t varDescBytes(int32_t count) { return count > 0 && count <= 4096 ? count * 36LL : 0; }

// Looks up how many bytes a test wants copied from an input whose length the interface does not
// tell; `fallback` holds when the test has set nothing.
int peekSize(int ordinal, int fallback) {
    auto it = g_script.peek.find(ordinal);
    return it == g_script.peek.end() ? fallback : it->second;
}

}  // namespace

// ---- the 26 operations ----
//
// C names, so that the Windows module-definition files can export them by
// ordinal. Elsewhere they are hidden: the library's one public symbol is
// cfs32_export, which hands them out.
#ifdef _WIN32
#define CFSREC_OPERATION extern "C"
#else
#define CFSREC_OPERATION extern "C" __attribute__((visibility("hidden")))
#endif

// The log keeps arguments, texts and inputs in separate lists, so the position of a pointer among
// the scalars is lost. Both arrays add an input, even an empty one: inputs[0] is the file's and
// inputs[1] the sections'.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_createFile(const char *name, const char *comment,
                                                    int32_t blockSize, int32_t channels,
                                                    const CfsVarDesc *fileVars,
                                                    const CfsVarDesc *dsVars, int32_t fileVarCount,
                                                    int32_t dsVarCount) {
    Recording r(CFS_ORD_CREATE_FILE);
    r.text(name).text(comment).arg(blockSize).arg(channels).arg(fileVarCount).arg(dsVarCount);
    r.input(fileVars, varDescBytes(fileVarCount)).input(dsVars, varDescBytes(dsVarCount));
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_setFileChan(int32_t handle, int32_t channel,
                                                     const char *name, const char *yUnits,
                                                     const char *xUnits, int32_t dataType,
                                                     int32_t dataKind, int32_t spacing,
                                                     int32_t other) {
    Recording r(CFS_ORD_SET_FILE_CHAN);
    r.arg(handle).arg(channel).text(name).text(yUnits).text(xUnits);
    r.arg(dataType).arg(dataKind).arg(spacing).arg(other);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_setDSChan(int32_t handle, int32_t channel, int32_t section,
                                                   int32_t startOffset, int32_t points,
                                                   float yScale, float yOffset, float xScale,
                                                   float xOffset) {
    Recording r(CFS_ORD_SET_DS_CHAN);
    r.arg(handle).arg(channel).arg(section).arg(startOffset).arg(points);
    r.arg(yScale).arg(yOffset).arg(xScale).arg(xOffset);
    return r16(r.result(0));
}

// The length comes from the caller's own `bytes`, so the buffer must hold that many; a length of
// zero or less logs an empty input.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_writeData(int32_t handle, int32_t section,
                                                   int32_t startOffset, int32_t bytes,
                                                   const void *data) {
    Recording r(CFS_ORD_WRITE_DATA);
    r.arg(handle).arg(section).arg(startOffset).arg(bytes).input(data, bytes);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_clearDS(int32_t handle) {
    Recording r(CFS_ORD_CLEAR_DS);
    r.arg(handle);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_insertDS(int32_t handle, int32_t section, int32_t flags) {
    Recording r(CFS_ORD_INSERT_DS);
    r.arg(handle).arg(section).arg(flags);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_removeDS(int32_t handle, int32_t section) {
    Recording r(CFS_ORD_REMOVE_DS);
    r.arg(handle).arg(section);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_setComment(int32_t handle, const char *comment) {
    Recording r(CFS_ORD_SET_COMMENT);
    r.arg(handle).text(comment);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_setVarVal(int32_t handle, int32_t varNo, int32_t varKind,
                                                   int32_t section, const void *value) {
    Recording r(CFS_ORD_SET_VAR_VAL);
    r.arg(handle).arg(varNo).arg(varKind).arg(section);
    // The module hands over an area of CFS_VAR_VALUE_AREA bytes whatever the
    // value, so no peek goes further; the double cannot know more.
    int peek = peekSize(CFS_ORD_SET_VAR_VAL, 4);
    // Only the upper end is limited here. A peek of zero or less passes through and makes input()
    // log an empty entry.
    if (peek > CFS_VAR_VALUE_AREA) peek = CFS_VAR_VALUE_AREA;
    r.input(value, peek);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_closeFile(int32_t handle) {
    Recording r(CFS_ORD_CLOSE_FILE);
    r.arg(handle);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_openFile(const char *name, int32_t enableWrite,
                                                  int32_t memoryTable) {
    Recording r(CFS_ORD_OPEN_FILE);
    r.text(name).arg(enableWrite).arg(memoryTable);
    return r16(r.result(0));
}

// The index given to outText counts receiving places from 0, not parameters: `time` is place 0
// although it is the second parameter. A script for this ordinal lists its values in that order.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_getGenInfo(int32_t handle, char *time, char *date,
                                                    char *comment) {
    Recording r(CFS_ORD_GET_GEN_INFO);
    r.arg(handle);
    r.outText(0, time, CFS_GENINFO_TIME_LEN);
    r.outText(1, date, CFS_GENINFO_DATE_LEN);
    r.outText(2, comment, CFS_GENINFO_COMMENT_LEN);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getFileInfo(int32_t handle, int16_t *channels,
                                                     int16_t *fileVars, int16_t *dsVars,
                                                     int16_t *sections) {
    Recording r(CFS_ORD_GET_FILE_INFO);
    r.arg(handle);
    r.outNumber(0, channels);
    r.outNumber(1, fileVars);
    r.outNumber(2, dsVars);
    r.outNumber(3, sections);
    return r16(r.result(0));
}

// Number and text places share one numbering, so a script for this ordinal lists two numbers and
// then two texts; a value of the wrong kind leaves its place untouched.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_getVarDesc(int32_t handle, int32_t varNo, int32_t varKind,
                                                    int16_t *size, uint8_t *type, char *units,
                                                    char *description) {
    Recording r(CFS_ORD_GET_VAR_DESC);
    r.arg(handle).arg(varNo).arg(varKind);
    r.outNumber(0, size);
    r.outNumber(1, type);
    r.outText(2, units, CFS_VARDESC_UNITS_LEN);
    r.outText(3, description, CFS_VARDESC_DESC_LEN);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getVarVal(int32_t handle, int32_t varNo, int32_t varKind,
                                                   int32_t section, void *value) {
    Recording r(CFS_ORD_GET_VAR_VAL);
    r.arg(handle).arg(varNo).arg(varKind).arg(section);
    // Logged by hand because the area has no stated size and its writing differs from outText and
    // outNumber.
    r.out(value, -1);
    // The value's width is the variable's: scripted bytes are written as
    // they are, a scripted text with its zero, never more than the longest
    // value a variable can have.
    if (const OutValue *v = r.scripted(0); v && value) {
        auto *out = static_cast<char *>(value);
        // A scripted Number writes nothing here, since the width of the variable is not known; a
        // test gives the raw bytes instead. The test for an empty list avoids handing memcpy a
        // pointer that may be null.
        if (v->kind == OutValue::Bytes && !v->bytes.empty()) {
            std::memcpy(out, v->bytes.data(),
                        std::min<std::size_t>(v->bytes.size(), CFS_VAR_VALUE_AREA));
        } else if (v->kind == OutValue::Text) {
            const std::size_t n = std::min<std::size_t>(v->text.size(), CFS_VAR_VALUE_AREA - 1);
            std::memcpy(out, v->text.data(), n);
            out[n] = '\0';
        }
    }
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getFileChan(int32_t handle, int32_t channel, char *name,
                                                     char *yUnits, char *xUnits, int8_t *dataType,
                                                     int8_t *dataKind, int16_t *spacing,
                                                     int16_t *other) {
    Recording r(CFS_ORD_GET_FILE_CHAN);
    r.arg(handle).arg(channel);
    r.outText(0, name, CFS_CHAN_NAME_LEN);
    r.outText(1, yUnits, CFS_CHAN_UNITS_LEN);
    r.outText(2, xUnits, CFS_CHAN_UNITS_LEN);
    r.outNumber(3, dataType);
    r.outNumber(4, dataKind);
    r.outNumber(5, spacing);
    r.outNumber(6, other);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getDSChan(int32_t handle, int32_t channel, int32_t section,
                                                   int32_t *startOffset, int32_t *points,
                                                   float *yScale, float *yOffset, float *xScale,
                                                   float *xOffset) {
    Recording r(CFS_ORD_GET_DS_CHAN);
    r.arg(handle).arg(channel).arg(section);
    r.outNumber(0, startOffset);
    r.outNumber(1, points);
    r.outNumber(2, yScale);
    r.outNumber(3, yOffset);
    r.outNumber(4, xScale);
    r.outNumber(5, xOffset);
    return r16(r.result(0));
}

// Fills the buffer with elements and returns by default how many it wrote. A scripted result
// replaces the returned number but not the amount written.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_getChanData(int32_t handle, int32_t channel,
                                                     int32_t section, int32_t firstElement,
                                                     int32_t count, void *buffer,
                                                     int32_t areaBytes) {
    Recording r(CFS_ORD_GET_CHAN_DATA);
    r.arg(handle).arg(channel).arg(section).arg(firstElement).arg(count).arg(areaBytes);
    r.out(buffer, areaBytes);
    const int size = elementSize(g_script.patternType);
    int64_t stored = 0;
    if (!r.faulted() && buffer && count > 0 && areaBytes > 0) {
        // The smaller of the request and the whole elements that fit, since the division drops a
        // partial one. With two-byte elements, count 10 and areaBytes 13, 13 / 2 gives 6, so 12
        // bytes are written and the last byte stays as it was.
        stored = count < areaBytes / size ? count : areaBytes / size;
        auto *out = static_cast<uint8_t *>(buffer);
        // Widened before multiplying, because the element number times the size may not fit 32
        // bits.
        const int64_t first = static_cast<int64_t>(firstElement) * size;
        for (int64_t i = 0; i < stored * size; ++i) out[i] = sectionByte(first + i);
    }
    return r16(r.result(static_cast<double>(stored)));
}

// The result is the size itself and not a status, so it is narrowed to 32 bits with r32 instead of
// r16.
CFSREC_OPERATION int32_t CFS_CALL cfsrec_getDSSize(int32_t handle, int32_t section) {
    Recording r(CFS_ORD_GET_DS_SIZE);
    r.arg(handle).arg(section);
    return r32(r.result(0));
}

// Writes all `bytes` bytes, with zeros where the section has none, and still returns 0 by default.
// The offset counts bytes, so it may start inside a pattern element, unlike firstElement in
// cfsrec_getChanData.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_readData(int32_t handle, int32_t section,
                                                  int32_t startOffset, int32_t bytes,
                                                  void *buffer) {
    Recording r(CFS_ORD_READ_DATA);
    r.arg(handle).arg(section).arg(startOffset).arg(bytes);
    r.out(buffer, bytes);
    if (!r.faulted() && buffer && bytes > 0) {
        auto *out = static_cast<uint8_t *>(buffer);
        for (int64_t i = 0; i < bytes; ++i) out[i] = sectionByte(startOffset + i);
    }
    return r16(r.result(0));
}

CFSREC_OPERATION uint16_t CFS_CALL cfsrec_dsFlagValue(int16_t flagNumber) {
    Recording r(CFS_ORD_DS_FLAG_VALUE);
    r.arg(flagNumber);
    // By default flag n is bit n: 3 gives 8 and 15 gives 32768, while numbers outside 0 to 15 give
    // 0. 32768 does not fit an int16_t, so the result is cast to uint16_t and does not go through
    // r16.
    const double fallback = flagNumber >= 0 && flagNumber <= 15 ? (1 << flagNumber) : 0;
    return static_cast<uint16_t>(tolvexan::truncateToInt64(r.result(fallback)));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_dsFlags(int32_t handle, int32_t section, int32_t setit,
                                                 uint16_t *flags) {
    Recording r(CFS_ORD_DS_FLAGS);
    // The word is read before outNumber may overwrite it. A null pointer is logged as 0. `setit`
    // is logged but changes nothing in the double, which keeps no flags between calls.
    r.arg(handle).arg(section).arg(setit).arg(flags ? *flags : 0);
    r.outNumber(0, flags);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_fileError(int16_t *handle, int16_t *operation,
                                                   int16_t *error) {
    Recording r(CFS_ORD_FILE_ERROR);
    r.outNumber(0, handle);
    r.outNumber(1, operation);
    r.outNumber(2, error);
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_commitFile(int32_t handle) {
    Recording r(CFS_ORD_COMMIT_FILE);
    r.arg(handle);
    return r16(r.result(0));
}

CFSREC_OPERATION int32_t CFS_CALL cfsrec_fileSize(int32_t handle) {
    Recording r(CFS_ORD_FILE_SIZE);
    r.arg(handle);
    return r32(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_appendDS(int32_t handle, int32_t size, int32_t flags) {
    Recording r(CFS_ORD_APPEND_DS);
    r.arg(handle).arg(size).arg(flags);
    return r16(r.result(0));
}

// ---- the stand-ins of operations 101 to 103 (see recorder.h) ----

namespace {

// Runs `inner`, an answer made of other operations, without its calls in
// the log.
template <typename Inner>
void unrecorded(Inner inner) {
    const std::size_t kept = g_log.size();
    inner();
    g_log.resize(kept);
}

}  // namespace

// The Recording is opened first but logged last, by result(), after the inner calls are gone; the
// log then shows one entry for the whole run.
CFSREC_OPERATION int16_t CFS_CALL cfsrec_getSections(int32_t handle, int32_t first, int32_t count,
                                                     int32_t *sizes, uint16_t *flags) {
    Recording r(101);
    r.arg(handle).arg(first).arg(count);
    unrecorded([&] {
        for (int32_t i = 0; i < count; ++i) {
            // Starts from 0 for each section, so an unscripted flag word reads as 0 and does not
            // repeat the one before. Both operations run even if an array is null, so the queues
            // advance alike. With {100, 200} queued for the size and count 2, sizes becomes {100,
            // 200}.
            uint16_t word = 0;
            cfsrec_dsFlags(handle, first + i, 0, &word);
            const int32_t size = cfsrec_getDSSize(handle, first + i);
            if (flags) flags[i] = word;
            if (sizes) sizes[i] = size;
        }
    });
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getSectionsChannel(int32_t handle, int32_t channel,
                                                            int32_t first, int32_t count,
                                                            int32_t *startOffsets, int32_t *points,
                                                            float *scales) {
    Recording r(102);
    r.arg(handle).arg(channel).arg(first).arg(count);
    unrecorded([&] {
        for (int32_t i = 0; i < count; ++i) {
            int32_t so = 0, n = 0;
            float f[4] = {};
            cfsrec_getDSChan(handle, channel, first + i, &so, &n, &f[0], &f[1], &f[2], &f[3]);
            if (startOffsets) startOffsets[i] = so;
            if (points) points[i] = n;
            // Four floats per section, in the order yScale, yOffset, xScale, xOffset: the section
            // at i = 2 fills scales[8] to scales[11].
            if (scales) std::memcpy(scales + 4 * i, f, sizeof f);
        }
    });
    return r16(r.result(0));
}

CFSREC_OPERATION int16_t CFS_CALL cfsrec_getSectionsVariable(int32_t handle, int32_t varNo,
                                                             int32_t first, int32_t count,
                                                             void *values, int32_t stride) {
    Recording r(103);
    r.arg(handle).arg(varNo).arg(first).arg(count).arg(stride);
    // A scripted text is cut to stride - 1 bytes and a zero, as the library
    // cuts a text variable.
    const auto it = g_script.outs.find(CFS_ORD_GET_VAR_VAL);
    // Looks only at place 0, the single place that cfsrec_getVarVal reads, so the kind is the same
    // for the whole run.
    const bool text = it != g_script.outs.end() && !it->second.empty() &&
                      it->second[0].kind == OutValue::Text;
    unrecorded([&] {
        std::vector<char> area(CFS_VAR_VALUE_AREA + 1);
        // A null `values` or a stride of zero or less ends the loop before the first inner call,
        // so nothing is taken from the queues.
        for (int32_t i = 0; i < count && values && stride > 0; ++i) {
            // Cleared for each section, so that a short value is followed by zeros and not by the
            // rest of an earlier one.
            std::fill(area.begin(), area.end(), '\0');
            cfsrec_getVarVal(handle, varNo, 1, first + i, area.data());
            char *slot = static_cast<char *>(values) + static_cast<std::size_t>(i) * stride;
            std::memcpy(slot, area.data(), static_cast<std::size_t>(stride));
            // With a stride of 8 a text of 10 characters keeps its first 7, and this zero takes
            // the eighth byte. Raw bytes are left as they are, since their last byte is data.
            if (text) slot[stride - 1] = '\0';
        }
    });
    return r16(r.result(0));
}

namespace {

// Turns a function pointer into a void * by copying its bytes. Because cfs32_export names Fn
// explicitly, an operation whose signature or calling convention differs from that type does not
// compile.
template <typename Fn>
void *address(Fn fn) {
    void *p;
    static_assert(sizeof fn == sizeof p, "code and data addresses differ in size");
    std::memcpy(&p, &fn, sizeof p);
    return p;
}

}  // namespace

// Empties everything the calls share, the last addresses included, so that offsets of one test do
// not depend on buffers of another. The script is assigned in place, so a reference obtained from
// script() stays good and shows the defaults.
void reset() {
    g_log.clear();
    g_script = Script{};
    g_lastOut = nullptr;
    g_lastIn = nullptr;
}

// Hands out the live log and not a copy: later calls add to it, and references to single entries
// may break when it grows.
const std::vector<Call> &log() { return g_log; }

Script &script() { return g_script; }

}  // namespace cfsrec

// The Windows DLL does not export this: its module-definition file lists the
// operations by ordinal instead.
#ifdef _WIN32
#define CFSREC_EXPORT extern "C"
#else
#define CFSREC_EXPORT extern "C" __attribute__((visibility("default")))
#endif

CFSREC_EXPORT void *cfs32_export(int ordinal) {
    using namespace cfsrec;
    if (g_script.hidden.count(ordinal)) return nullptr;
    if (g_script.fast) {
        switch (ordinal) {
        case 101:
            // The type is spelled out here, and the conversion in address() checks the function
            // against it. A caller has to use exactly this signature, since the void * carries
            // none.
            return address<int16_t(CFS_CALL *)(int32_t, int32_t, int32_t, int32_t *, uint16_t *)>(
                cfsrec_getSections);
        case 102:
            return address<int16_t(CFS_CALL *)(int32_t, int32_t, int32_t, int32_t, int32_t *,
                                               int32_t *, float *)>(cfsrec_getSectionsChannel);
        case 103:
            return address<int16_t(CFS_CALL *)(int32_t, int32_t, int32_t, int32_t, void *,
                                               int32_t)>(cfsrec_getSectionsVariable);
        // Other ordinals go on to the switch below. Without `fast`, 101 to 103 go there as well
        // and end in its default, as operations that do not exist.
        default: break;
        }
    }
    switch (ordinal) {
    case CFS_ORD_CREATE_FILE: return address<CfsCreateFileFn>(cfsrec_createFile);
    case CFS_ORD_SET_FILE_CHAN: return address<CfsSetFileChanFn>(cfsrec_setFileChan);
    case CFS_ORD_SET_DS_CHAN: return address<CfsSetDSChanFn>(cfsrec_setDSChan);
    case CFS_ORD_WRITE_DATA: return address<CfsWriteDataFn>(cfsrec_writeData);
    case CFS_ORD_CLEAR_DS: return address<CfsClearDSFn>(cfsrec_clearDS);
    case CFS_ORD_INSERT_DS: return address<CfsInsertDSFn>(cfsrec_insertDS);
    case CFS_ORD_REMOVE_DS: return address<CfsRemoveDSFn>(cfsrec_removeDS);
    case CFS_ORD_SET_COMMENT: return address<CfsSetCommentFn>(cfsrec_setComment);
    case CFS_ORD_SET_VAR_VAL: return address<CfsSetVarValFn>(cfsrec_setVarVal);
    case CFS_ORD_CLOSE_FILE: return address<CfsCloseFileFn>(cfsrec_closeFile);
    case CFS_ORD_OPEN_FILE: return address<CfsOpenFileFn>(cfsrec_openFile);
    case CFS_ORD_GET_GEN_INFO: return address<CfsGetGenInfoFn>(cfsrec_getGenInfo);
    case CFS_ORD_GET_FILE_INFO: return address<CfsGetFileInfoFn>(cfsrec_getFileInfo);
    case CFS_ORD_GET_VAR_DESC: return address<CfsGetVarDescFn>(cfsrec_getVarDesc);
    case CFS_ORD_GET_VAR_VAL: return address<CfsGetVarValFn>(cfsrec_getVarVal);
    case CFS_ORD_GET_FILE_CHAN: return address<CfsGetFileChanFn>(cfsrec_getFileChan);
    case CFS_ORD_GET_DS_CHAN: return address<CfsGetDSChanFn>(cfsrec_getDSChan);
    case CFS_ORD_GET_CHAN_DATA: return address<CfsGetChanDataFn>(cfsrec_getChanData);
    case CFS_ORD_GET_DS_SIZE: return address<CfsGetDSSizeFn>(cfsrec_getDSSize);
    case CFS_ORD_READ_DATA: return address<CfsReadDataFn>(cfsrec_readData);
    case CFS_ORD_DS_FLAG_VALUE: return address<CfsDSFlagValueFn>(cfsrec_dsFlagValue);
    case CFS_ORD_DS_FLAGS: return address<CfsDSFlagsFn>(cfsrec_dsFlags);
    case CFS_ORD_FILE_ERROR: return address<CfsFileErrorFn>(cfsrec_fileError);
    case CFS_ORD_COMMIT_FILE: return address<CfsCommitFileFn>(cfsrec_commitFile);
    case CFS_ORD_FILE_SIZE: return address<CfsFileSizeFn>(cfsrec_fileSize);
    case CFS_ORD_APPEND_DS: return address<CfsAppendDSFn>(cfsrec_appendDS);
    default: return nullptr;
    }
}
