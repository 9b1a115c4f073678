/*
 * Fuzz harness for the library's operations: each input is a sequence of
 * calls through cfs32_export, with arguments taken from the input bytes, on
 * a few files in a directory of the process's own.
 *
 * The harness keeps a model of every file and open handle (comment,
 * channels, variables and values, and each section's bytes, flags and
 * channel descriptions) and predicts, for every call, whether it must be
 * accepted or refused. After each call it checks:
 *   - the result is in range, and matches the model (values read back,
 *     element counts of operation 20, sizes of 21, bytes of 22);
 *   - operation 25 reports a refusal exactly once, with the handle, the
 *     ordinal and the code, and reports nothing after a success;
 *   - no out area was written beyond the bytes the interface gives it
 *     (guard bytes behind every area), and refused reads wrote nothing;
 *   - a refused create or open left the file byte for byte and added no
 *     file beside it.
 * At the end of each input every handle is closed, every file the library
 * wrote is opened again, read-only and to edit, and compared with the
 * model, and the directory must hold the data files and nothing else.
 *
 * A fault operation makes one of the next call's file operations fail
 * (fault_vfs.h): an I/O error, a full disk, no memory or a busy lock. What
 * the files hold is then no longer known, so from there on the model is
 * not compared; results must still be in range and recorded exactly, and
 * no area overrun. At the end, with no faults, every file the library
 * certainly wrote must open both ways and read back consistently.
 */
#include <array>
#include <memory>

#include "fault_vfs.h"
#include "fuzz_support.h"

using namespace cfsfuzz;

namespace {

// A slot is one Open record; freeSlot returns -1 when all are taken, and doCreate and doOpen then
// read their arguments but make no call. lastHandle_ is initialised with one -1 per slot. A larger
// kSlots needs more initialisers there, since array elements left out become 0, which may be a
// live handle.
constexpr int kSlots = 8;     /* handles tracked at once */
// Bounds the loop in run(). A fault operation runs the call it wraps inside its own step, so both
// count as one pass.
constexpr int kMaxCalls = 48; /* calls per input */
constexpr int kFiles = 5;     /* f0, f1, f2, file:f3, foreign */
// Index of a file that run() writes itself, used for kFileNames and files_ alike. It starts as
// existing but not ours, and a successful create over it makes it ours.
constexpr int kForeign = 4;
/* Sections grow to at most this many bytes (past two chunk boundaries),
 * so an input cannot fill the disk. */
constexpr int32_t kGrowLimit = (2 << 20) + (1 << 18);
/* Out areas above this size are placed in the BigArea. */
constexpr int64_t kSmallArea = 4 << 20;
// Scales and offsets are held as raw bit patterns, not as float, so that the comparison with what
// comes back is exact even for NaN, which never equals itself as a float.
constexpr uint32_t kOneBits = 0x3f800000; /* 1.0f */
// Content the library did not write: an open of this file is expected to give -3, and finish()
// requires these same bytes unless a create replaced the file.
const char kForeignText[] = "channel,value\n1,2\n";

// Bytes per element or numeric value. The 0 for all other types has two uses: doSetFileChan
// refuses a channel type of width 0, and zeroValue gets an empty string for a text variable (type
// 7). chanData divides by the width, which is sound because an accepted channel type has a width
// above 0.
int width(int32_t type) {
    switch (type) {
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 4;
    case 6: return 8;
    default: return 0;
    }
}

// The defaults are what a channel must read back before its first setFileChan: empty texts, type 2
// and a spacing of 2, the width of that type. Spacing is the distance in bytes from one element to
// the next.
struct FileChan {
    std::string name, yUnits, xUnits;
    int32_t type = 2, kind = 0, spacing = 2, other = 0;
};
// One channel's description within one section. The bits are in the order of the call's arguments:
// y scale, y offset, x scale, x offset, so a new channel has scales of 1 and offsets of 0.
struct SecChan {
    int32_t start = 0, points = 0;
    uint32_t bits[4] = {kOneBits, 0, kOneBits, 0};
};
// For type 7, size is the longest text without its terminator. For the numeric types width()
// decides the length of the value, yet size is still kept as given and compared by varDesc.
struct Var {
    std::string description, units;
    int32_t type = 2, size = 0;
};
// chans runs parallel to Content::chans and values to Content::dsVars. sectionOf and valueOf check
// an index against the Content lists only and then use it here, so a section whose lists are
// shorter would be indexed out of bounds.
struct Section {
    std::vector<uint8_t> bytes;
    uint16_t flags = 0;
    std::vector<SecChan> chans;
    std::vector<std::string> values;
};
// What a file holds once committed. sections[0] is the section numbered 1, because number 0 names
// the one being assembled, which lives in Open::staged. fileValues runs parallel to fileVars.
struct Content {
    std::string comment;
    std::vector<FileChan> chans;
    std::vector<Var> fileVars, dsVars;
    std::vector<std::string> fileValues;
    std::vector<Section> sections;
};

// The value of a variable nobody has set: four zero bytes for type 4, say. A text variable has
// width 0 and so starts as an empty string.
std::string zeroValue(const Var &v) {
    return std::string(static_cast<size_t>(width(v.type)), '\0');
}

// kWriting comes from create and kEdit from an open with enableWrite 1. Both may change the file;
// they differ in that an edit starts with an unbegun section 0 and may not alter a channel's type
// or spacing while bytes are stored.
enum class Mode { kWriting, kReadOnly, kEdit };

// One handle as the model sees it. work is the handle's own view with its uncommitted changes, and
// commitModel copies it to the file's state. That view cannot go stale, since a writer never
// shares a file with another handle.
struct Open {
    bool used = false;
    int16_t handle = -1;
    int file = -1;
    Mode mode = Mode::kReadOnly;
    Content work;
    Section staged; /* the section being assembled, when writing or editing */
    /* Editing: section 0 is not begun until its first change; until then it
     * is empty and described by the last section, as it is at each call. */
    bool unbegun = false;
};

// exists says that the model counts on the file being on disk, ours that a create succeeded on it
// in this input. An open of a file that does not exist expects -2, of one that exists but is not
// ours -3. committed is what a later open must find.
struct FileState {
    bool exists = false;
    bool ours = false;
    Content committed;
};

/* With TOLVEXAN_FUZZ_TRACE set, every checked call is printed with the
 * arguments its ARGS note gave. */
bool tracing() {
    // The environment is read once per process, so setting the variable later has no effect.
    static const bool on = std::getenv("TOLVEXAN_FUZZ_TRACE") != nullptr;
    return on;
}
// Filled by ARGS, printed and emptied by the next trace(), so a call without an ARGS note prints
// empty parentheses. Longer notes are cut by snprintf. With tracing off the macro does not
// evaluate its arguments, so none of them may have a side effect.
char traceArgs[256];
#define ARGS(...)                                                    \
    do {                                                             \
        if (tracing()) {                                             \
            std::snprintf(traceArgs, sizeof traceArgs, __VA_ARGS__); \
        }                                                            \
    } while (0)
void trace(int ordinal, int32_t handle, bool expectOk, int32_t r) {
    if (tracing()) {
        std::fprintf(stderr, "ordinal %2d handle %6d (%s): %s, gave %d\n", ordinal, handle,
                     traceArgs, expectOk ? "accept" : "refuse", r);
        traceArgs[0] = '\0';
    }
}

/* Operation numbers in the input; the ordinal each one calls. */
enum Op : uint8_t {
    // The position in this list is the input format: step() takes a byte modulo kOpCount. With 29
    // entries a byte of 30 selects kSetFileChan. Moving or adding an entry therefore changes what
    // stored inputs do; the seeds use the names and follow along.
    kCreate,
    kSetFileChan,
    kSetDSChan,
    kWrite,
    kClear,
    kInsert,
    kRemove,
    kComment,
    kSetVar,
    kClose,
    kOpen,
    kGenInfo,
    kFileInfo,
    kVarDesc,
    kGetVar,
    kGetFileChan,
    kGetDSChan,
    kChanData,
    kDSSize,
    kRead,
    kFlagValue,
    kDSFlags,
    kFileError,
    kCommit,
    kFileSize,
    kAppend,
    kLookup,
    kVerify,
    kFault,
    kOpCount
};

// A spelling of a name to pass to create or open. Several spellings may share one file index, and
// the index, not the text, decides whether two handles conflict.
struct NameDef {
    std::string text;
    bool null;
    int file; /* -1: no file of the harness is there */
};

std::vector<NameDef> &names() {
    static std::vector<NameDef> n;
    return n;
}

/* Names are relative to the scratch directory, where create and open are
 * called (InScratch); the harness itself uses absolute paths (path()). */
void setUpNames() {
    ScratchDir &dir = ScratchDir::instance();
    // The position is what an input byte selects, so the seeds depend on this order: 5 is f0 spelt
    // with "./", 6 is f1 as an absolute path, 7 lies in a directory that does not exist. The name
    // starting with "file:" must be taken literally; read as a URI it would produce a file of
    // another name and fail the directory check.
    names() = {
        {"f0.cfs", false, 0},
        {"f1.cfs", false, 1},
        {"f2.cfs", false, 2},
        {"file:f3.cfs", false, 3},
        {"foreign.dat", false, kForeign},
        {"./f0.cfs", false, 0},
        {dir.file("f1.cfs"), false, 1},
        {"missing-dir/x.cfs", false, -1},
        {"", false, -1},
        {"", true, -1},
        {".", false, -1},
        {std::string(300, 'n') + ".cfs", false, -1},
    };
}

// Indexed by NameDef::file, like files_, so the order must match the indices given in setUpNames
// and kForeign. These are also the only names the directory may hold at the end, save a dead
// journal after storage failures.
const char *const kFileNames[kFiles] = {"f0.cfs", "f1.cfs", "f2.cfs", "file:f3.cfs", "foreign.dat"};

std::string path(int file) { return ScratchDir::instance().file(kFileNames[file]); }
std::string scratch() { return ScratchDir::instance().path(); }

class Session {
public:
    // Keeps a reference, so the Reader must outlive the Session.
    explicit Session(Reader &r) : r_(r) {}

    void run() {
        // Each input starts from an empty directory and a fresh model, so that its outcome depends
        // on its own bytes and a failure can be repeated from the one input.
        ScratchDir::instance().clear();
        spit(path(kForeign), kForeignText);
        files_[kForeign].exists = true;
        // A refusal still pending here would otherwise be blamed on this input's first successful
        // call.
        FUZZ_CHECK(takeRecord().result == 0, "a refusal was left over from an earlier input");
        // The reader is tested only between steps; a step begun with few bytes left still runs to
        // its end.
        for (int calls = 0; calls < kMaxCalls && !r_.empty(); ++calls) {
            step();
        }
        // Reached also for an empty input, which then checks only that the foreign file is
        // untouched and alone.
        finish();
    }

private:
    /* ---- Arguments ---- */

