// windows_binding [all | no-library | wrong-architecture | no-ordinal-27]
//
// Runs the module's binding (platform/cfs_binding.cpp and
// platform/cfs_library.cpp, compiled from the module's own sources) against
// the recording double built as CFS32.dll, which exports its 26 operations by
// ordinal only.
//
//   all            every operation once, in ordinal order, with argument values
//                  of its own: the double's log must show each call at the
//                  right ordinal, every argument, text and input as passed
//                  (words in full, the flag number of operation 23 as a 16-bit
//                  value, the reals of operation 4 as singles), every receiving
//                  place written within its width, and each result at its
//                  width (16-bit results sign-extended, 23 unsigned, 21 and 27
//                  in 32 bits). Ordinals 1 and 7 are not exported, nor are the
//                  operations' names.
//   no-library     run where no CFS32.dll can be found: each operation fails
//                  with the text the module raises, naming the library, the
//                  ordinal, and the reason: the Windows error number and the
//                  system's text for it.
//   wrong-architecture
//                  the same, run beside a CFS32.dll built for the other
//                  architecture.
//   no-ordinal-27  run beside a CFS32.dll that lacks ordinal 27: that
//                  operation fails with the module's text and nothing is
//                  called; its neighbours still work.
//
// The first line is "windows-binding <mode>: started", the last
// "windows-binding <mode>: N passed, M failed"; output is not buffered, so a
// crash leaves what came before it. The exit status is 0 only when nothing
// failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/cfs_binding.h"
#include "platform/cfs_library.h"
#include "testing/windows/recorder_control.h"

namespace cfs = tolvexan::cfs;

