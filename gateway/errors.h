// Errors raised by handlers. They are thrown as C++ exceptions and turned
// into a MATLAB error at the entry point, once the handler's frames are gone.
#ifndef TOLVEXAN_GATEWAY_ERRORS_H
#define TOLVEXAN_GATEWAY_ERRORS_H

#include <stdexcept>
#include <string>

namespace tolvexan {

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raises `message` as a MATLAB error: the call ends, no output is made.
[[noreturn]] inline void raiseError(const std::string &message) { throw CommandError(message); }

}  // namespace tolvexan

#endif