    Open *findOpen(int32_t h) {
        for (Open &o : open_) {
            // Compares the full 32 bits. A number such as 65539 does not name handle 3, although
            // its low 16 bits are 3, and the model expects -5 for it. At most one slot can match,
            // because create and open are checked not to return a handle that is already tracked.
            if (o.used && o.handle == h) {
                return &o;
            }
        }
        return nullptr;
    }
    /* A tracked handle (open or stale) or any number. */
    int32_t handleArg() {
        // Bytes below 0xE0 choose a slot evenly, 28 byte values for each of the 8. The slot gives
        // its last handle even after a close, which is how stale handles are tried; a slot never
        // used gives -1.
        uint8_t b = r_.byte();
        if (b < 0xE0) {
            return lastHandle_[b % kSlots];
        }
        return r_.number();
    }
    int32_t smallArg(int mod) {
        // Yields a small index that is often valid and now and then just past the end, so that
        // both outcomes are reached; the higher bytes fetch an arbitrary number instead.
        uint8_t b = r_.byte();
        return b < 0xE0 ? b % mod : r_.number();
    }
    int32_t kindArg() {
        // 0 names file variables and 1 data-section variables; the rarer arbitrary numbers test
        // that only the low 16 bits count.
        uint8_t b = r_.byte();
        return b < 0xF0 ? b % 2 : r_.number();
    }
    uint32_t floatBitsArg() {
        // Besides plain values the table has NaN patterns and a negative zero, read as IEEE 754
        // singles. A library that converted or normalised them would return other bits than it was
        // given.
        static const uint32_t table[8] = {kOneBits,   0,          0xbf800000, 0x3f000000,
                                          0x7fc00000, 0x7f800001, 0x80000000, 0x00000001};
        uint8_t b = r_.byte();
        return b < 0xF0 ? table[b % 8] : r_.u32();
    }
    /* Which of a call's pointers are null: bit n of the mask. */
    uint8_t nullMask() {
        // At most one bit is set, so at most one pointer of a call is null: 0xF1 gives mask 2, the
        // second pointer. A call with fewer than eight pointers ignores the bits it has no pointer
        // for, hence tests such as mask & 7.
        uint8_t b = r_.byte();
        return b < 0xF0 ? 0 : static_cast<uint8_t>(1u << (b & 7));
    }
    int freeSlot() const {
        for (int i = 0; i < kSlots; ++i) {
            if (!open_[i].used) {
                return i;
            }
        }
        return -1;
    }
    // An open to read conflicts only with a writer and passes writersOnly as true. An open to edit
    // and a create conflict with any handle on the file.
    bool anyOpen(int file, bool writersOnly) const {
        for (const Open &o : open_) {
            if (o.used && o.file == file && (!writersOnly || o.mode != Mode::kReadOnly)) {
                return true;
            }
        }
        return false;
    }

    /* ---- Checks common to every call ---- */

    /* The model holds while no failure was injected in this input. */
    bool strict() const { return !uncertain_ && !faults::state().fired; }

    /* A refusal is recorded with the handle named (cut to 16 bits; -1 when
     * the call names no file), the ordinal and the code; a success records
     * nothing. */
    void checkRecord(int ordinal, int32_t handle, bool refused, int32_t code) {
        // Taking the record also clears it, so this must run after each call that can refuse. If
        // it were left out, the refusal would surface at the next successful call.
        const Record rec = takeRecord();
        if (!refused) {
            FUZZ_CHECK(rec.result == 0, "ordinal %d succeeded but recorded (%d, %d, %d)", ordinal,
                       rec.handle, rec.operation, rec.error);
            return;
        }
        // The record has room for 16 bits only. Handle 70000 is refused and recorded as 4464,
        // which is 70000 - 65536.
        const int16_t expectHandle = static_cast<int16_t>(handle);
        FUZZ_CHECK(rec.result == 1 && rec.operation == ordinal && rec.error == code &&
                       rec.handle == expectHandle,
                   "ordinal %d refused handle %d with %d; recorded %d: (%d, %d, %d)", ordinal,
                   handle, code, rec.result, rec.handle, rec.operation, rec.error);
        FUZZ_CHECK(takeRecord().result == 0, "a refusal reported twice");
    }

    /* An i16 result against the prediction; returns whether it succeeded. */
    bool checkResult(int ordinal, int32_t handle, bool expectOk, int32_t r, int32_t exactCode = 0) {
        trace(ordinal, handle, expectOk, r);
        // strict() is already false for the very call a failure hit, through the fired flag;
        // uncertain_ takes over from the next call on. A successful call also returns false here,
        // so callers change no model and compare nothing.
        if (!strict()) {
            /* Any result, recorded as it is; only a handle of no open file
             * still has its exact answer. The model is not applied. */
            FUZZ_CHECK(r >= 0 || isErrorCode(r), "ordinal %d gave %d", ordinal, r);
            FUZZ_CHECK(exactCode != -5 || r == -5, "ordinal %d of no open file gave %d", ordinal,
                       r);
            checkRecord(ordinal, handle, r < 0, r);
            return false;
        }
        // A true return implies that expectOk was true. The callers make expectOk false when there
        // is no open file, so they may use their Open pointer after a true return without testing
        // it.
        if (expectOk) {
            FUZZ_CHECK(r >= 0, "ordinal %d (handle %d) must succeed, gave %d", ordinal, handle, r);
        } else {
            // When exactCode is 0, any known error code will do. The callers pass -5 if the handle
            // belongs to no open file and 0 otherwise, since with several bad arguments the model
            // does not say which one is reported.
            FUZZ_CHECK(isErrorCode(r), "ordinal %d (handle %d) must be refused, gave %d", ordinal,
                       handle, r);
            FUZZ_CHECK(exactCode == 0 || r == exactCode,
                       "ordinal %d (handle %d) refused with %d, not %d", ordinal, handle, r,
                       exactCode);
        }
        checkRecord(ordinal, handle, !expectOk, r);
        return expectOk;
    }

    /* The section a number names in a handle's model. */
    static Section *sectionOf(Open &o, int32_t n) {
        // Number 0 is the section being assembled, which a read-only handle does not have, so a
        // null result there makes the caller predict a refusal.
        if (n == 0) {
            if (o.mode == Mode::kReadOnly) {
                return nullptr;
            }
            // A lookup has a side effect: an unbegun section 0 is described afresh from the last
            // section. Changes to that section, or its removal, must show through section 0 until
            // section 0 itself is changed.
            if (o.unbegun) {
                stageForEdit(o);
            }
            return &o.staged;
        }
        if (n < 0 || n > static_cast<int32_t>(o.work.sections.size())) {
            return nullptr;
        }
        // The pointer leads into the vector and is good only until a section is inserted or
        // removed.
        return &o.work.sections[static_cast<size_t>(n) - 1];
    }
    /* A kind whose low 16 bits are 0 names a file variable, any other a
     * data-section variable. */
    static bool fileKind(int32_t kind) { return (static_cast<uint32_t>(kind) & 0xFFFFu) == 0; }
    // Kind 65536 selects a file variable, because its low 16 bits are 0, whereas 65537 selects a
    // data-section variable.
    static const Var *varOf(const Open &o, int32_t varNo, int32_t kind) {
        const std::vector<Var> &vars = fileKind(kind) ? o.work.fileVars : o.work.dsVars;
        if (varNo < 0 || varNo >= static_cast<int32_t>(vars.size())) {
            return nullptr;
        }
        return &vars[static_cast<size_t>(varNo)];
    }
    static std::string *valueOf(Open &o, int32_t varNo, int32_t kind, int32_t sec) {
        if (varOf(o, varNo, kind) == nullptr) {
            return nullptr;
        }
        // A file variable has one value for the whole file, so the section number is ignored for
        // it, and a section that does not exist causes no refusal.
        if (fileKind(kind)) {
            return &o.work.fileValues[static_cast<size_t>(varNo)];
        }
        // Reached with a valid variable but perhaps no such section, hence the second null result.
        // For section 0 the pointer leads into staged.values, which doSetVar relies on.
        Section *s = sectionOf(o, sec);
        return s == nullptr ? nullptr : &s->values[static_cast<size_t>(varNo)];
    }
    static bool validChannel(const Open &o, int32_t ch) {
        return ch >= 0 && ch < static_cast<int32_t>(o.work.chans.size());
    }

    /* ---- One call ---- */

    void step() {
        // The operation byte comes first and each handler then reads its own arguments, so adding
        // an argument to a handler shifts the meaning of all that follows in stored inputs.
        const uint8_t op = r_.byte() % kOpCount;
        switch (op) {
        case kCreate: doCreate(); break;
        case kSetFileChan: doSetFileChan(); break;
        case kSetDSChan: doSetDSChan(); break;
        case kWrite: doWrite(); break;
        case kClear: doClear(); break;
        case kInsert: doInsert(); break;
        case kRemove: doRemove(); break;
        case kComment: doComment(); break;
        case kSetVar: doSetVar(); break;
        case kClose: doClose(); break;
        case kOpen: doOpen(); break;
        case kGenInfo: doGenInfo(); break;
        case kFileInfo: doFileInfo(); break;
        case kVarDesc: doVarDesc(); break;
        case kGetVar: doGetVar(); break;
        case kGetFileChan: doGetFileChan(); break;
        case kGetDSChan: doGetDSChan(); break;
        case kChanData: doChanData(); break;
        case kDSSize: doDSSize(); break;
        case kRead: doRead(); break;
        case kFlagValue: doFlagValue(); break;
        case kDSFlags: doDSFlags(); break;
        case kFileError: doFileError(); break;
        case kCommit: doCommit(); break;
        case kFileSize: doFileSize(); break;
        case kAppend: doAppend(); break;
        case kLookup: doLookup(); break;
        case kVerify: {
            // Chooses a slot directly, not a handle, since an unused one simply means nothing to
            // do. After an injected failure the model has nothing to say and the check is skipped.
            Open &o = open_[r_.byte() % kSlots];
            if (o.used && strict()) {
                verify(o);
            }
            break;
        }
        case kFault: doFault(); break;
        default: break;
        }
    }

    /* Variable descriptions for create: a byte 0xFF passes a null array,
     * anything else an array of exactly count records, each one either
     * made from a byte (type 2 + b % 6, small size) or, for b >= 0xC0,
     * 36 raw bytes. */
    struct VarArray {
        // Owns the array until doCreate returns, whichever way it leaves. It comes from malloc at
        // the exact length, so a read past the last record leaves the allocation, where a memory
        // checker can see it.
        CfsVarDesc *p = nullptr;
        ~VarArray() { std::free(p); }
    };
    int32_t varCount() {
        // 100 is the largest count that doCreate accepts, and 101 and 102 lie just above it. Byte
        // 0xF3 gives index 3 and so 101, which must be refused.
        static const int32_t special[] = {-1, INT32_MIN, 100, 101, 102};
        uint8_t b = r_.byte();
        return b < 0xF0 ? b % 6 : special[(b - 0xF0) % 5];
    }
    // valid covers the records only. A negative or too large count and a null array are judged by
    // doCreate itself, because a null array is acceptable when the count is 0.
    void readVars(int32_t count, VarArray *a, bool *valid) {
        *valid = true;
        if (r_.byte() == 0xFF) {
            return;
        }
        // A negative count allocates no records; the library must refuse it by the count and not
        // read the array. malloc of 0 bytes may return null, which is why the check below allows
        // that.
        const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        a->p = static_cast<CfsVarDesc *>(std::malloc(n * sizeof(CfsVarDesc)));
        FUZZ_CHECK(a->p != nullptr || n == 0, "no memory");
        for (size_t i = 0; i < n; ++i) {
            CfsVarDesc d;
            std::memset(&d, 0, sizeof d);
            const uint8_t b = r_.byte();
            if (b >= 0xC0) {
                r_.bytes(&d, sizeof d);
            } else {
                // Byte 53 shows how a record is made: 53 % 6 is 5, so the type is 7, and 53 >> 3
                // is 6, so the text has size 6. The record was zeroed beforehand, which terminates
                // the units copied without their own terminator.
                std::snprintf(d.description, sizeof d.description, "var%zu", i);
                std::memcpy(d.units, "unit", 4);
                d.varType = static_cast<uint8_t>(2 + b % 6);
                d.varSize = static_cast<int16_t>((b >> 3) & 7);
            }
            // A negative size matters only for a text variable. For numeric types any size is
            // accepted, since width() gives the length.
            if (d.varType < 2 || d.varType > 7 || (d.varType == 7 && d.varSize < 0)) {
                *valid = false;
            }
            std::memcpy(a->p + i, &d, sizeof d);
        }
    }
    // Call this only once create has succeeded: it reads count records without a check. A count of
    // 0 with a null array is harmless because the loop never runs. The limits 20 and 8 are the
    // text lengths the model expects to be kept.
    static std::vector<Var> varsFrom(const CfsVarDesc *p, int32_t count) {
        std::vector<Var> vars;
        for (int32_t i = 0; i < count; ++i) {
            Var v;
            const CfsVarDesc &d = p[i];
            v.description = keptText(d.description, sizeof d.description, 20);
            v.units = keptText(d.units, sizeof d.units, 8);
            v.type = d.varType;
            v.size = d.varSize;
            vars.push_back(v);
        }
        return vars;
    }