namespace {

// Running totals of the checks, changed only in check(). Op compares g_failed at its construction
// and destruction to decide between its ok and FAIL line, and main derives the summary and the
// exit status from the totals, so a failure that bypasses check() would go unnoticed.
int g_passed = 0;
int g_failed = 0;

// Prints only failures, but counts both outcomes. The condition is handed back so that a caller
// can stop before it uses something the check has just found missing, as loadControls does with a
// null module.
bool check(bool ok, const std::string &what) {
    if (ok)
        ++g_passed;
    else {
        ++g_failed;
        std::printf("FAIL %s\n", what.c_str());
    }
    return ok;
}

std::string number(double v) {
    char text[40];
    // Seventeen significant digits tell any two different doubles apart, so a failure message
    // shows even a rounding difference: -0.1 passed as a single prints as -0.10000000149011612.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// ---- the double's controls, found by name in the loaded CFS32.dll ----

struct Controls {
    // All pointers are null until findControls fills them. Op calls through them without a test,
    // so an Op may be built only after loadControls has returned true.
    CfsRecResetFn reset = nullptr;
    CfsRecCallCountFn callCount = nullptr;
    CfsRecGetCallFn getCall = nullptr;
    CfsRecScriptResultFn scriptResult = nullptr;
    CfsRecScriptOutNumberFn outNumber = nullptr;
    CfsRecScriptOutTextFn outText = nullptr;
    CfsRecScriptOutBytesFn outBytes = nullptr;
    CfsRecScriptDataFn data = nullptr;
};
Controls g_rec;

// Looks up one control and stores its address in fn. The address is stored even when it is null,
// and the result tells the caller that the pointer must not be called.
template <typename Fn>
bool find(HMODULE module, const char *name, Fn &fn) {
    FARPROC proc = GetProcAddress(module, name);
    static_assert(sizeof proc == sizeof fn, "code addresses differ in size");
    // The bits are copied because FARPROC and the control's own function type are unrelated
    // pointer types. The assertion above guarantees that the copy fills the pointer exactly.
    std::memcpy(&fn, &proc, sizeof fn);
    return check(proc != nullptr, std::string("CFS32.dll exports the control ") + name);
}

bool findControls(HMODULE module) {
    bool ok = find(module, CFSREC_RESET, g_rec.reset);
    // The lookup stands to the left of && so that it runs even after an earlier one has failed.
    // With ok first, the remaining controls would be skipped and only the first missing name
    // reported.
    ok = find(module, CFSREC_CALL_COUNT, g_rec.callCount) && ok;
    ok = find(module, CFSREC_GET_CALL, g_rec.getCall) && ok;
    ok = find(module, CFSREC_SCRIPT_RESULT, g_rec.scriptResult) && ok;
    ok = find(module, CFSREC_SCRIPT_OUT_NUMBER, g_rec.outNumber) && ok;
    ok = find(module, CFSREC_SCRIPT_OUT_TEXT, g_rec.outText) && ok;
    ok = find(module, CFSREC_SCRIPT_OUT_BYTES, g_rec.outBytes) && ok;
    ok = find(module, CFSREC_SCRIPT_DATA, g_rec.data) && ok;
    return ok;
}

// The controls live in the same CFS32.dll that the binding loads; loading it
// here as well only adds a reference to that one module.
bool loadControls() {
    HMODULE module = LoadLibraryA("CFS32.dll");
    if (!check(module != nullptr, "CFS32.dll loads beside the test program")) return false;
    if (!findControls(module)) return false;
    // Starts the run with an empty log. checkLogOrder compares the log from its first entry, and
    // runNoOrdinal27 expects a count of 0 after its failed calls.
    g_rec.reset();
    return true;
}

// ---- argument values ----

// Word k of ordinal `ord`: wider than 16 bits, of alternating sign, and
// different from every other word, so a lost, cut or misplaced word shows.
int32_t word(int ord, int k) {
    // For example, word(2, 2) is 2020077 and word(2, 3) is -2030077. The largest ordinal, 28,
    // gives values around 28 million, well inside 32 bits.
    const int32_t v = ord * 1000000 + k * 10000 + 77;
    return k % 2 ? -v : v;
}

// Ordinal and position are both part of the text, so two texts swapped within one call, or taken
// from another operation, fail the comparison.
std::string text(int ord, int k) {
    return "ord" + std::to_string(ord) + " text" + std::to_string(k);
}

// A scripted result whose low 16 bits read as a negative number: only a
// 16-bit result, sign-extended, comes back as -32768 + ord.
double result16(int ord) { return 65536.0 * (ord + 1) + 0x8000 + ord; }
// Worked for ordinal 2: result16 gives 65536 * 3 + 32768 + 2 = 229378, or 0x38002. Its low 16
// bits, 0x8002, read as a signed number are -32766, which is -32768 + 2. A result kept at 32 bits
// would come back as 229378.
int expected16(int ord) { return -32768 + ord; }

// Number for receiving place k of ordinal `ord`, within 16 bits.
int16_t place16(int ord, int k) {
    // The highest ordinal in use, 28, gives 28000 plus a small k, below 32767, so the cast loses
    // nothing. The sign alternates: place16(15, 0) is 15000 and place16(15, 1) is -15001, so two
    // exchanged places show.
    const int v = ord * 1000 + k;
    return static_cast<int16_t>(k % 2 ? -v : v);
}

// A receiving place with guard bytes after it: a write past its width shows.
template <typename T, std::size_t N = 1>
struct Place {
    // The guard's alignment is 1, so it starts right after the value with no padding between them.
    // The first byte written past the value therefore lands in the guard.
    T value[N];
    unsigned char guard[8];
    Place() {
        // The value gets the fill as well, so a place the call leaves untouched does not hold zero
        // by chance. An unwritten int16_t reads as 0xA5A5, which is -23131.
        std::memset(value, 0xA5, sizeof value);
        std::memset(guard, 0xA5, sizeof guard);
    }
    T *p() { return value; }
    // Looks only at the guard, not at what the value holds, so callers combine it with a
    // comparison of the value.
    bool intact() const {
        for (unsigned char g : guard)
            if (g != 0xA5) return false;
        return true;
    }
};

std::vector<uint8_t> bytes(std::size_t n, int seed) {
    std::vector<uint8_t> b(n);
    // The sum is cut to 8 bits. Because 7 is odd, no byte value repeats within 256 elements, so
    // data taken from the wrong offset differs. With seed 0x20 the bytes run 0x20, 0x27, 0x2E and
    // so on.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
    return b;
}

// ---- one operation under test ----

// Scripts the operation's result on construction; after the call, arrived()
// checks that exactly one call was recorded and that it came in at this
// ordinal, and the other members check what it recorded.
class Op {
public:
    // Takes the length of the log before the call, so the Op has to be built before the operation
    // under test runs. Pass false for scriptResult when the result is 32 bits wide; the caller
    // then scripts its own value before the call.
    Op(int ordinal, const char *name, bool scriptResult = true)
        : ordinal_(ordinal), name_(name), before_(g_rec.callCount()) {
        // Ordinal 23 returns an unsigned 16-bit value, so it gets a plain 0x8000 + 23 = 32791. The
        // others get the wider result16 pattern, which has bits above the low 16 that must be
        // dropped.
        if (scriptResult)
            g_rec.scriptResult(ordinal, ordinal == CFS_ORD_DS_FLAG_VALUE ? 0x8000 + ordinal
                                                                         : result16(ordinal));
        failedBefore_ = g_failed;
    }

    // Prints the operation's single summary line at the end of its block, after its chained checks
    // have run. One check failed in between is enough to turn the line into FAIL.
    ~Op() {
        if (g_failed == failedBefore_)
            std::printf("ok   ordinal %2d %s\n", ordinal_, name_);
        else
            std::printf("FAIL ordinal %2d %s\n", ordinal_, name_);
    }

    // Has to come first in the chain, since it fetches the record that args, texts, input, inputs
    // and outSizes read. If it fails, ok_ stays false and those checks do nothing, so one lost
    // call is not reported again for each of its arguments.
    Op &arrived() {
        const int count = g_rec.callCount();
        if (!check(count == before_ + 1,
                   what("is recorded once, not " + std::to_string(count - before_) + " times")))
            return *this;
        // The log counts from 0, so its old length is the index of the new call: with three calls
        // logged before, the fourth is entry 3.
        ok_ = g_rec.getCall(before_, &call_) != 0;
        ok_ = check(ok_ && call_.ordinal == ordinal_,
                    what("arrives at its own ordinal, not at ordinal " +
                         std::to_string(call_.ordinal))) &&
              ok_;
        return *this;
    }

    // Does not depend on ok_, because the result comes from the caller and not from the log. Both
    // sides are 64 bits wide, so -32766 and 32770, the same 16 bits read signed and unsigned, stay
    // different.
    Op &returned(int64_t got, int64_t want) {
        check(got == want,
              what("returns " + std::to_string(want) + ", not " + std::to_string(got)));
        return *this;
    }

    // Turns the expected arguments into doubles for argList. A double holds each 32-bit integer
    // and each single exactly, so the comparison there can be exact. With no values at all, as for
    // ordinal 25, it demands that no argument was recorded.
    template <typename... T>
    Op &args(T... values) {
        return argList({static_cast<double>(values)...});
    }

    Op &texts(const std::vector<std::string> &want) {
        if (!ok_) return *this;
        // The number of texts is settled first, because the loop below indexes the record by the
        // expected count.
        if (!check(call_.textCount == static_cast<int>(want.size()),
                   what("records " + std::to_string(want.size()) + " texts, not " +
                        std::to_string(call_.textCount))))
            return *this;
        for (std::size_t k = 0; k < want.size(); ++k)
            check(want[k] == call_.texts[k], what("text " + std::to_string(k) + " is \"" + want[k] +
                                                  "\", not \"" + call_.texts[k] + "\""));
        return *this;
    }

    // k counts the input blocks of the call, not its parameters. The index is tested before the
    // recorded size is read, and the size must match before the bytes are compared.
    Op &input(int k, const void *data, std::size_t size) {
        if (!ok_) return *this;
        if (!check(k < call_.inputCount && call_.inputSizes[k] == static_cast<int64_t>(size),
                   what("input " + std::to_string(k) + " is " + std::to_string(size) + " bytes")))
            return *this;
        check(std::memcmp(call_.inputs[k], data, size) == 0,
              what("input " + std::to_string(k) + " holds the bytes passed"));
        return *this;
    }

    Op &inputs(int count) {
        if (ok_)
            check(call_.inputCount == count,
                  what("records " + std::to_string(count) + " inputs, not " +
                       std::to_string(call_.inputCount)));
        return *this;
    }

    // The sizes of the receiving places, in argument order, as the double
    // saw them (-1 where the interface gives none).
    Op &outSizes(const std::vector<double> &want) {
        if (!ok_) return *this;
        // A wrong number of places ends the check here, so the loop does not compare entries the
        // call never recorded.
        if (!check(call_.outCount == static_cast<int>(want.size()),
                   what("has " + std::to_string(want.size()) + " receiving places, not " +
                        std::to_string(call_.outCount))))
            return *this;
        for (std::size_t k = 0; k < want.size(); ++k)
            check(call_.outSizes[k] == want[k],
                  what("receiving place " + std::to_string(k) + " is " + number(want[k]) +
                       " bytes, not " + number(call_.outSizes[k])));
        return *this;
    }

    // For what the log cannot show: the contents of the caller's own places after the call. It is
    // not tied to ok_, so these are checked even when the record is unusable.
    Op &expect(bool ok, const std::string &description) {
        check(ok, what(description));
        return *this;
    }

private:
    Op &argList(const std::vector<double> &want) {
        if (!ok_) return *this;
        if (!check(call_.argCount == static_cast<int>(want.size()),
                   what("records " + std::to_string(want.size()) + " arguments, not " +
                        std::to_string(call_.argCount))))
            return *this;
        for (std::size_t k = 0; k < want.size(); ++k)
            check(call_.args[k] == want[k],
                  what("argument " + std::to_string(k) + " is " + number(want[k]) + ", not " +
                       number(call_.args[k])));
        return *this;
    }

    std::string what(const std::string &s) const {
        return "ordinal " + std::to_string(ordinal_) + " (" + name_ + ") " + s;
    }

    int ordinal_;
    const char *name_;
    // Length of the log at construction, which is also the index where the call under test must
    // appear.
    int before_;
    int failedBefore_ = 0;
    // Set only by arrived(), once the call has been fetched and its ordinal matches.
    bool ok_ = false;
    // Zeroed, so that arrived() has a defined ordinal to print even if the record could not be
    // fetched.
    CfsRecCall call_{};
};

// The place holds `want` and its zero, and nothing was written past it.
template <std::size_t N>
bool sameText(const Place<char, N> &place, const std::string &want) {
    // The length test keeps the comparison inside the place and leaves room for the zero.
    // Comparing size() + 1 bytes includes that zero: a text cut to 9 characters is compared over
    // all 10 bytes of its place.
    return place.intact() && want.size() < N &&
           std::memcmp(place.value, want.c_str(), want.size() + 1) == 0;
}

// ---- the operations, in ordinal order ----

struct Operation {
    int ordinal;
    const char *name;  // the double's function, which must not be exported by name
};

// Serves two checks: checkLogOrder takes the expected sequence of calls from it, and
// checkOrdinalsOnly the names that must not be found. An operation added to callEveryOperation
// needs its entry here, at the same position.
const Operation kOperations[] = {
    {2, "cfsrec_createFile"},   {3, "cfsrec_setFileChan"}, {4, "cfsrec_setDSChan"},
    {5, "cfsrec_writeData"},    {6, "cfsrec_clearDS"},     {8, "cfsrec_insertDS"},
    {9, "cfsrec_removeDS"},     {10, "cfsrec_setComment"}, {11, "cfsrec_setVarVal"},
    {12, "cfsrec_closeFile"},   {13, "cfsrec_openFile"},   {14, "cfsrec_getGenInfo"},
    {15, "cfsrec_getFileInfo"}, {16, "cfsrec_getVarDesc"}, {17, "cfsrec_getVarVal"},
    {18, "cfsrec_getFileChan"}, {19, "cfsrec_getDSChan"},  {20, "cfsrec_getChanData"},
    {21, "cfsrec_getDSSize"},   {22, "cfsrec_readData"},   {23, "cfsrec_dsFlagValue"},
    {24, "cfsrec_dsFlags"},     {25, "cfsrec_fileError"},  {26, "cfsrec_commitFile"},
    {27, "cfsrec_fileSize"},    {28, "cfsrec_appendDS"},
};

// Every operation has a block of its own, so its Op reports before the next one reads the log
// length. The blocks must keep ascending ordinal order and make one call each, because
// checkLogOrder compares the complete log.
void callEveryOperation() {
    {
        const int o = CFS_ORD_CREATE_FILE;
        CfsVarDesc fileVars[2];
        CfsVarDesc dsVars[3];
        // The two arrays differ in length and, through their seeds, in every byte at the same
        // offset, so passing them in the wrong order shows in both size and contents.
        const std::vector<uint8_t> f = bytes(sizeof fileVars, 1), d = bytes(sizeof dsVars, 2);
        std::memcpy(fileVars, f.data(), f.size());
        std::memcpy(dsVars, d.data(), d.size());
        Op op(o, "create file");
        const int16_t r = cfs::createFile(text(o, 0).c_str(), text(o, 1).c_str(), word(o, 2),
                                          word(o, 3), fileVars, dsVars, 2, 3);
        op.arrived().returned(r, expected16(o)).texts({text(o, 0), text(o, 1)});
        // The record keeps numbers, texts and input blocks in separate lists. The two words and
        // the two counts are therefore arguments 0 to 3, although the call passes them in third,
        // fourth, seventh and eighth place.
        op.args(word(o, 2), word(o, 3), 2, 3).inputs(2).input(0, f.data(), f.size());
        op.input(1, d.data(), d.size()).outSizes({});
    }
    {
        const int o = CFS_ORD_SET_FILE_CHAN;
        Op op(o, "set file channel");
        const int16_t r = cfs::setFileChan(word(o, 0), word(o, 1), text(o, 2).c_str(),
                                           text(o, 3).c_str(), text(o, 4).c_str(), word(o, 5),
                                           word(o, 6), word(o, 7), word(o, 8));
        op.arrived().returned(r, expected16(o));
        op.args(word(o, 0), word(o, 1), word(o, 5), word(o, 6), word(o, 7), word(o, 8));
        op.texts({text(o, 2), text(o, 3), text(o, 4)});
    }
    {
        // Five words, then four singles by value: past the argument registers
        // on x86-64, so a real passed as a double lands in the wrong bytes.
        const int o = CFS_ORD_SET_DS_CHAN;
        // -0.1 has no exact single, so the recorded value must equal the widened -0.1f and not the
        // double -0.1. 3.0e38f lies just under the largest single, about 3.4e38.
        const float y = 1.5f, yOff = -0.1f, x = 3.0e38f, xOff = -7.25e-5f;
        Op op(o, "set data-section channel");
        const int16_t r = cfs::setDSChan(word(o, 0), word(o, 1), word(o, 2), word(o, 3), word(o, 4),
                                         y, yOff, x, xOff);
        op.arrived().returned(r, expected16(o));
        op.args(word(o, 0), word(o, 1), word(o, 2), word(o, 3), word(o, 4), y, yOff, x, xOff);
    }
    {
        const int o = CFS_ORD_WRITE_DATA;
        const std::vector<uint8_t> data = bytes(16, 5);
        Op op(o, "write data");
        // Only 11 of the buffer's 16 bytes are announced, and the recorded input must be exactly
        // 11 bytes long, so the length has to come from the argument and not from the buffer.
        const int16_t r = cfs::writeData(word(o, 0), word(o, 1), word(o, 2), 11, data.data());
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2), 11);
        op.inputs(1).input(0, data.data(), 11);
    }
    {
        const int o = CFS_ORD_CLEAR_DS;
        Op op(o, "clear data section");
        const int16_t r = cfs::clearDS(word(o, 0));
        op.arrived().returned(r, expected16(o)).args(word(o, 0));
    }
    {
        const int o = CFS_ORD_INSERT_DS;
        Op op(o, "insert data section");
        const int16_t r = cfs::insertDS(word(o, 0), word(o, 1), word(o, 2));
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2));
    }
    {
        const int o = CFS_ORD_REMOVE_DS;
        Op op(o, "remove data section");
        const int16_t r = cfs::removeDS(word(o, 0), word(o, 1));
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1));
    }
    {
        const int o = CFS_ORD_SET_COMMENT;
        Op op(o, "set comment");
        const int16_t r = cfs::setComment(word(o, 0), text(o, 1).c_str());
        op.arrived().returned(r, expected16(o)).args(word(o, 0)).texts({text(o, 1)});
    }
    {
        const int o = CFS_ORD_SET_VAR_VAL;
        const std::vector<uint8_t> value = bytes(8, 11);
        Op op(o, "set variable value");
        const int16_t r = cfs::setVarVal(word(o, 0), word(o, 1), word(o, 2), word(o, 3),
                                         value.data());
        op.arrived().returned(r, expected16(o));
        // The call passes no byte count for the value. The recorded input is expected to be the
        // first four of the buffer's eight bytes.
        op.args(word(o, 0), word(o, 1), word(o, 2), word(o, 3)).input(0, value.data(), 4);
    }
    {
        const int o = CFS_ORD_CLOSE_FILE;
        Op op(o, "close file");
        const int16_t r = cfs::closeFile(word(o, 0));
        op.arrived().returned(r, expected16(o)).args(word(o, 0));
    }
    {
        const int o = CFS_ORD_OPEN_FILE;
        Op op(o, "open file");
        const int16_t r = cfs::openFile(text(o, 0).c_str(), word(o, 1), word(o, 2));
        op.arrived().returned(r, expected16(o)).texts({text(o, 0)}).args(word(o, 1), word(o, 2));
    }
    {
        // Texts longer than their places: each arrives cut, zero-terminated.
        const int o = CFS_ORD_GET_GEN_INFO;
        const std::string time = "12:34:56 and more", date = "31/12/99", comment(80, 'c');
        // Scripted output is addressed by ordinal and by receiving place, counted from 0 in
        // argument order, and has to be set before the call that delivers it.
        g_rec.outText(o, 0, time.c_str());
        g_rec.outText(o, 1, date.c_str());
        g_rec.outText(o, 2, comment.c_str());
        Place<char, CFS_GENINFO_TIME_LEN> t;
        Place<char, CFS_GENINFO_DATE_LEN> d;
        Place<char, CFS_GENINFO_COMMENT_LEN> c;
        Op op(o, "get general info");
        const int16_t r = cfs::getGenInfo(word(o, 0), t.p(), d.p(), c.p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0)).outSizes({10, 10, 74});
        // The 10-byte place holds 9 characters and the zero, so "12:34:56 and more" arrives as
        // "12:34:56 " with its trailing space. The date has 8 characters and fits whole.
        op.expect(sameText(t, time.substr(0, 9)), "writes the time cut to 9 characters");
        op.expect(sameText(d, date), "writes the date");
        op.expect(sameText(c, comment.substr(0, 73)), "writes the comment cut to 73 characters");
    }
    {
        const int o = CFS_ORD_GET_FILE_INFO;
        Place<int16_t> v[4];
        // The four places get 15000, -15001, 15002 and -15003, so exchanged pointers or a lost
        // sign show.
        for (int k = 0; k < 4; ++k) g_rec.outNumber(o, k, place16(o, k));
        Op op(o, "get file info");
        const int16_t r = cfs::getFileInfo(word(o, 0), v[0].p(), v[1].p(), v[2].p(), v[3].p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0)).outSizes({2, 2, 2, 2});
        for (int k = 0; k < 4; ++k)
            op.expect(v[k].intact() && v[k].value[0] == place16(o, k),
                      "writes 16-bit value " + std::to_string(k));
    }
    {
        const int o = CFS_ORD_GET_VAR_DESC;
        const std::string units = "millivolts!", description = "a description longer than 21";
        g_rec.outNumber(o, 0, place16(o, 1));
        // 0xC3 is 195, above the signed 8-bit range; read as a signed byte it would be -61.
        g_rec.outNumber(o, 1, 0xC3);
        g_rec.outText(o, 2, units.c_str());
        g_rec.outText(o, 3, description.c_str());
        Place<int16_t> size;
        Place<uint8_t> type;
        Place<char, CFS_VARDESC_UNITS_LEN> u;
        Place<char, CFS_VARDESC_DESC_LEN> desc;
        Op op(o, "get variable description");
        const int16_t r = cfs::getVarDesc(word(o, 0), word(o, 1), word(o, 2), size.p(), type.p(),
                                          u.p(), desc.p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2));
        op.outSizes({2, 1, 10, 22});
        op.expect(size.intact() && size.value[0] == place16(o, 1), "writes the 16-bit size");
        op.expect(type.intact() && type.value[0] == 0xC3, "writes the 8-bit type");
        op.expect(sameText(u, units.substr(0, 9)), "writes the units cut to 9 characters");
        op.expect(sameText(desc, description.substr(0, 21)),
                  "writes the description cut to 21 characters");
    }
    {
        const int o = CFS_ORD_GET_VAR_VAL;
        const std::vector<uint8_t> value = bytes(5, 17);
        // The length is scripted here because the call itself passes no size for the value. A
        // sixth byte written would land in the guard of the 5-byte place.
        g_rec.outBytes(o, 0, value.data(), static_cast<int32_t>(value.size()));
        Place<uint8_t, 5> v;
        Op op(o, "get variable value");
        const int16_t r = cfs::getVarVal(word(o, 0), word(o, 1), word(o, 2), word(o, 3), v.p());
        op.arrived().returned(r, expected16(o));
        op.args(word(o, 0), word(o, 1), word(o, 2), word(o, 3)).outSizes({-1});
        op.expect(v.intact() && std::memcmp(v.value, value.data(), 5) == 0,
                  "writes the value's bytes into the place passed");
    }
    {
        const int o = CFS_ORD_GET_FILE_CHAN;
        const std::string name(30, 'n'), yUnits = "y units long", xUnits = "x";
        g_rec.outText(o, 0, name.c_str());
        g_rec.outText(o, 1, yUnits.c_str());
        g_rec.outText(o, 2, xUnits.c_str());
        // -100 checks that the byte is read as signed: the same bits unsigned are 156. The
        // neighbouring place gets 101, so the two bytes cannot be exchanged unnoticed.
        g_rec.outNumber(o, 3, -100);
        g_rec.outNumber(o, 4, 101);
        g_rec.outNumber(o, 5, place16(o, 5));
        g_rec.outNumber(o, 6, place16(o, 6));
        Place<char, CFS_CHAN_NAME_LEN> n;
        Place<char, CFS_CHAN_UNITS_LEN> yu, xu;
        Place<int8_t> type, kind;
        Place<int16_t> spacing, other;
        Op op(o, "get file channel");
        const int16_t r = cfs::getFileChan(word(o, 0), word(o, 1), n.p(), yu.p(), xu.p(), type.p(),
                                           kind.p(), spacing.p(), other.p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1));
        op.outSizes({22, 10, 10, 1, 1, 2, 2});
        op.expect(sameText(n, name.substr(0, 21)), "writes the name cut to 21 characters");
        op.expect(sameText(yu, yUnits.substr(0, 9)), "writes the y units cut to 9 characters");
        op.expect(sameText(xu, xUnits), "writes the x units");
        op.expect(type.intact() && type.value[0] == -100, "writes the signed 8-bit data type");
        op.expect(kind.intact() && kind.value[0] == 101, "writes the 8-bit data kind");
        op.expect(spacing.intact() && spacing.value[0] == place16(o, 5),
                  "writes the 16-bit spacing");
        op.expect(other.intact() && other.value[0] == place16(o, 6), "writes the 16-bit other");
    }
    {
        const int o = CFS_ORD_GET_DS_CHAN;
        const double reals[4] = {0.1, -2.5e-3, 1e30, -3.75};
        // Indices 10 and 11 keep the scripted numbers apart from the argument words 0 to 2. They
        // give 19100077 and -19110077, which a 16-bit write could not carry.
        g_rec.outNumber(o, 0, word(o, 10));
        g_rec.outNumber(o, 1, word(o, 11));
        for (int k = 0; k < 4; ++k) g_rec.outNumber(o, 2 + k, reals[k]);
        Place<int32_t> start, points;
        Place<float> real[4];
        Op op(o, "get data-section channel");
        const int16_t r = cfs::getDSChan(word(o, 0), word(o, 1), word(o, 2), start.p(), points.p(),
                                         real[0].p(), real[1].p(), real[2].p(), real[3].p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2));
        op.outSizes({4, 4, 4, 4, 4, 4});
        op.expect(start.intact() && start.value[0] == word(o, 10), "writes the 32-bit start");
        op.expect(points.intact() && points.value[0] == word(o, 11), "writes the 32-bit points");
        // The doubles are scripted as they are and the place receives singles, so the expected
        // value is narrowed too. Compared with the double 0.1, the single nearest to it would not
        // be equal.
        for (int k = 0; k < 4; ++k)
            op.expect(real[k].intact() && real[k].value[0] == static_cast<float>(reals[k]),
                      "writes single " + std::to_string(k));
    }
    // Shared by the channel-data and read-data blocks below, so it stands outside both and is
    // handed to the double before either call. Byte i holds 0x20 + 7 * i.
    const std::vector<uint8_t> section = bytes(16, 0x20);
    g_rec.data(section.data(), static_cast<int32_t>(section.size()));
    {
        // Elements 1 to 3 of 16-bit data: bytes 2 to 7 of the section, and no
        // more than the 7-byte area allows.
        const int o = CFS_ORD_GET_CHAN_DATA;
        Place<uint8_t, 8> buffer;
        Op op(o, "get channel data");
        const int16_t r = cfs::getChanData(word(o, 0), word(o, 1), word(o, 2), 1, 3, buffer.p(), 7);
        op.arrived().returned(r, expected16(o));
        op.args(word(o, 0), word(o, 1), word(o, 2), 1, 3, 7).outSizes({7});
        // Three elements fill 6 bytes. Byte 6 still belongs to the 7-byte area, and its fill value
        // shows that no half element was stored there; byte 7 lies outside the area.
        op.expect(std::memcmp(buffer.value, &section[2], 6) == 0 && buffer.value[6] == 0xA5 &&
                      buffer.value[7] == 0xA5 && buffer.intact(),
                  "stores three 16-bit elements into the area passed");
    }
    {
        const int o = CFS_ORD_GET_DS_SIZE;
        // Gives -21004321, which needs more than 16 bits and is negative, so both a cut result and
        // a lost sign show.
        const int32_t size = -(o * 1000000 + 4321);
        Op op(o, "get data-section size", false);
        g_rec.scriptResult(o, size);
        const int32_t r = cfs::getDSSize(word(o, 0), word(o, 1));
        op.arrived().returned(r, size).args(word(o, 0), word(o, 1));
    }
    {
        const int o = CFS_ORD_READ_DATA;
        Place<uint8_t, 6> buffer;
        Op op(o, "read data");
        // Offset 5 and length 6 differ on purpose: exchanged, they would copy 5 bytes starting at
        // byte 6, and the comparison would fail.
        const int16_t r = cfs::readData(word(o, 0), word(o, 1), 5, 6, buffer.p());
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), 5, 6).outSizes({6});
        op.expect(buffer.intact() && std::memcmp(buffer.value, &section[5], 6) == 0,
                  "copies bytes 5 to 10 of the section");
    }
    {
        // A 16-bit flag number in; a 16-bit result out, unsigned.
        const int o = CFS_ORD_DS_FLAG_VALUE;
        Op op(o, "flag value");
        // Widened without its sign, -12345 would be logged as 53191. In the other direction, the
        // result 32791 would become -32745 if it were sign-extended.
        const uint16_t r = cfs::dsFlagValue(-12345);
        op.arrived().returned(r, 0x8000 + o).args(-12345);
    }
    {
        const int o = CFS_ORD_DS_FLAGS;
        g_rec.outNumber(o, 0, 0x8421);
        Place<uint16_t> flags;
        // This place is read as well as written: the value set here must appear in the log as the
        // fourth argument, and 0x8421 must have replaced it after the call. Both have the top bit
        // set, so reading either as signed shows.
        flags.value[0] = 0xC018;
        Op op(o, "data-section flags");
        const int16_t r = cfs::dsFlags(word(o, 0), word(o, 1), word(o, 2), flags.p());
        op.arrived().returned(r, expected16(o));
        op.args(word(o, 0), word(o, 1), word(o, 2), 0xC018).outSizes({2});
        op.expect(flags.intact() && flags.value[0] == 0x8421, "writes the 16-bit flag word");
    }
    {
        const int o = CFS_ORD_FILE_ERROR;
        Place<int16_t> v[3];
        for (int k = 0; k < 3; ++k) g_rec.outNumber(o, k, place16(o, k));
        Op op(o, "file error");
        const int16_t r = cfs::fileError(v[0].p(), v[1].p(), v[2].p());
        op.arrived().returned(r, expected16(o)).args().outSizes({2, 2, 2});
        for (int k = 0; k < 3; ++k)
            op.expect(v[k].intact() && v[k].value[0] == place16(o, k),
                      "writes 16-bit value " + std::to_string(k));
    }
    {
        const int o = CFS_ORD_COMMIT_FILE;
        Op op(o, "commit file");
        const int16_t r = cfs::commitFile(word(o, 0));
        op.arrived().returned(r, expected16(o)).args(word(o, 0));
    }
    {
        const int o = CFS_ORD_FILE_SIZE;
        const int32_t size = -(o * 1000000 + 4321);
        Op op(o, "file size", false);
        g_rec.scriptResult(o, size);
        const int32_t r = cfs::fileSize(word(o, 0));
        op.arrived().returned(r, size).args(word(o, 0));
    }
    {
        const int o = CFS_ORD_APPEND_DS;
        Op op(o, "append data section");
        const int16_t r = cfs::appendDS(word(o, 0), word(o, 1), word(o, 2));
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2));
    }
}

