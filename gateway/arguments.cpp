#include "gateway/arguments.h"

#include <cstring>
#include <string>

#include "gateway/errors.h"
#include "platform/text_cut.h"

namespace tolvexan {

namespace {

[[noreturn]] void refuse(const char *command, const char *name, const char *what) {
    raiseError(std::string(command) + ": " + name + " " + what);
}

// Element 0 of a real numeric or logical array, as a double. mxGetScalar
// gives a sparse array's first stored element, which is element 0 only when
// that element is not zero.
double firstElement(const mxArray *a) {
    if (mxIsSparse(a)) {
        const mwIndex *jc = mxGetJc(a);
        const mwIndex *ir = mxGetIr(a);
        if (mxGetN(a) == 0 || jc[1] == 0 || ir[0] != 0) return 0.0;
    }
    return mxGetScalar(a);
}

// The columns of an array: its elements over its rows, which is what
// mxGetN gives, without the copy of the dimensions that Octave makes for
// mxGetN on every call. An array without rows keeps mxGetN.
std::size_t columnsOf(const mxArray *a) {
    const std::size_t rows = mxGetM(a);
    return rows ? mxGetNumberOfElements(a) / rows : mxGetN(a);
}

// The number of characters copyText takes with room enough: as many as
// the text has columns, but no more than it has characters.
std::size_t textLength(const mxArray *text) { return mxGetM(text) ? columnsOf(text) : 0; }

}  // namespace

const mxArray *Inputs::numeric(int position, const char *name) const {
    if (position < 0 || position >= count_) refuse(command_, name, "is missing");
    const mxArray *a = inputs_[position];
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxIsComplex(a) || mxGetNumberOfElements(a) == 0)
        refuse(command_, name, "must be a real numeric or logical value with at least one element");
    return a;
}

const mxArray *Inputs::character(int position, const char *name) const {
    if (position < 0 || position >= count_) refuse(command_, name, "is missing");
    const mxArray *a = inputs_[position];
    if (!mxIsChar(a)) refuse(command_, name, "must be a character array");
    return a;
}

int64_t Inputs::integer(int position, const char *name) const {
    const mxArray *a = numeric(position, name);
    // 64-bit integers are read whole; every other class is exact as a double.
    // (Octave finds an array's class by its name: asked once.)
    const mxClassID id = mxGetClassID(a);
    if (id == mxINT64_CLASS) {
        int64_t v;
        std::memcpy(&v, mxGetData(a), sizeof v);
        return v;
    }
    if (id == mxUINT64_CLASS) {
        uint64_t v;
        std::memcpy(&v, mxGetData(a), sizeof v);
        return v > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(v);
    }
    return truncateToInt64(firstElement(a));
}

double Inputs::real(int position, const char *name) const {
    return firstElement(numeric(position, name));
}

void Inputs::text(int position, const char *name, char *buffer, std::size_t capacity) const {
    copyText(character(position, name), buffer, capacity);
}

void Inputs::wholeText(int position, const char *name, char *buffer, std::size_t capacity) const {
    const mxArray *a = character(position, name);
    const std::size_t length = textLength(a);
    if (capacity == 0 || length > capacity - 1)
        refuse(command_, name,
               ("must have at most " + std::to_string(capacity - 1) + " characters").c_str());
    if (containsZero(a)) refuse(command_, name, "must not contain a zero character");
    copyText(a, buffer, capacity);
}

std::size_t Inputs::textColumns(int position, const char *name) const {
    return columnsOf(character(position, name));
}

const double *Inputs::doubles(int position, const char *name, std::size_t *rows,
                              std::size_t *columns) const {
    if (position < 0 || position >= count_) refuse(command_, name, "is missing");
    const mxArray *a = inputs_[position];
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a))
        refuse(command_, name, "must be a real double array");
    *rows = mxGetM(a);
    *columns = columnsOf(a);
    return mxGetPr(a);
}

void copyText(const mxArray *text, char *buffer, std::size_t capacity) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    const std::size_t elements = mxGetNumberOfElements(text);
    std::size_t take = textLength(text);
    if (take > capacity - 1) take = capacity - 1;
    if (take == 0) return;
    if (elements < capacity) {
        // The whole text fits: let the host convert it straight into place.
        mxGetString(text, buffer, elements + 1);
    } else {
        // Octave's mxGetString copies nothing into a buffer that is too
        // small, so take the whole text and cut it here.
        char *whole = static_cast<char *>(mxCalloc(elements + 1, 1));
        mxGetString(text, whole, elements + 1);
        std::memcpy(buffer, whole, take);
        mxFree(whole);
    }
    // A text cut short ends at its last whole UTF-8 character.
    if (take < elements) take = wholeCharacters(buffer, take);
    buffer[take] = '\0';
}

bool containsZero(const mxArray *text) {
    const mxChar *chars = mxGetChars(text);
    const std::size_t length = textLength(text);
    for (std::size_t i = 0; i < length; ++i)
        if (chars[i] == 0) return true;
    return false;
}

void setScalar(mxArray *outputs[], int slot, double value) {
    outputs[slot] = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(outputs[slot])[0] = value;
}

void setText(mxArray *outputs[], int slot, const char *text) {
    outputs[slot] = mxCreateString(text);
}

void warn(const char *message) { mexWarnMsgTxt(message); }

void print(const char *text) { mexPrintf("%s", text); }

}  // namespace tolvexan