    void doCreate() {
        const NameDef &name = names()[r_.byte() % names().size()];
        Text comment;
        readText(r_, 72, &comment);
        const int32_t block = r_.number();
        const int32_t channels = smallArg(6);
        const int32_t nf = varCount();
        VarArray fv;
        bool fvValid;
        readVars(nf, &fv, &fvValid);
        const int32_t nd = varCount();
        VarArray dv;
        bool dvValid;
        readVars(nd, &dv, &dvValid);
        // The slot is looked for after all arguments have been read, so a full table does not
        // change how the remaining input bytes are divided among the later operations.
        const int slot = freeSlot();
        if (slot < 0) {
            return;
        }
        // Up to 100 variables of either sort; a null array is allowed only for a count of 0. Block
        // size may be any number from 0 up. The foreign file is no obstacle: create may replace a
        // file the library did not write, provided no handle is open on it.
        const bool countsOk = nf >= 0 && nf <= 100 && nd >= 0 && nd <= 100;
        const bool ok = !name.null && name.file >= 0 && !anyOpen(name.file, false) && block >= 0 &&
                        channels >= 0 && channels <= 1024 && countsOk &&
                        (nf == 0 || fv.p != nullptr) && (nd == 0 || dv.p != nullptr) && fvValid &&
                        dvValid;
        const bool had = name.file >= 0 && files_[name.file].exists;
        // The file and the directory listing are captured before the call, as a refusal must leave
        // both as they were.
        const std::string before = had ? slurp(path(name.file)) : std::string();
        const std::vector<std::string> dirBefore = entries(scratch());

        ARGS("name %s block %d channels %d nf %d nd %d", name.text.substr(0, 20).c_str(), block,
             channels, nf, nd);
        int16_t h;
        {
            // Relative names resolve in the scratch directory only while this object lives. The
            // block ends straight after the call; the checks themselves use absolute paths.
            InScratch here;
            h = ops().create(name.null ? nullptr : name.text.c_str(), comment.get(), block,
                             channels, fv.p, dv.p, nf, nd);
        }
        trace(CFS_ORD_CREATE_FILE, -1, ok, h);
        // A handle received after a failure is still tracked, so that it is closed at the end, and
        // the file counts as ours, which obliges finishUncertain to find it readable. The model's
        // content stays empty, as nothing compares it any more.
        if (!strict()) {
            FUZZ_CHECK(h >= 0 ? h < 128 && findOpen(h) == nullptr : isErrorCode(h),
                       "create gave %d", h);
            checkRecord(CFS_ORD_CREATE_FILE, -1, h < 0, h);
            if (h >= 0) {
                track(slot, h, name.file, Mode::kWriting);
                files_[name.file].exists = true;
                files_[name.file].ours = true;
            }
            return;
        }
        if (!ok) {
            // The model predicts that create is refused but not with which code, since several
            // arguments may be bad at once.
            FUZZ_CHECK(isErrorCode(h), "create must be refused, gave %d", h);
            checkRecord(CFS_ORD_CREATE_FILE, -1, true, h);
            FUZZ_CHECK(!had || slurp(path(name.file)) == before, "refused create changed %s",
                       kFileNames[name.file]);
            FUZZ_CHECK(entries(scratch()) == dirBefore, "refused create changed the directory");
            return;
        }
        // A handle must be 0 to 127 and not one that is still open; the second part is what keeps
        // findOpen unambiguous.
        FUZZ_CHECK(h >= 0 && h < 128 && findOpen(h) == nullptr, "create gave handle %d", h);
        checkRecord(CFS_ORD_CREATE_FILE, -1, false, 0);
        Open &o = track(slot, h, name.file, Mode::kWriting);
        Content &c = o.work;
        c.comment = comment.kept(72);
        // Channels start with default descriptions and variables with zero values, in the file and
        // in section 0 alike. There are no placed sections yet, and reading back before any set
        // call must show exactly this.
        c.chans.assign(static_cast<size_t>(channels), FileChan());
        c.fileVars = varsFrom(fv.p, nf);
        c.dsVars = varsFrom(dv.p, nd);
        for (const Var &v : c.fileVars) {
            c.fileValues.push_back(zeroValue(v));
        }
        o.staged.chans.assign(static_cast<size_t>(channels), SecChan());
        for (const Var &v : c.dsVars) {
            o.staged.values.push_back(zeroValue(v));
        }
        files_[name.file].exists = true;
        files_[name.file].ours = true;
        // The file counts as written as soon as create succeeds, with its descriptions and no
        // sections, before any commit.
        files_[name.file].committed = c;
    }

    // Overwrites the whole slot, so nothing of the handle it held before remains. lastHandle_ is
    // kept apart from Open because it must survive a close.
    Open &track(int slot, int16_t h, int file, Mode mode) {
        Open &o = open_[slot];
        o = Open();
        o.used = true;
        o.handle = h;
        lastHandle_[slot] = h;
        o.file = file;
        o.mode = mode;
        return o;
    }

    void doOpen() {
        const NameDef &name = names()[r_.byte() % names().size()];
        const int32_t enableWrite = r_.number();
        const int32_t memoryTable = r_.number();
        const int slot = freeSlot();
        if (slot < 0) {
            return;
        }
        // The order of the tests is the order in which the library must decide: bad arguments give
        // -10, then a missing or conflicting file -2, then a file that is not the library's -3. A
        // null name together with a bad enableWrite is thus -10, never -2.
        int32_t expect = 0;
        if (name.null || (enableWrite != 0 && enableWrite != 1)) {
            expect = -10;
        } else if (name.file < 0 || anyOpen(name.file, enableWrite == 0) ||
                   !files_[name.file].exists) {
            expect = -2;
        } else if (!files_[name.file].ours) {
            expect = -3;
        }
        const bool had = name.file >= 0 && files_[name.file].exists;
        // Without injected failures even a successful open to edit must not change a byte or leave
        // a file beside the data file, so the captured state is compared for both outcomes.
        const std::string before = had ? slurp(path(name.file)) : std::string();
        const std::vector<std::string> dirBefore = entries(scratch());
        ARGS("name %s enableWrite %d", name.text.substr(0, 20).c_str(), enableWrite);
        int16_t h;
        {
            InScratch here;
            h = ops().open(name.null ? nullptr : name.text.c_str(), enableWrite, memoryTable);
        }
        trace(CFS_ORD_OPEN_FILE, -1, expect == 0, h);
        if (!strict()) {
            /* A refused or failed open may have rolled back a journal. */
            FUZZ_CHECK(h >= 0 ? h < 128 && findOpen(h) == nullptr : isErrorCode(h), "open gave %d",
                       h);
            checkRecord(CFS_ORD_OPEN_FILE, -1, h < 0, h);
            if (h >= 0) {
                track(slot, h, name.file, enableWrite == 1 ? Mode::kEdit : Mode::kReadOnly);
            }
            return;
        }
        FUZZ_CHECK(!had || slurp(path(name.file)) == before, "open changed %s",
                   kFileNames[name.file]);
        FUZZ_CHECK(entries(scratch()) == dirBefore, "open changed the directory");
        if (expect != 0) {
            // Unlike create, an open has one definite code for each refusal, so the exact value is
            // required.
            FUZZ_CHECK(h == expect, "open of %s (enableWrite %d) gave %d, not %d",
                       name.text.c_str(), enableWrite, h, expect);
            checkRecord(CFS_ORD_OPEN_FILE, -1, true, h);
            return;
        }
        FUZZ_CHECK(h >= 0 && h < 128 && findOpen(h) == nullptr, "open of %s gave %d",
                   name.text.c_str(), h);
        checkRecord(CFS_ORD_OPEN_FILE, -1, false, 0);
        Open &o = track(slot, h, name.file, enableWrite == 1 ? Mode::kEdit : Mode::kReadOnly);
        // The handle starts from the last committed content, not from what an earlier handle last
        // saw; anything left in section 0 at a close is gone.
        o.work = files_[name.file].committed;
        if (o.mode == Mode::kEdit) {
            stageForEdit(o);
        }
    }

    /* Section 0 of a file opened to edit, not yet begun: empty, with the
     * descriptions and values of the file's last section, or a new file's
     * first section's. */
    static void stageForEdit(Open &o) {
        // Called both on opening and again from sectionOf until section 0 is begun, so it has to
        // rebuild the staged section completely. Bytes and flags start empty and are not taken
        // from the last section.
        o.unbegun = true;
        o.staged = Section();
        if (!o.work.sections.empty()) {
            o.staged.chans = o.work.sections.back().chans;
            o.staged.values = o.work.sections.back().values;
            return;
        }
        o.staged.chans.assign(o.work.chans.size(), SecChan());
        for (const Var &v : o.work.dsVars) {
            o.staged.values.push_back(zeroValue(v));
        }
    }

    /* A change of section 0 begins it. */
    static void began(Open &o, const Section *s) {
        // Tells section 0 by its address, so a change to a placed section leaves section 0
        // unbegun. Call it after an accepted change only: once unbegun is false, sectionOf stops
        // refreshing the staged section from the last one.
        if (s == &o.staged) {
            o.unbegun = false;
        }
    }

    /* True when a section, placed or being assembled, holds bytes. */
    static bool anyBytes(const Open &o) {
        return !o.staged.bytes.empty() ||
               std::any_of(o.work.sections.begin(), o.work.sections.end(),
                           [](const Section &s) { return !s.bytes.empty(); });
    }

    void commitModel(Open &o) {
        // Only work is committed, not staged: bytes written to section 0 but never inserted or
        // appended are not in the file when it is opened again. A read-only handle has nothing to
        // commit.
        if (o.mode != Mode::kReadOnly) {
            files_[o.file].committed = o.work;
        }
    }

    void doClose() {
        const int32_t h = handleArg();
        Open *o = findOpen(h);
        const int16_t r = ops().close(h);
        // Closing is accepted for each tracked handle, whatever its mode. A stale handle or a
        // number of no open file must give exactly -5.
        const bool applied = checkResult(CFS_ORD_CLOSE_FILE, h, o != nullptr, r, o ? 0 : -5);
        if (o != nullptr) {
            /* The handle is free again whatever close answered. */
            if (applied) {
                FUZZ_CHECK(r == 0, "close gave %d", r);
                commitModel(*o);
            }
            // lastHandle_ keeps the number, so later operations can try the closed handle. The
            // slot is released even when an injected failure made close return an error.
            o->used = false;
        }
    }

    void doCommit() {
        const int32_t h = handleArg();
        // Committing through a read-only handle is accepted too and does nothing to the model.
        // After a commit the handle stays open, and section 0 keeps what it holds.
        Open *o = findOpen(h);
        const int16_t r = ops().commit(h);
        if (checkResult(CFS_ORD_COMMIT_FILE, h, o != nullptr, r, o ? 0 : -5)) {
            FUZZ_CHECK(r == 0, "commit gave %d", r);
            commitModel(*o);
        }
    }

    void doSetFileChan() {
        const int32_t h = handleArg();
        const int32_t ch = smallArg(8);
        Text name, yUnits, xUnits;
        readText(r_, 20, &name);
        readText(r_, 8, &yUnits);
        readText(r_, 8, &xUnits);
        // Separate declarators are evaluated from left to right. Reading these numbers inside a
        // function's argument list would leave their order to the compiler, and one input could
        // then mean different calls.
        const int32_t type = r_.number(), kind = r_.number(), spacing = r_.number(),
                      other = r_.number();
        Open *o = findOpen(h);
        // A type of width 0, text included, is no channel type. Spacing must be at least the width
        // but may be larger: two interleaved channels of 2 bytes each have a spacing of 4.
        const int w = width(type);
        /* An edit keeps a channel's type and spacing while bytes are stored. */
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && validChannel(*o, ch) &&
                        w > 0 && spacing >= w && spacing <= INT16_MAX && kind >= INT8_MIN &&
                        kind <= INT8_MAX && other >= INT16_MIN && other <= INT16_MAX &&
                        !(o->mode == Mode::kEdit && anyBytes(*o) &&
                          (type != o->work.chans[static_cast<size_t>(ch)].type ||
                           spacing != o->work.chans[static_cast<size_t>(ch)].spacing));
        ARGS("ch %d type %d kind %d spacing %d other %d", ch, type, kind, spacing, other);
        const int16_t r = ops().setFileChan(h, ch, name.get(), yUnits.get(), xUnits.get(), type,
                                            kind, spacing, other);
        if (checkResult(CFS_ORD_SET_FILE_CHAN, h, ok, r, o ? 0 : -5)) {
            FileChan &c = o->work.chans[static_cast<size_t>(ch)];
            c.name = name.kept(20);
            c.yUnits = yUnits.kept(8);
            c.xUnits = xUnits.kept(8);
            c.type = type;
            c.kind = kind;
            c.spacing = spacing;
            c.other = other;
        }
    }