// Joins the logged ordinals and the expected ones into two strings, so a missing, extra or
// misplaced call fails a single check that prints both sequences. It must run before anything else
// is called through the binding.
void checkLogOrder() {
    std::string got, want;
    for (const Operation &op : kOperations) want += " " + std::to_string(op.ordinal);
    const int count = g_rec.callCount();
    for (int i = 0; i < count; ++i) {
        CfsRecCall call{};
        g_rec.getCall(i, &call);
        got += " " + std::to_string(call.ordinal);
    }
    check(got == want, "the log holds the ordinals" + want + " in that order, not" + got);
}

void checkOrdinalsOnly() {
    for (int ordinal : {1, 7}) {
        char error[256];
        // Asks the binding directly, since there is no operation to call for these two numbers. It
        // must return null and leave its message in the buffer.
        const void *address = tolvexan::platform::bindOrdinal(ordinal, error, sizeof error);
        check(address == nullptr && std::string(error) ==
                                        "the CFS library CFS32.dll does not "
                                        "export ordinal " +
                                            std::to_string(ordinal),
              "ordinal " + std::to_string(ordinal) + " is not exported (\"" + error + "\")");
    }
    // Finds the module that is already loaded, without adding a reference. If there is none, the
    // test of module below makes each name check fail instead of passing for want of a library.
    HMODULE module = GetModuleHandleA("CFS32.dll");
    for (const Operation &op : kOperations)
        check(module && GetProcAddress(module, op.name) == nullptr,
              std::string("the operation ") + op.name + " is not exported by name");
}

