// The argument conventions every handler uses: scalar arguments, string
// arguments with a capacity, scalar results and text results.
//
// Inputs come from scripts and are untrusted. A number may arrive as any real
// numeric or logical class, and its first element is used; an empty, complex,
// character, cell or struct array where a number is expected, or anything
// but a character array where a text is expected, raises an error naming the
// command and the argument, before the handler reaches the library.
#ifndef TOLVEXAN_GATEWAY_ARGUMENTS_H
#define TOLVEXAN_GATEWAY_ARGUMENTS_H

#include <cstddef>
#include <cstdint>

#include "gateway/conversions.h"
#include "platform/mex_api.h"

namespace tolvexan {

// The inputs of one call as a handler receives them: input 0 is the command
// name, and count() includes it.
class Inputs {
public:
    Inputs(const char *command, int count, const mxArray *inputs[])
        : command_(command), count_(count), inputs_(inputs) {}

    const char *command() const { return command_; }
    int count() const { return count_; }

    // Scalar argument: element 0 truncated toward zero to 64 bits (NaN,
    // infinities and out-of-range values give 0), then its low bits.
    int64_t integer(int position, const char *name) const;
    int32_t i32(int position, const char *name) const { return low32(integer(position, name)); }
    int16_t i16(int position, const char *name) const { return low16(integer(position, name)); }

    // Element 0 as a double, not truncated.
    double real(int position, const char *name) const;

    // String argument: at most capacity - 1 characters of the text, taken in
    // column order from as many as it has columns, and a terminating zero.
    void text(int position, const char *name, char *buffer, std::size_t capacity) const;

    // String argument that must be used whole, such as a file name: raises
    // an error naming the command and the argument when the text has more
    // than capacity - 1 characters or contains a zero character (either
    // would hand over a shorter text), else copies it as text() does.
    void wholeText(int position, const char *name, char *buffer, std::size_t capacity) const;

    // Number of columns of a text input, after checking that it is text.
    std::size_t textColumns(int position, const char *name) const;

    // The data of a real double array (possibly empty): its address, rows and
    // columns.
    const double *doubles(int position, const char *name, std::size_t *rows,
                          std::size_t *columns) const;

private:
    const mxArray *numeric(int position, const char *name) const;
    const mxArray *character(int position, const char *name) const;

    const char *command_;
    int count_;
    const mxArray **inputs_;
};

// Copies at most capacity - 1 characters of a character array (as many as
// it has columns, in column order) and a terminating zero into buffer; a
// text cut short there ends at its last whole UTF-8 character.
void copyText(const mxArray *text, char *buffer, std::size_t capacity);

// True when one of the characters that copyText would take (as many as
// the text has columns, in column order) is a zero.
bool containsZero(const mxArray *text);

// Scalar result: a new 1x1 real double in output slot `slot`.
void setScalar(mxArray *outputs[], int slot, double value);

// Text result: a character row of the bytes before the first zero.
void setText(mxArray *outputs[], int slot, const char *text);

// A MATLAB warning; the caller returns afterwards as its command requires.
void warn(const char *message);

// Plain text in the command window.
void print(const char *text);

}  // namespace tolvexan

#endif