    void doSetDSChan() {
        const int32_t h = handleArg();
        const int32_t ch = smallArg(8);
        const int32_t sec = smallArg(6);
        const int32_t start = r_.number(), points = r_.number();
        uint32_t bits[4];
        float f[4];
        // The bits are kept next to the floats because the model stores and compares bits; the
        // floats exist only to be passed.
        for (int i = 0; i < 4; ++i) {
            bits[i] = floatBitsArg();
            std::memcpy(&f[i], &bits[i], sizeof f[i]);
        }
        Open *o = findOpen(h);
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        // start and points are checked for being negative only, not against the bytes of the
        // section. A channel may describe more than is there, and chanData cuts down what it
        // expects when reading.
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && validChannel(*o, ch) &&
                        s != nullptr && start >= 0 && points >= 0;
        ARGS("ch %d sec %d start %d points %d", ch, sec, start, points);
        const int16_t r = ops().setDSChan(h, ch, sec, start, points, f[0], f[1], f[2], f[3]);
        if (checkResult(CFS_ORD_SET_DS_CHAN, h, ok, r, o ? 0 : -5)) {
            began(*o, s);
            SecChan &c = s->chans[static_cast<size_t>(ch)];
            c.start = start;
            c.points = points;
            std::memcpy(c.bits, bits, sizeof bits);
        }
    }

    void doWrite() {
        const int32_t h = handleArg();
        const int32_t sec = smallArg(6);
        int32_t offset = r_.number(), bytes = r_.number();
        const uint8_t seed = r_.byte();
        /* Keep what a write may grow within kGrowLimit. */
        if (offset >= 0 && bytes >= 0 && int64_t{offset} + bytes <= INT32_MAX &&
            int64_t{offset} + bytes > kGrowLimit) {
            // kGrowLimit is 2359296. An offset of 3000000 with 100 bytes becomes offset 640704,
            // and bytes is taken modulo 1718593 and stays 100, so the end cannot pass the limit.
            // Sums above INT32_MAX are left alone, because the library must refuse those.
            offset %= kGrowLimit;
            bytes %= kGrowLimit - offset + 1;
        }
        // Computed in 64 bits, since offset and bytes together can exceed what an int32_t holds.
        const int64_t end = int64_t{offset} + bytes;
        /* The data: exactly `bytes` bytes; a byte count too large to hold
         * is handed over in the BigArea (zeros), which a refusal must not
         * read beyond. */
        std::vector<uint8_t> data;
        const void *p = nullptr;
        // Seed 0xFF passes a null pointer, which must be refused unless bytes is 0. A negative
        // count passes null as well.
        if (seed != 0xFF && bytes >= 0) {
            // After the reduction above, a count beyond kGrowLimit remains only with a negative
            // offset or an end past INT32_MAX. Such a call must be refused, so an accepted write
            // always has its bytes in data.
            if (bytes <= kGrowLimit) {
                data.resize(static_cast<size_t>(bytes));
                for (size_t i = 0; i < data.size(); ++i) {
                    // i * 7 alone repeats every 256 bytes. Adding i >> 9 shifts the pattern by one
                    // every 512 bytes: byte 0 is seed and byte 512 is seed + 1. Blocks stored in
                    // the wrong place are then likely to differ.
                    data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
                }
                p = data.data();
            } else {
                p = BigArea::instance().tail(static_cast<size_t>(bytes));
            }
        }
        Open *o = findOpen(h);
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        // Section 0 may grow to any end within range, while a placed section keeps its size and
        // accepts only a write that ends within it.
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && s != nullptr && offset >= 0 &&
                        bytes >= 0 && (bytes == 0 || p != nullptr) && end <= INT32_MAX &&
                        (s == &o->staged || end <= static_cast<int64_t>(s->bytes.size()));
        /* An exact copy, so the library cannot read past the bytes. */
        std::unique_ptr<uint8_t[]> exact;
        // A vector may reserve more than it holds, and a read just past its end could go unseen.
        // The separate array has exactly the length of the data; data itself stays for the model.
        if (!data.empty()) {
            exact.reset(new uint8_t[data.size()]);
            std::memcpy(exact.get(), data.data(), data.size());
            p = exact.get();
        }
        ARGS("sec %d offset %d bytes %d data %p", sec, offset, bytes, p);
        const int16_t r = ops().writeData(h, sec, offset, bytes, p);
        // An accepted write of 0 bytes changes nothing: it neither begins section 0 nor extends it
        // to the offset.
        if (checkResult(CFS_ORD_WRITE_DATA, h, ok, r, o ? 0 : -5) && bytes > 0) {
            began(*o, s);
            // A gap before the offset is filled with zeros. Writing 10 bytes at offset 100 into an
            // empty section 0 gives 110 bytes, the first 100 of them zero.
            if (static_cast<int64_t>(s->bytes.size()) < end) {
                s->bytes.resize(static_cast<size_t>(end), 0);
            }
            std::memcpy(s->bytes.data() + offset, data.data(), data.size());
        }
    }

    void doClear() {
        const int32_t h = handleArg();
        Open *o = findOpen(h);
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly;
        const int16_t r = ops().clearDS(h);
        if (checkResult(CFS_ORD_CLEAR_DS, h, ok, r, o ? 0 : -5)) {
            // Only the bytes go; the channel descriptions, variable values and flags of section 0
            // stay as they were.
            o->staged.bytes.clear();
        }
    }

    /* Places the section being assembled as section `number`, grown with
     * zeros to `size` bytes where it holds fewer; the next one starts empty
     * with its channel descriptions and values. The growth comes after
     * sectionOf, which stages an unbegun section afresh. */
    static void place(Open &o, int32_t number, int32_t flags, int32_t size = 0) {
        sectionOf(o, 0);
        o.unbegun = false;
        if (static_cast<int64_t>(o.staged.bytes.size()) < size) {
            o.staged.bytes.resize(static_cast<size_t>(size), 0);
        }
        Section s = o.staged;
        // The flags given to the insert or append replace any that were set on section 0 through
        // dsFlags before.
        s.flags = static_cast<uint16_t>(flags);
        // number is 1 to count + 1. With count + 1 the section goes to the end; with a lower
        // number the sections from there on move up by one.
        o.work.sections.insert(o.work.sections.begin() + (number - 1), s);
        o.staged.bytes.clear();
        o.staged.flags = 0;
    }

    void doInsert() {
        const int32_t h = handleArg();
        const int32_t n = smallArg(6);
        const int32_t flags = r_.number();
        Open *o = findOpen(h);
        // Inserting accepts 0 for the end or a position up to one past the last section. With
        // 32767 sections present no more are accepted, so the section count always fits the 16
        // bits in which fileInfo returns it.
        const int32_t count = o ? static_cast<int32_t>(o->work.sections.size()) : 0;
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && n >= 0 && n <= count + 1 &&
                        count < 32767 && flags >= 0 && flags <= 65535;
        ARGS("n %d flags %d", n, flags);
        const int16_t r = ops().insertDS(h, n, flags);
        if (checkResult(CFS_ORD_INSERT_DS, h, ok, r, o ? 0 : -5)) {
            place(*o, n == 0 ? count + 1 : n, flags);
        }
    }

    void doAppend() {
        const int32_t h = handleArg();
        int32_t size = r_.number();
        const int32_t flags = r_.number();
        // Reduced for the same reason as in doWrite; negative sizes are kept, as they must be
        // refused.
        if (size > kGrowLimit) {
            size %= kGrowLimit + 1;
        }
        Open *o = findOpen(h);
        const int32_t count = o ? static_cast<int32_t>(o->work.sections.size()) : 0;
        // Size 0 places the section as it is, and any other size must cover what it already holds.
        // With 4000 bytes assembled, 3000 is refused, 0 places 4000 bytes, and 5000 places them
        // followed by 1000 zeros.
        const int64_t have = o ? static_cast<int64_t>(o->staged.bytes.size()) : 0;
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && size >= 0 &&
                        !(size > 0 && size < have) && flags >= 0 && flags <= 65535 && count < 32767;
        ARGS("size %d flags %d", size, flags);
        const int16_t r = ops().appendDS(h, size, flags);
        if (checkResult(CFS_ORD_APPEND_DS, h, ok, r, o ? 0 : -5)) {
            place(*o, count + 1, flags, size);
        }
    }

    void doRemove() {
        const int32_t h = handleArg();
        const int32_t n = smallArg(6);
        Open *o = findOpen(h);
        const int32_t count = o ? static_cast<int32_t>(o->work.sections.size()) : 0;
        // Section 0 cannot be removed. Later sections move down by one number. Removing the last
        // section of an edit also changes what an unbegun section 0 shows at its next lookup.
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && n >= 1 && n <= count;
        ARGS("n %d", n);
        const int16_t r = ops().removeDS(h, n);
        if (checkResult(CFS_ORD_REMOVE_DS, h, ok, r, o ? 0 : -5)) {
            o->work.sections.erase(o->work.sections.begin() + (n - 1));
        }
    }

    void doComment() {
        const int32_t h = handleArg();
        Text comment;
        readText(r_, 72, &comment);
        Open *o = findOpen(h);
        // The text plays no part in the prediction: any comment, whatever its length, is accepted
        // on a writable handle, and kept(72) gives the part expected back.
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly;
        const int16_t r = ops().setComment(h, comment.get());
        if (checkResult(CFS_ORD_SET_COMMENT, h, ok, r, o ? 0 : -5)) {
            o->work.comment = comment.kept(72);
        }
    }

    void doSetVar() {
        const int32_t h = handleArg();
        const int32_t varNo = smallArg(6);
        const int32_t kind = kindArg();
        const int32_t sec = smallArg(6);
        const uint8_t how = r_.byte();
        Open *o = findOpen(h);
        // Looked up before the value is read, because the type decides how many input bytes belong
        // to it. The same bytes can therefore be divided differently depending on what earlier
        // calls created.
        const Var *v = o ? varOf(*o, varNo, kind) : nullptr;
        std::string *value = o ? valueOf(*o, varNo, kind, sec) : nullptr;
        /* The value: the type's width, or a text for a text variable; for
         * a variable that does not exist, an area large enough for any. */
        Text text;
        std::vector<char> numeric;
        const void *p = nullptr;
        std::unique_ptr<char[]> any;
        if (how != 0xFF) {
            if (v != nullptr && v->type == 7) {
                readText(r_, static_cast<size_t>(v->size), &text);
                p = text.get();
            } else if (v != nullptr) {
                numeric.resize(static_cast<size_t>(width(v->type)));
                r_.bytes(numeric.data(), numeric.size());
                // The copy has exactly the variable's width, so the library cannot read further
                // without leaving the allocation.
                any.reset(new char[numeric.size()]);
                std::memcpy(any.get(), numeric.data(), numeric.size());
                p = any.get();
            } else {
                // With no such variable there is no type to size the value by, and the call must
                // be refused; the area is there so that a missing value is not the cause.
                any.reset(new char[40000]());
                p = any.get();
            }
        }
        // value is null for an unknown variable and for a section that does not exist, so this one
        // test covers both.
        const bool ok = o != nullptr && o->mode != Mode::kReadOnly && value != nullptr &&
                        p != nullptr;
        ARGS("var %d kind %d sec %d value %p", varNo, kind, sec, p);
        const int16_t r = ops().setVarVal(h, varNo, kind, sec, p);
        if (checkResult(CFS_ORD_SET_VAR_VAL, h, ok, r, o ? 0 : -5)) {
            // valueOf returns only the string, so whether it belongs to section 0 is found by its
            // address. If it does, the change begins the section; otherwise the next lookup would
            // stage it afresh and lose the value.
            if (!o->staged.values.empty() && value >= o->staged.values.data() &&
                value < o->staged.values.data() + o->staged.values.size()) {
                o->unbegun = false;
            }
            *value = v->type == 7 ? text.kept(static_cast<size_t>(v->size))
                                  : std::string(numeric.begin(), numeric.end());
        }
    }