// The text a failed binding carries, which the module raises as the error of
// the command that needed the operation; empty when the call went through.
template <typename Call>
std::string bindingError(Call call) {
    // Only the binding's own error is turned into text. Any other exception leaves this function
    // and is counted as a failure by the handler in main.
    try {
        call();
    } catch (const cfs::BindingError &e) {
        std::printf("binding error: %s\n", e.what());
        return e.what();
    }
    return "";
}

void runAll() {
    // Without the controls neither scripting nor the log is available. The failure has already
    // been counted, so returning here still gives a nonzero exit status.
    if (!loadControls()) return;
    std::printf("windows-binding all: the double's controls found, calling every operation\n");
    callEveryOperation();
    checkLogOrder();
    checkOrdinalsOnly();
}

// A CFS32.dll that cannot be loaded, and the reasons the binding may give:
// the Windows error number, then the system's text for it, which differs
// between Windows and wine.
struct LoadFailure {
    const char *mode;
    const char *situation;
    std::vector<std::string> reasons;
};

// Each mode lists two complete texts, and matching either one is enough. The error number is part
// of both, so a different reason for the failure is not accepted.
const LoadFailure kLoadFailures[] = {
    {"no-library",
     "without a library",
     {"Windows error 126: The specified module could not be found.",
      "Windows error 126: Module not found."}},
    {"wrong-architecture",
     "beside a CFS32.dll for the other architecture",
     {"Windows error 193: CFS32.dll is not a valid Win32 application.",
      "Windows error 193: Bad EXE format for CFS32.dll."}},
};