    /* ---- Reading ---- */

    /* The text in an area must end within it. */
    static std::string textIn(const OutArea &a, const char *what) {
        const void *z = std::memchr(a.get(), 0, a.size());
        FUZZ_CHECK(z != nullptr, "%s is not terminated within its %zu bytes", what, a.size());
        return std::string(reinterpret_cast<const char *>(a.get()));
    }

    // This and the other reading functions take their arguments ready-made. The do functions
    // supply them from the input, nulls and bad numbers included, while verify() passes valid
    // ones, so both share the same checks.
    void genInfo(Open *o, int32_t h, uint8_t mask) {
        OutArea time(CFS_GENINFO_TIME_LEN, "time"), date(CFS_GENINFO_DATE_LEN, "date"),
            comment(CFS_GENINFO_COMMENT_LEN, "comment");
        const bool ok = o != nullptr && (mask & 7) == 0;
        const int16_t r = ops().genInfo(h, mask & 1 ? nullptr : time.as<char>(),
                                        mask & 2 ? nullptr : date.as<char>(),
                                        mask & 4 ? nullptr : comment.as<char>());
        if (checkResult(CFS_ORD_GET_GEN_INFO, h, ok, r, o ? 0 : -5)) {
            // The model holds no time or date, so only their lengths are checked; the comment is
            // compared in full.
            FUZZ_CHECK(textIn(time, "time").size() <= 8 && textIn(date, "date").size() <= 8,
                       "time or date longer than 8");
            const std::string c = textIn(comment, "comment");
            FUZZ_CHECK(c == o->work.comment, "comment '%s', expected '%s'", c.c_str(),
                       o->work.comment.c_str());
        }
    }
    void doGenInfo() {
        const int32_t h = handleArg();
        genInfo(findOpen(h), h, nullMask());
    }

    void fileInfo(Open *o, int32_t h, uint8_t mask) {
        OutArea a(2, "channels"), b(2, "fileVars"), c(2, "dsVars"), d(2, "sections");
        const bool ok = o != nullptr && (mask & 15) == 0;
        const int16_t r = ops().fileInfo(
            h, mask & 1 ? nullptr : a.as<int16_t>(), mask & 2 ? nullptr : b.as<int16_t>(),
            mask & 4 ? nullptr : c.as<int16_t>(), mask & 8 ? nullptr : d.as<int16_t>());
        if (checkResult(CFS_ORD_GET_FILE_INFO, h, ok, r, o ? 0 : -5)) {
            int16_t v[4];
            std::memcpy(&v[0], a.get(), 2);
            std::memcpy(&v[1], b.get(), 2);
            std::memcpy(&v[2], c.get(), 2);
            std::memcpy(&v[3], d.get(), 2);
            // The casts lose nothing: an accepted file has at most 1024 channels, 100 variables of
            // either sort and 32767 sections.
            FUZZ_CHECK(v[0] == static_cast<int16_t>(o->work.chans.size()) &&
                           v[1] == static_cast<int16_t>(o->work.fileVars.size()) &&
                           v[2] == static_cast<int16_t>(o->work.dsVars.size()) &&
                           v[3] == static_cast<int16_t>(o->work.sections.size()),
                       "file info %d %d %d %d, expected %zu %zu %zu %zu", v[0], v[1], v[2], v[3],
                       o->work.chans.size(), o->work.fileVars.size(), o->work.dsVars.size(),
                       o->work.sections.size());
        }
    }
    void doFileInfo() {
        const int32_t h = handleArg();
        fileInfo(findOpen(h), h, nullMask());
    }

    void varDesc(Open *o, int32_t h, int32_t varNo, int32_t kind, uint8_t mask) {
        OutArea size(2, "size"), type(1, "type"), units(CFS_VARDESC_UNITS_LEN, "units"),
            desc(CFS_VARDESC_DESC_LEN, "description");
        const Var *v = o ? varOf(*o, varNo, kind) : nullptr;
        const bool ok = v != nullptr && (mask & 15) == 0;
        ARGS("var %d kind %d mask %u", varNo, kind, mask);
        const int16_t r = ops().varDesc(h, varNo, kind, mask & 1 ? nullptr : size.as<int16_t>(),
                                        mask & 2 ? nullptr : type.as<uint8_t>(),
                                        mask & 4 ? nullptr : units.as<char>(),
                                        mask & 8 ? nullptr : desc.as<char>());
        if (checkResult(CFS_ORD_GET_VAR_DESC, h, ok, r, o ? 0 : -5)) {
            // Results are copied out of the byte areas with memcpy, which needs no alignment of
            // the area.
            int16_t s;
            std::memcpy(&s, size.get(), 2);
            FUZZ_CHECK(s == static_cast<int16_t>(v->size) && type.get()[0] == v->type &&
                           textIn(units, "units") == v->units &&
                           textIn(desc, "description") == v->description,
                       "variable %d of kind %d described otherwise", varNo, kind);
        }
    }
    void doVarDesc() {
        const int32_t h = handleArg();
        const int32_t varNo = smallArg(6);
        const int32_t kind = kindArg();
        varDesc(findOpen(h), h, varNo, kind, nullMask());
    }

    void getVar(Open *o, int32_t h, int32_t varNo, int32_t kind, int32_t sec, uint8_t mask) {
        const Var *v = o ? varOf(*o, varNo, kind) : nullptr;
        const std::string *value = o ? valueOf(*o, varNo, kind, sec) : nullptr;
        /* A text variable's value needs size + 1 bytes, any other its width. */
        const size_t n = v == nullptr   ? 32768 + 1
                         : v->type == 7 ? static_cast<size_t>(v->size) + 1
                                        : static_cast<size_t>(width(v->type));
        // For an unknown variable the area is as large as the longest text could need, so that an
        // improper write would still be caught as a change in a refused call's area or behind it.
        OutArea area(n, "value");
        const bool ok = value != nullptr && mask == 0;
        ARGS("var %d kind %d sec %d mask %u", varNo, kind, sec, mask);
        const int16_t r = ops().getVarVal(h, varNo, kind, sec, mask ? nullptr : area.get());
        if (checkResult(CFS_ORD_GET_VAR_VAL, h, ok, r, o ? 0 : -5)) {
            if (v->type == 7) {
                const std::string t = textIn(area, "text value");
                // Nothing may be written behind the terminator. With size 6 and the text "ab" the
                // area has 7 bytes, of which those from index 3 on must be untouched.
                FUZZ_CHECK(t == *value && area.untouchedFrom(t.size() + 1),
                           "text value '%s', expected '%s'", t.c_str(), value->c_str());
            } else {
                FUZZ_CHECK(std::memcmp(area.get(), value->data(), n) == 0,
                           "variable %d of kind %d has another value", varNo, kind);
            }
        }
    }
    void doGetVar() {
        const int32_t h = handleArg();
        const int32_t varNo = smallArg(6);
        const int32_t kind = kindArg();
        const int32_t sec = smallArg(6);
        getVar(findOpen(h), h, varNo, kind, sec, nullMask());
    }

    void getFileChan(Open *o, int32_t h, int32_t ch, uint8_t mask) {
        OutArea name(CFS_CHAN_NAME_LEN, "name"), yU(CFS_CHAN_UNITS_LEN, "yUnits"),
            xU(CFS_CHAN_UNITS_LEN, "xUnits"), type(1, "dataType"), kind(1, "dataKind"),
            spacing(2, "spacing"), other(2, "other");
        // Seven pointers, so seven mask bits count. Any one of them null makes the call a refusal,
        // even though the others could be filled.
        const bool ok = o != nullptr && validChannel(*o, ch) && (mask & 127) == 0;
        ARGS("ch %d mask %u", ch, mask);
        const int16_t r = ops().getFileChan(
            h, ch, mask & 1 ? nullptr : name.as<char>(), mask & 2 ? nullptr : yU.as<char>(),
            mask & 4 ? nullptr : xU.as<char>(), mask & 8 ? nullptr : type.as<int8_t>(),
            mask & 16 ? nullptr : kind.as<int8_t>(), mask & 32 ? nullptr : spacing.as<int16_t>(),
            mask & 64 ? nullptr : other.as<int16_t>());
        if (checkResult(CFS_ORD_GET_FILE_CHAN, h, ok, r, o ? 0 : -5)) {
            const FileChan &c = o->work.chans[static_cast<size_t>(ch)];
            int16_t sp, ot;
            std::memcpy(&sp, spacing.get(), 2);
            std::memcpy(&ot, other.get(), 2);
            FUZZ_CHECK(textIn(name, "name") == c.name && textIn(yU, "yUnits") == c.yUnits &&
                           textIn(xU, "xUnits") == c.xUnits &&
                           static_cast<int8_t>(type.get()[0]) == c.type &&
                           static_cast<int8_t>(kind.get()[0]) == c.kind && sp == c.spacing &&
                           ot == c.other,
                       "channel %d described otherwise", ch);
        }
    }
    void doGetFileChan() {
        const int32_t h = handleArg();
        const int32_t ch = smallArg(8);
        getFileChan(findOpen(h), h, ch, nullMask());
    }

    void getDSChan(Open *o, int32_t h, int32_t ch, int32_t sec, uint8_t mask) {
        OutArea start(4, "startOffset"), points(4, "points"), f0(4, "yScale"), f1(4, "yOffset"),
            f2(4, "xScale"), f3(4, "xOffset");
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        // A read-only handle is accepted here for placed sections, while section 0 needs a
        // writable one; sectionOf has already made that distinction.
        const bool ok = s != nullptr && validChannel(*o, ch) && (mask & 63) == 0;
        ARGS("ch %d sec %d mask %u", ch, sec, mask);
        const int16_t r = ops().getDSChan(
            h, ch, sec, mask & 1 ? nullptr : start.as<int32_t>(),
            mask & 2 ? nullptr : points.as<int32_t>(), mask & 4 ? nullptr : f0.as<float>(),
            mask & 8 ? nullptr : f1.as<float>(), mask & 16 ? nullptr : f2.as<float>(),
            mask & 32 ? nullptr : f3.as<float>());
        if (checkResult(CFS_ORD_GET_DS_CHAN, h, ok, r, o ? 0 : -5)) {
            const SecChan &c = s->chans[static_cast<size_t>(ch)];
            int32_t st, pt;
            uint32_t b[4];
            std::memcpy(&st, start.get(), 4);
            std::memcpy(&pt, points.get(), 4);
            std::memcpy(&b[0], f0.get(), 4);
            std::memcpy(&b[1], f1.get(), 4);
            std::memcpy(&b[2], f2.get(), 4);
            std::memcpy(&b[3], f3.get(), 4);
            // The scales and offsets are compared as bytes, so that a NaN which was stored and
            // returned unchanged counts as equal.
            FUZZ_CHECK(st == c.start && pt == c.points && std::memcmp(b, c.bits, sizeof b) == 0,
                       "channel %d of section %d: %d %d %08x %08x %08x %08x, expected %d %d "
                       "%08x %08x %08x %08x",
                       ch, sec, st, pt, b[0], b[1], b[2], b[3], c.start, c.points, c.bits[0],
                       c.bits[1], c.bits[2], c.bits[3]);
        }
    }
    void doGetDSChan() {
        const int32_t h = handleArg();
        const int32_t ch = smallArg(8);
        const int32_t sec = smallArg(6);
        getDSChan(findOpen(h), h, ch, sec, nullMask());
    }

    /* An out area of n bytes: an OutArea, or the tail of the BigArea. */
    struct Area {
        // Inputs may ask for negative or very large areas. A negative length becomes an empty
        // area, and one above kSmallArea comes from the BigArea, which avoids an allocation of up
        // to 2 GiB per call.
        explicit Area(int64_t n) : n_(n < 0 ? 0 : n) {
            if (n_ <= kSmallArea) {
                small_.reset(new OutArea(static_cast<size_t>(n_), "area"));
            } else {
                big_ = BigArea::instance().tail(static_cast<size_t>(n_));
            }
        }
        ~Area() {
            if (big_ != nullptr) {
                BigArea::instance().release(big_, 8 << 20);
            }
        }
        unsigned char *get() { return small_ ? small_->get() : big_; }
        /* Nothing written from byte `from` (for the BigArea, the next
         * 64 KiB still read as zero). */
        bool untouchedFrom(size_t from) const {
            if (small_) {
                return small_->untouchedFrom(from);
            }
            // At most 64 KiB are inspected, as scanning a huge area on each call would take too
            // long. The end is also clipped to the area's own length.
            const size_t end = std::min<size_t>(static_cast<size_t>(n_), from + 65536);
            for (size_t i = from; i < end; ++i) {
                if (big_[i] != 0) {
                    return false;
                }
            }
            return true;
        }
        int64_t n_;
        std::unique_ptr<OutArea> small_;
        unsigned char *big_ = nullptr;
    };

    void chanData(Open *o, int32_t h, int32_t ch, int32_t sec, int32_t first, int32_t count,
                  int32_t areaBytes, uint8_t mask) {
        Area area(areaBytes);
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        bool ok = s != nullptr && validChannel(*o, ch) && first >= 0 && count >= 0 &&
                  areaBytes >= 0 && mask == 0;
        // All of the arithmetic below is in 64 bits, because first * spacing alone can exceed an
        // int32_t.
        int64_t n = 0, base = 0, w = 0, spacing = 0;
        if (ok && count > 0) {
            const FileChan &fc = o->work.chans[static_cast<size_t>(ch)];
            const SecChan &sc = s->chans[static_cast<size_t>(ch)];
            w = width(fc.type);
            spacing = fc.spacing;
            const int64_t size = static_cast<int64_t>(s->bytes.size());
            // The elements wanted are limited by the count, by the points left after first, by the
            // room in the area, and by the 16-bit result. A first beyond the channel's points
            // makes this negative, which ends as a refusal.
            n = std::min<int64_t>({count, int64_t{sc.points} - first, areaBytes / w, INT16_MAX});
            base = sc.start + int64_t{first} * spacing;
            // Then the section's bytes limit it. With 64 bytes, width 2, spacing 2 and start 0,
            // (64 - 2 - 0) / 2 + 1 gives 32, whatever larger number was asked for. The last
            // element needs only its width, not a full spacing.
            n = base + w > size ? 0 : std::min(n, (size - w - base) / spacing + 1);
            // Finding no element at all when some were asked for is a refusal, whereas asking for
            // 0 elements succeeds and stores none.
            ok = n > 0;
        }
        ARGS("ch %d sec %d first %d count %d area %d mask %u", ch, sec, first, count, areaBytes,
             mask);
        const int16_t r = ops().chanData(h, ch, sec, first, count, mask ? nullptr : area.get(),
                                         areaBytes);
        // The result is 0 both for a refusal and for an empty success, so checkResult cannot be
        // used: only the record tells the two apart, and it is taken here once for all branches.
        trace(CFS_ORD_GET_CHAN_DATA, h, ok, r);
        /* Elements stored, or 0 and a recorded refusal. */
        const Record rec = takeRecord();
        if (!strict()) {
            // The narrowest element has 2 bytes, so even with an unknown channel type the area
            // bounds the count by half its size.
            FUZZ_CHECK(r >= 0 && r <= std::max(count, 0) && (areaBytes <= 0 || r <= areaBytes / 2),
                       "channel data stored %d", r);
            if (r > 0 || (r == 0 && rec.result == 0)) {
                FUZZ_CHECK(rec.result == 0 && (r > 0 || count == 0),
                           "channel data stored %d, recorded %d", r, rec.result);
            } else {
                FUZZ_CHECK(rec.operation == CFS_ORD_GET_CHAN_DATA && isErrorCode(rec.error) &&
                               rec.handle == static_cast<int16_t>(h) &&
                               (o != nullptr || rec.error == -5),
                           "channel data refusal recorded as (%d, %d, %d)", rec.handle,
                           rec.operation, rec.error);
                FUZZ_CHECK(takeRecord().result == 0, "a refusal reported twice");
            }
            return;
        }
        if (!ok) {
            // The result carries no code, so the record must. It is -5 for a handle of no open
            // file and any known code otherwise.
            FUZZ_CHECK(r == 0, "channel data must store nothing, stored %d", r);
            FUZZ_CHECK(rec.result == 1 && rec.operation == CFS_ORD_GET_CHAN_DATA &&
                           isErrorCode(rec.error) && rec.handle == static_cast<int16_t>(h) &&
                           (o != nullptr || rec.error == -5),
                       "channel data refusal recorded as %d: (%d, %d, %d)", rec.result, rec.handle,
                       rec.operation, rec.error);
            FUZZ_CHECK(area.untouchedFrom(0), "refused channel data wrote into the area");
            FUZZ_CHECK(takeRecord().result == 0, "a refusal reported twice");
            return;
        }
        FUZZ_CHECK(rec.result == 0, "channel data succeeded but recorded (%d, %d, %d)", rec.handle,
                   rec.operation, rec.error);
        if (count == 0) {
            FUZZ_CHECK(r == 0, "no elements asked for, %d stored", r);
            return;
        }
        FUZZ_CHECK(r == n,
                   "channel %d of section %d from %d, count %d, area %d: stored %d, "
                   "expected %lld",
                   ch, sec, first, count, areaBytes, r, static_cast<long long>(n));
        const unsigned char *out = area.get();
        for (int64_t i = 0; i < n; ++i) {
            // Elements come out packed, w bytes apart, although in the section they lie spacing
            // bytes apart, starting from base.
            FUZZ_CHECK(std::memcmp(out + i * w, s->bytes.data() + base + i * spacing,
                                   static_cast<size_t>(w)) == 0,
                       "element %lld of channel %d differs", static_cast<long long>(i), ch);
        }
        FUZZ_CHECK(area.untouchedFrom(static_cast<size_t>(n * w)),
                   "channel data wrote past the %lld elements it stored",
                   static_cast<long long>(n));
    }
    void doChanData() {
        const int32_t h = handleArg();
        const int32_t ch = smallArg(8);
        const int32_t sec = smallArg(6);
        const int32_t first = r_.number(), count = r_.number(), areaBytes = r_.number();
        chanData(findOpen(h), h, ch, sec, first, count, areaBytes, nullMask());
    }

    void dsSize(Open *o, int32_t h, int32_t sec) {
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        ARGS("sec %d", sec);
        const int32_t r = ops().dsSize(h, sec);
        // The size is returned in the result itself, in 32 bits; a negative result is the error
        // code.
        if (checkResult(CFS_ORD_GET_DS_SIZE, h, s != nullptr, r, o ? 0 : -5)) {
            FUZZ_CHECK(r == static_cast<int32_t>(s->bytes.size()),
                       "section %d has %d bytes, not %zu", sec, r, s->bytes.size());
        }
    }
    void doDSSize() {
        const int32_t h = handleArg();
        const int32_t sec = smallArg(6);
        dsSize(findOpen(h), h, sec);
    }

    void read(Open *o, int32_t h, int32_t sec, int32_t offset, int32_t bytes, uint8_t mask) {
        Area area(bytes);
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        // The range must lie wholly within the section: nothing is cut short as it is in chanData.
        // Reading 0 bytes is accepted up to and including the end of the section, and then even
        // with a null area.
        const bool ok = s != nullptr && offset >= 0 && bytes >= 0 &&
                        int64_t{offset} + bytes <= static_cast<int64_t>(s->bytes.size()) &&
                        (bytes == 0 || mask == 0);
        ARGS("sec %d offset %d bytes %d mask %u", sec, offset, bytes, mask);
        const int16_t r = ops().readData(h, sec, offset, bytes, mask ? nullptr : area.get());
        if (checkResult(CFS_ORD_READ_DATA, h, ok, r, o ? 0 : -5)) {
            FUZZ_CHECK(r == 0, "read gave %d", r);
            // Tests for 0 bytes first, since memcmp must not be given a null pointer even for a
            // length of 0, and an empty section may have no data pointer.
            FUZZ_CHECK(bytes == 0 || std::memcmp(area.get(), s->bytes.data() + offset,
                                                 static_cast<size_t>(bytes)) == 0,
                       "section %d bytes %d .. +%d differ", sec, offset, bytes);
        } else if (strict()) {
            FUZZ_CHECK(area.untouchedFrom(0), "refused read wrote into the area");
        }
    }
    void doRead() {
        const int32_t h = handleArg();
        const int32_t sec = smallArg(6);
        const int32_t offset = r_.number(), bytes = r_.number();
        read(findOpen(h), h, sec, offset, bytes, nullMask());
    }

    void doFlagValue() {
        // Cut to 16 bits before the prediction, so that the model judges the number the library
        // receives: 65536 becomes 0 and is accepted.
        const int16_t n = static_cast<int16_t>(r_.number());
        const uint16_t v = ops().flagValue(n);
        const bool ok = n >= 0 && n <= 15;
        FUZZ_CHECK(v == (ok ? (1u << n) : 0u), "flag value %d gave %u", n, v);
        // A refusal returns 0, which no accepted number gives, as they yield 1 to 32768. The call
        // names no file, so handle -1 is recorded, always with -10.
        checkRecord(CFS_ORD_DS_FLAG_VALUE, -1, !ok, -10);
    }

    void dsFlags(Open *o, int32_t h, int32_t sec, int32_t setit, uint16_t value, uint8_t mask) {
        OutArea flags(2, "flags");
        // The area works both ways: with setit 1 the library reads the flags from it, with any
        // other number it writes them there. Hence the value is put in first, and the area is read
        // back only in the second case.
        std::memcpy(flags.get(), &value, 2);
        Section *s = o ? sectionOf(*o, sec) : nullptr;
        // Reading flags needs no writable handle, setting them does. For section 0, setting them
        // counts as a change and begins it.
        const bool ok = s != nullptr && mask == 0 && (setit != 1 || o->mode != Mode::kReadOnly);
        ARGS("sec %d setit %d value %u mask %u", sec, setit, value, mask);
        const int16_t r = ops().dsFlags(h, sec, setit, mask ? nullptr : flags.as<uint16_t>());
        if (checkResult(CFS_ORD_DS_FLAGS, h, ok, r, o ? 0 : -5)) {
            if (setit == 1) {
                began(*o, s);
                s->flags = value;
            } else {
                uint16_t got;
                std::memcpy(&got, flags.get(), 2);
                FUZZ_CHECK(got == s->flags, "section %d flags %u, expected %u", sec, got, s->flags);
            }
        }
    }
    void doDSFlags() {
        const int32_t h = handleArg();
        const int32_t sec = smallArg(6);
        const int32_t setit = r_.number();
        const uint16_t value = r_.u16();
        dsFlags(findOpen(h), h, sec, setit, value, nullMask());
    }