// Runs without the double, so the pointers in g_rec are still null and no Op can be used here. The
// outcome is judged from the error texts alone.
void runLoadFailure(const LoadFailure &failure) {
    // Builds the full message for the given ordinal with each allowed reason and compares it
    // whole, so a wrong ordinal or any extra text fails.
    const auto expected = [&](int ordinal, const std::string &got) {
        for (const std::string &reason : failure.reasons)
            if (got == "cannot load the CFS library CFS32.dll for ordinal " +
                           std::to_string(ordinal) + ": " + reason)
                return true;
        return false;
    };
    const std::string open = bindingError([] { cfs::openFile("a.cfs", 0, 0); });
    check(expected(CFS_ORD_OPEN_FILE, open),
          std::string("open file ") + failure.situation + " fails with \"" + open + "\"");
    // Tried again on the next call, which names its own ordinal.
    const std::string size = bindingError([] { cfs::fileSize(1); });
    check(expected(CFS_ORD_FILE_SIZE, size),
          std::string("file size ") + failure.situation + " fails with \"" + size + "\"");
    // Confirms that the two failures came from a library that really was not loaded, and that
    // neither attempt left one behind.
    check(GetModuleHandleA("CFS32.dll") == nullptr, "no CFS32.dll was loaded");
}

void runNoOrdinal27() {
    if (!loadControls()) return;
    const std::string want = "the CFS library CFS32.dll does not export ordinal 27";
    // The second attempt shows that a failed lookup is not remembered as a usable address: it must
    // fail again, with the same text.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::string got = bindingError([] { cfs::fileSize(word(27, 0)); });
        check(got == want,
              "file size attempt " + std::to_string(attempt) + " fails with \"" + got + "\"");
    }
    // Must stay ahead of the two calls below, which add entries to the log.
    check(g_rec.callCount() == 0, "nothing is called when ordinal 27 is missing");
    {
        // Ordinals 26 and 28 stand on either side of the missing one. Calling them after the
        // failures shows that the binding still works and that the gap has not shifted the
        // numbers.
        const int o = CFS_ORD_COMMIT_FILE;
        Op op(o, "commit file");
        const int16_t r = cfs::commitFile(word(o, 0));
        op.arrived().returned(r, expected16(o)).args(word(o, 0));
    }
    {
        const int o = CFS_ORD_APPEND_DS;
        Op op(o, "append data section");
        const int16_t r = cfs::appendDS(word(o, 0), word(o, 1), word(o, 2));
        op.arrived().returned(r, expected16(o)).args(word(o, 0), word(o, 1), word(o, 2));
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Has to come before the first output, because setvbuf may only be used on a stream that has
    // not yet been written to.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "all";
    std::printf("windows-binding %s: started\n", mode.c_str());
    try {
        // Stays null unless the mode is one of the load failures, so the table alone decides which
        // names lead to runLoadFailure.
        const LoadFailure *failure = nullptr;
        for (const LoadFailure &f : kLoadFailures)
            if (mode == f.mode) failure = &f;
        if (mode == "all")
            runAll();
        else if (failure)
            runLoadFailure(*failure);
        else if (mode == "no-ordinal-27")
            runNoOrdinal27();
        else
            check(false, "known mode (all, no-library, wrong-architecture, no-ordinal-27), not \"" +
                             mode + "\"");
    } catch (const std::exception &e) {
        // An escaped exception ends the mode early but is counted, so the summary line is still
        // printed and the exit status is 1.
        check(false, std::string("no exception escapes: ") + e.what());
    }
    std::printf("windows-binding %s: %d passed, %d failed\n", mode.c_str(), g_passed, g_failed);
    std::fflush(stdout);
    return g_failed == 0 ? 0 : 1;
}