    /* Operation 25 with some pointers null, after a refusal it must report
     * (flag value -1: handle -1, ordinal 23, -10), and then nothing. */
    void doFileError() {
        const uint8_t mask = nullMask();
        const bool refuseFirst = (r_.byte() & 1) != 0;
        if (refuseFirst) {
            ops().flagValue(-1);
        }
        OutArea a(2, "handle"), b(2, "operation"), c(2, "error");
        const int16_t r = ops().fileError(mask & 1 ? nullptr : a.as<int16_t>(),
                                          mask & 2 ? nullptr : b.as<int16_t>(),
                                          mask & 4 ? nullptr : c.as<int16_t>());
        // The result says whether a refusal was pending, independently of which pointers are null.
        // Without the provoked refusal it must be 0, because each earlier step has already taken
        // its own record.
        FUZZ_CHECK(r == (refuseFirst ? 1 : 0), "file error gave %d", r);
        if (refuseFirst) {
            int16_t v[3];
            std::memcpy(&v[0], a.get(), 2);
            std::memcpy(&v[1], b.get(), 2);
            std::memcpy(&v[2], c.get(), 2);
            FUZZ_CHECK(((mask & 1) || v[0] == -1) &&
                           ((mask & 2) || v[1] == CFS_ORD_DS_FLAG_VALUE) &&
                           ((mask & 4) || v[2] == -10),
                       "file error reported %d %d %d", v[0], v[1], v[2]);
        }
        // The record must be cleared even if the caller passed a null pointer and so missed part
        // of it.
        FUZZ_CHECK(takeRecord().result == 0, "file error did not clear the record");
    }

    void doFileSize() {
        const int32_t h = handleArg();
        Open *o = findOpen(h);
        const int32_t r = ops().fileSize(h);
        // Accepted for any open handle, in each of the three modes.
        if (checkResult(CFS_ORD_FILE_SIZE, h, o != nullptr, r, o ? 0 : -5)) {
            FUZZ_CHECK(r > 0 && r % 4096 == 0, "file size %d", r); /* whole pages of a new file */
        }
    }

    void doLookup() {
        const int32_t ordinal = r_.number();
        // Only the lookup is tested and the returned pointer is never called, so any number may be
        // asked for; one that names no operation must give null.
        const void *p = cfs32_export(ordinal);
        FUZZ_CHECK((p != nullptr) == exported(ordinal), "cfs32_export(%d) gave %p", ordinal, p);
    }

    /* One of the next call's file operations fails: the nth (1 .. 64), and
     * with bit 2 of `how` every one after it, else with bits 3-7 the one
     * that many later as well (0: none); bits 0-1 the kind. */
    void doFault() {
        // A byte of 0 makes the first file operation fail and 63 the 64th. The wrapped call may
        // perform fewer than that, and then nothing fails.
        const int nth = r_.byte() % 64 + 1;
        const uint8_t how = r_.byte();
        // A fault operation inside another is read and dropped, so step() recurses one level at
        // most and an armed fault is not armed anew.
        if (inFault_) {
            return;
        }
        // As an example, how = 5 gives kind 1 and, through bit 2, makes all later operations fail
        // as well. how = 10 gives kind 2 without bit 2, and 10 >> 3 = 1 has the operation after it
        // fail too.
        faults::arm(nth, static_cast<faults::Kind>(how % 4), (how & 4) != 0, how >> 3);
        inFault_ = true;
        step();
        inFault_ = false;
        // The model is given up only if something really failed; otherwise it stays in force.
        // uncertain_ is never reset within an input, and it must be set here because disarming
        // ends the fault that strict() saw during the call.
        if (faults::disarm()) {
            uncertain_ = true;
            if (tracing()) {
                std::fprintf(stderr, "  (a failure was injected)\n");
            }
        }
    }

    /* ---- Whole-file checks ---- */

    /* Everything the handle can read against the model. */
    void verify(Open &o) {
        // Uses the reading functions with masks of 0 and valid arguments, so each call must
        // succeed and is compared in full. Call it only while strict() holds.
        const int32_t h = o.handle;
        genInfo(&o, h, 0);
        fileInfo(&o, h, 0);
        for (int32_t ch = 0; ch < static_cast<int32_t>(o.work.chans.size()); ++ch) {
            getFileChan(&o, h, ch, 0);
        }
        for (int32_t kind = 0; kind < 2; ++kind) {
            const size_t n = kind == 0 ? o.work.fileVars.size() : o.work.dsVars.size();
            for (int32_t v = 0; v < static_cast<int32_t>(n); ++v) {
                varDesc(&o, h, v, kind, 0);
                // File variables have no section and are read once here. The values of
                // data-section variables differ by section and are read in the loop below.
                if (kind == 0) {
                    getVar(&o, h, v, 0, 0, 0);
                }
            }
        }
        // A read-only handle has no section 0, and asking for it would be a refusal, which this
        // check does not expect.
        const int32_t first = o.mode != Mode::kReadOnly ? 0 : 1;
        for (int32_t sec = first; sec <= static_cast<int32_t>(o.work.sections.size()); ++sec) {
            Section *s = sectionOf(o, sec);
            dsSize(&o, h, sec);
            // Reads in pieces of 1 MiB, which stay below kSmallArea and so get full guard checks.
            // A section of 1572864 bytes takes two reads, of 1048576 and 524288 bytes; an empty
            // one takes none.
            for (int32_t off = 0; off < static_cast<int32_t>(s->bytes.size()); off += 1 << 20) {
                read(&o, h, sec, off,
                     std::min<int32_t>(1 << 20, static_cast<int32_t>(s->bytes.size()) - off), 0);
            }
            dsFlags(&o, h, sec, 0, 0, 0);
            for (int32_t ch = 0; ch < static_cast<int32_t>(o.work.chans.size()); ++ch) {
                getDSChan(&o, h, ch, sec, 0);
            }
            for (int32_t v = 0; v < static_cast<int32_t>(o.work.dsVars.size()); ++v) {
                getVar(&o, h, v, 1, sec, 0);
            }
        }
    }

    /* After injected failures: nothing is known of the contents, but every
     * file the library certainly wrote (not the foreign file, which a failed
     * create may or may not have replaced) opens both ways and reads back
     * consistently, and nothing but the data files is left. */
    void finishUncertain() {
        for (Open &o : open_) {
            if (o.used) {
                const int16_t r = ops().close(o.handle);
                trace(CFS_ORD_CLOSE_FILE, o.handle, true, r);
                // No fault is armed any more, but close may still report the consequences of an
                // earlier one, so an error code is accepted provided it is recorded.
                FUZZ_CHECK(r == 0 || isErrorCode(r), "close gave %d", r);
                checkRecord(CFS_ORD_CLOSE_FILE, o.handle, r < 0, r);
                o.used = false;
            }
        }
        std::vector<std::string> allowed(kFileNames, kFileNames + kFiles);
        for (int f = 0; f < kFiles; ++f) {
            if (!exists(path(f))) {
                continue;
            }
            // Also true for a file the model does not know of: a create that reported a failure
            // may have left one, and what is there must then be a proper file. Only the foreign
            // file, existing and not ours, may be refused.
            const bool mustOpen = files_[f].ours || !files_[f].exists;
            for (int32_t enableWrite = 0; enableWrite < 2; ++enableWrite) {
                // Opened by absolute path, so the scratch directory need not be the current one.
                // Reading comes before editing.
                const int16_t h = ops().open(path(f).c_str(), enableWrite, 0);
                ARGS("finish: %s enableWrite %d", kFileNames[f], enableWrite);
                trace(CFS_ORD_OPEN_FILE, -1, mustOpen, h);
                if (h < 0) {
                    FUZZ_CHECK(!mustOpen,
                               "%s, written by the library, opens with %d after "
                               "storage failures (enableWrite %d)",
                               kFileNames[f], h, enableWrite);
                    checkRecord(CFS_ORD_OPEN_FILE, -1, true, h);
                    continue;
                }
                checkRecord(CFS_ORD_OPEN_FILE, -1, false, 0);
                // There is no model to compare with, so the readings are checked only for being
                // consistent among themselves.
                ReadBack(h, true).all();
                const int16_t r = ops().close(h);
                FUZZ_CHECK(r == 0, "close gave %d", r);
                checkRecord(CFS_ORD_CLOSE_FILE, h, false, 0);
            }
        }
        std::string list;
        for (const std::string &s : entries(scratch())) {
            const std::string bytes = slurp(scratch() + "/" + s);
            // Each entry's size and first 32 bytes go into the message, since the directory is
            // cleared before the next input and the evidence would be lost.
            std::string head = " (" + std::to_string(bytes.size()) + " bytes:";
            for (size_t i = 0; i < std::min<size_t>(bytes.size(), 32); ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", static_cast<uint8_t>(bytes[i]));
                head += hex;
            }
            list += " " + s + head + ")";
            /* A journal that storage would not let SQLite delete stays, its
             * magic zeroed: no opener plays it back. */
            const bool deadJournal = s.size() > 8 && s.compare(s.size() - 8, 8, "-journal") == 0 &&
                                     std::find(allowed.begin(), allowed.end(),
                                               s.substr(0, s.size() - 8)) != allowed.end() &&
                                     bytes.find_first_not_of('\0') >=
                                         std::min<size_t>(bytes.size(), 8);
            // A leftover journal must belong to one of the known files and begin with 8 zero
            // bytes, or be shorter and all zero. For an empty one, find_first_not_of gives npos,
            // which passes.
            FUZZ_CHECK(deadJournal || std::find(allowed.begin(), allowed.end(), s) != allowed.end(),
                       "after storage failures the directory holds:%s ...", list.c_str());
        }
    }

    void finish() {
        // uncertain_ alone is enough here: finish() runs outside any fault, and doFault has
        // already carried over whether one fired.
        if (uncertain_) {
            finishUncertain();
            return;
        }
        for (Open &o : open_) {
            if (o.used) {
                // Handles left open by the input are closed first, so that no conflict stands in
                // the way of the opens below and each file has its final content.
                const int16_t r = ops().close(o.handle);
                checkResult(CFS_ORD_CLOSE_FILE, o.handle, true, r);
                commitModel(o);
                o.used = false;
            }
        }
        /* Every file this library wrote and closed opens again, to read and
         * to edit, with what the model says, and is not changed by that. */
        std::vector<std::string> expected;
        for (int f = 0; f < kFiles; ++f) {
            if (!files_[f].exists) {
                continue;
            }
            expected.push_back(kFileNames[f]);
            if (!files_[f].ours) {
                // A refused create or an open attempt may not have altered a file that is still
                // foreign.
                FUZZ_CHECK(slurp(path(f)) == kForeignText, "foreign file changed");
                continue;
            }
            // Captured once before both opens, so the comparison afterwards covers reading, and
            // opening to edit and closing without a change.
            const std::string before = slurp(path(f));
            for (int32_t enableWrite = 0; enableWrite < 2; ++enableWrite) {
                const int16_t h = ops().open(path(f).c_str(), enableWrite, 0);
                FUZZ_CHECK(h >= 0,
                           "%s, written and closed by the library, opens with %d "
                           "(enableWrite %d)",
                           kFileNames[f], h, enableWrite);
                checkRecord(CFS_ORD_OPEN_FILE, -1, false, 0);
                // A temporary model entry outside open_, enough because verify() works on the Open
                // it is given. In edit mode its section 0 is unbegun and must read back as empty,
                // described like the last section.
                Open o;
                o.used = true;
                o.handle = h;
                o.file = f;
                o.mode = enableWrite ? Mode::kEdit : Mode::kReadOnly;
                o.work = files_[f].committed;
                if (o.mode == Mode::kEdit) {
                    stageForEdit(o);
                }
                verify(o);
                const int16_t r = ops().close(h);
                checkResult(CFS_ORD_CLOSE_FILE, h, true, r);
                FUZZ_CHECK(r == 0, "close gave %d", r);
            }
            FUZZ_CHECK(slurp(path(f)) == before, "reading %s changed it", kFileNames[f]);
        }
        // The lists are compared element by element, so the expected names are brought into sorted
        // order first, whatever their order in kFileNames.
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> seen = entries(scratch());
        std::string list;
        for (const std::string &s : seen) {
            list += " " + s;
        }
        FUZZ_CHECK(seen == expected, "the directory holds:%s", list.c_str());
    }

    // The position in the input is shared by all handlers; each takes up where the one before
    // stopped.
    Reader &r_;
    // Set once a failure has really been injected and left set until the Session ends. It switches
    // the remaining calls to the loose checks and the end to finishUncertain().
    bool uncertain_ = false;
    // True while the call wrapped by a fault operation runs.
    bool inFault_ = false;
    std::array<Open, kSlots> open_;
    // The -1 entries stand for slots never used; as a handle, -1 belongs to no open file, so such
    // calls must give -5.
    std::array<int32_t, kSlots> lastHandle_{-1, -1, -1, -1, -1, -1, -1, -1};
    // Indexed like kFileNames. The entries outlive the handles, which is how a file closed by one
    // is known to the next.
    std::array<FileState, kFiles> files_;
};

/* ---- Seeds ---- */

using Seed = Writer;

// Each chain writes exactly what the matching do function reads, in the same order and by the same
// kind of item. When a handler's arguments change, the chains here must change with it, or all
// later calls of that seed are read shifted.
std::vector<std::vector<uint8_t>> seeds() {
    std::vector<std::vector<uint8_t>> all;
    {
        /* A file of two interleaved int16 channels, file variables of
         * int32 and text, a section variable; sections of 4000 bytes and
         * of 1.5 MiB; read back, closed, opened to read and to edit. */
        Seed s;
        // Create reads a name, comment, block size and channel count, then twice a variable count,
        // a byte that chooses null or an array, and one byte per record.
        s.byte(kCreate).byte(0).text("seed file").number(512).byte(2);
        s.byte(2).byte(0).byte(2).byte(53); /* int32; text of 6 */
        s.byte(1).byte(0).byte(0);          /* int16 */
        // Type 3 has a width of 2, and with a spacing of 4 the two channels take turns: this one
        // starts at byte 0, the other at byte 2.
        s.byte(kSetFileChan)
            .byte(0)
            .byte(0)
            .text("left")
            .text("mV")
            .text("s")
            .number(3)
            .number(0)
            .number(4)
            .number(1);
        s.byte(kSetFileChan)
            .byte(0)
            .byte(1)
            .text("right")
            .text("mV")
            .text("s")
            .number(3)
            .number(0)
            .number(4)
            .number(0);
        s.byte(kWrite).byte(0).byte(0).number(0).number(4000).byte(7);
        s.byte(kSetDSChan)
            .byte(0)
            .byte(0)
            .byte(0)
            .number(0)
            .number(1000)
            .byte(3)
            .byte(1)
            .byte(0)
            .byte(1);
        // With start 2 and 1000 points the last element lies at 2 + 999 * 4 = 3998 and ends at
        // 4000, exactly the end of the section.
        s.byte(kSetDSChan)
            .byte(0)
            .byte(1)
            .byte(0)
            .number(2)
            .number(1000)
            .byte(0)
            .byte(1)
            .byte(0)
            .byte(1);
        s.byte(kSetVar).byte(0).byte(0).byte(0).byte(0).byte(0).u32(123456);
        s.byte(kInsert).byte(0).byte(0).number(3);
        // 1572864 bytes cross a 1 MiB boundary, and the read of 20 bytes from 1048570 further down
        // lies across it.
        s.byte(kWrite).byte(0).byte(0).number(0).number(1572864).byte(9);
        s.byte(kAppend).byte(0).number(0).number(1);
        // Asks for 500 elements from number 10 into 1000 bytes. Points would allow 990, the area
        // 500 and the bytes 990, so 500 are expected.
        s.byte(kChanData).byte(0).byte(1).byte(1).number(10).number(500).number(1000).byte(0);
        s.byte(kRead).byte(0).byte(2).number(1048570).number(20).byte(0);
        s.byte(kVerify).byte(0);
        s.byte(kClose).byte(0);
        s.byte(kOpen).byte(0).number(0).number(0);
        s.byte(kVerify).byte(0);
        s.byte(kClose).byte(0);
        // Name 5 is the other spelling of f0, so the file is opened to edit under a different name
        // than it was created with.
        s.byte(kOpen).byte(5).number(1).number(0);
        s.byte(kWrite).byte(0).byte(1).number(100).number(50).byte(1);
        s.byte(kDSFlags).byte(0).byte(1).number(1).u16(0x8001).byte(0);
        s.byte(kComment).byte(0).text("edited");
        s.byte(kCommit).byte(0);
        /* The edit changes the sections too, and not a channel's type. */
        s.byte(kRemove).byte(0).byte(1);
        s.byte(kWrite).byte(0).byte(0).number(0).number(3000).byte(4);
        // Asks for type 2 where the channel has type 3. As bytes are stored, this must be refused
        // and the channel must stay as it was.
        s.byte(kSetFileChan)
            .byte(0)
            .byte(0)
            .text("left")
            .text("mV")
            .text("s")
            .number(2)
            .number(0)
            .number(4)
            .number(1);
        // Section 0 holds 3000 bytes at this point, so 1000 zeros are added to reach the size
        // given.
        s.byte(kAppend).byte(0).number(4000).number(2);
        s.byte(kCommit).byte(0);
        s.byte(kWrite).byte(0).byte(0).number(10).number(100).byte(5);
        s.byte(kInsert).byte(0).byte(1).number(4);
        s.byte(kWrite).byte(0).byte(0).number(0).number(1100000).byte(6);
        s.byte(kClear).byte(0);
        s.byte(kVerify).byte(0);
        s.byte(kClose).byte(0);
        all.push_back(s.data());
    }
    {
        /* Refusals: foreign, missing and conflicting opens, bad handles. */
        Seed s;
        s.byte(kOpen).byte(4).number(0).number(0);
        s.byte(kOpen).byte(7).number(1).number(0);
        // Both counts are 0 with null arrays, which must be accepted. The file stays open for
        // editing, so the next open, of the same file by absolute path, conflicts and gives -2.
        s.byte(kCreate).byte(1).text("").number(0).byte(1).byte(0).byte(0xFF).byte(0).byte(0xFF);
        s.byte(kOpen).byte(6).number(0).number(0);
        s.byte(kRead).byte(0xF0).number(70000).byte(1).number(0).number(10).byte(0);
        // Byte 0xF0 makes the kind an arbitrary number, here 2, which names data-section
        // variables; the file has none, so the call is refused.
        s.byte(kGetVar).byte(0).byte(0).byte(0xF0).number(2).byte(0).byte(0);
        s.byte(kFlagValue).number(16);
        s.byte(kFileError).byte(0xF1).byte(1);
        s.byte(kLookup).number(7);
        // Creating over the foreign file must succeed, as no handle is open on it; from then on it
        // counts as the library's own.
        s.byte(kCreate)
            .byte(4)
            .text("over foreign")
            .number(1)
            .byte(0)
            .byte(0)
            .byte(0)
            .byte(0)
            .byte(0);
        all.push_back(s.data());
    }
    {
        /* Large areas and counts on a small section. */
        Seed s;
        s.byte(kCreate).byte(3).text("c").number(1).byte(1).byte(0).byte(0).byte(0).byte(0);
        s.byte(kWrite).byte(0).byte(0).number(0).number(64).byte(2);
        s.byte(kSetDSChan)
            .byte(0)
            .byte(0)
            .byte(0)
            .number(0)
            .number(INT32_MAX)
            .byte(0)
            .byte(1)
            .byte(0)
            .byte(1);
        // The section holds 32 elements of 2 bytes, so 32 must be stored although count, points
        // and area all say INT32_MAX. The area comes from the BigArea.
        s.byte(kChanData)
            .byte(0)
            .byte(0)
            .byte(0)
            .number(0)
            .number(INT32_MAX)
            .number(INT32_MAX)
            .byte(0);
        // Far more than the 64 bytes present, which a plain read must refuse and not cut short.
        s.byte(kRead).byte(0).byte(0).number(0).number(INT32_MAX).byte(0);
        s.byte(kAppend).byte(0).number(1 << 20).number(0);
        all.push_back(s.data());
    }
    {
        /* Opened to edit, a section appended at a size before section 0
         * has had any change: it holds that many zero bytes. */
        Seed s;
        s.byte(kCreate).byte(2).text("e").number(1).byte(1).byte(0).byte(0).byte(0).byte(0);
        s.byte(kWrite).byte(0).byte(0).number(0).number(64).byte(2);
        s.byte(kAppend).byte(0).number(0).number(0);
        s.byte(kClose).byte(0);
        s.byte(kOpen).byte(2).number(1).number(0);
        s.byte(kAppend).byte(0).number(4000).number(2);
        s.byte(kVerify).byte(0);
        s.byte(kClose).byte(0);
        all.push_back(s.data());
    }
    {
        /* A failure injected into each kind of call that writes or reads:
         * the nth file operation of the call, of each kind, once or on. */
        const uint8_t nth[] = {1, 2, 3, 5, 9, 17};
        // i is also the fault byte: 0 to 3 let each kind fail once, 4 to 7 let the same kinds fail
        // from there on. Since doFault adds 1, a table entry of 1 hits the second file operation.
        for (int i = 0; i < 8; ++i) {
            Seed s;
            s.byte(kCreate)
                .byte(1)
                .text("faults")
                .number(1)
                .byte(2)
                .byte(1)
                .byte(0)
                .byte(2)
                .byte(1)
                .byte(0)
                .byte(0);
            s.byte(kWrite).byte(0).byte(0).number(0).number(4000).byte(5);
            s.byte(kCommit).byte(0);
            // The fault applies to the first call of the chosen case only; the calls after it run
            // without one, on whatever state it left.
            s.byte(kFault).byte(nth[i % 6]).byte(static_cast<uint8_t>(i % 8));
            switch (i) {
            case 0: s.byte(kInsert).byte(0).byte(0).number(1); break;
            case 1: s.byte(kAppend).byte(0).number(0).number(2); break;
            case 2: s.byte(kCommit).byte(0); break;
            case 3: s.byte(kClose).byte(0); break;
            case 4: s.byte(kWrite).byte(0).byte(0).number(4000).number(1500000).byte(6); break;
            case 5:
                // The fault hits the close, and a second one the open that follows, so opening may
                // have to deal with what an interrupted close left before the edits begin.
                s.byte(kClose).byte(0);
                s.byte(kFault).byte(4).byte(1);
                s.byte(kOpen).byte(1).number(1).number(0);
                s.byte(kRemove).byte(0).byte(1);
                s.byte(kWrite).byte(0).byte(0).number(0).number(2000).byte(3);
                s.byte(kAppend).byte(0).number(0).number(1);
                break;
            case 6: s.byte(kComment).byte(0).text("during a failure"); break;
            default:
                s.byte(kInsert).byte(0).byte(0).number(0);
                s.byte(kClose).byte(0);
                s.byte(kOpen).byte(1).number(0).number(0);
                s.byte(kFault).byte(2).byte(0);
                s.byte(kRead).byte(0).byte(1).number(0).number(4000).byte(0);
                break;
            }
            // Compares with the model only if the fault never fired, for example when the call
            // made fewer file operations than the position asked for.
            s.byte(kVerify).byte(0);
            all.push_back(s.data());
        }
    }
    // One short seed per operation, on a file that has variables of both sorts, to give each
    // operation a starting point from which its arguments can be varied.
    for (uint8_t o = 0; o < kOpCount; ++o) {
        Seed s;
        s.byte(kCreate)
            .byte(o % 4)
            .text("x")
            .number(1)
            .byte(2)
            .byte(2)
            .byte(0)
            .byte(0x3B)
            .byte(1)
            .byte(0)
            .byte(0x2F);
        s.byte(static_cast<Op>(o)).byte(0);
        all.push_back(s.data());
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The seeds need neither the scratch directory nor the library, so they can be written first.
    // The fault layer is installed before any input makes a library call, and the names must be
    // filled in before the first create or open, which take a byte modulo their number.
    writeSeedsIfAsked(seeds());
    faults::install();
    setUpNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader r(data, size);
    // A new Session per input gives a new model. What carries over within the process is the
    // library's own state, which is why run() checks for a leftover record and finish() closes
    // each handle.
    Session(r).run();
    return 0;
}
