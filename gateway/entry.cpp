// tolvexan(command, ...): the module's single entry point.
//
// Reads input 0 as the command name, finds it in the command table, applies
// the command's output-count rule and hands the call to its handler. Every
// C++ exception stops here: an error leaves as a MATLAB error once the
// handler's frames are gone, so nothing escapes into the host.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "gateway/arguments.h"
#include "gateway/command_table.h"
#include "gateway/errors.h"
#include "platform/mex_api.h"

namespace tolvexan {

namespace {

constexpr std::size_t kNameBufferSize = 80;

void printUsage() {
    std::string usage = "Usage: tolvexan(command, ...), where command is one of:\n";
    std::size_t line = 0;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const std::string name = kCommands[i].name;
        if (line + name.size() + 1 > 78) {
            usage += "\n";
            line = 0;
        }
        usage += " " + name;
        line += name.size() + 1;
    }
    usage += "\n";
    print(usage.c_str());
}

// The name as the buffer holds it, for a name with a zero inside: the
// characters taken, each zero shown as \0.
std::string withZeros(const mxArray *text, const char *name) {
    std::size_t taken = std::min<std::size_t>(mxGetN(text), mxGetNumberOfElements(text));
    if (taken > kNameBufferSize - 1) taken = kNameBufferSize - 1;
    std::string shown;
    for (std::size_t i = 0; i < taken; ++i) shown += name[i] ? std::string(1, name[i]) : "\\0";
    return shown;
}

void dispatch(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs < 1 || !mxIsChar(prhs[0]) || mxGetM(prhs[0]) > 1) {
        printUsage();
        return;
    }
    char name[kNameBufferSize] = {};
    copyText(prhs[0], name, sizeof name);

    // A zero inside the name would end the buffer early and match a command
    // that is only the name's beginning: such a name is no command.
    const bool zeroInside = containsZero(prhs[0]);
    const Command *command = zeroInside ? nullptr : findCommand(name);
    if (!command) {
        const std::string shown = zeroInside ? withZeros(prhs[0], name) : name;
        mexPrintf("Error: Unknown CFS command: %s!!!\n\n", shown.c_str());
        return;
    }
    if (command->outputs != kAnyOutputs && nlhs != command->outputs) {
        if (command->strength == Strength::Error) throw CommandError(command->message);
        warn(command->message);
        return;
    }
    if (command->withOutputs)
        command->withOutputs(plhs, nrhs, prhs);
    else
        command->inputsOnly(nrhs, prhs);
}

}  // namespace

}  // namespace tolvexan

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    // Static, so that the text outlives the handler's frames.
    static char message[2048];
    bool failed = true;
    try {
        tolvexan::dispatch(nlhs, plhs, nrhs, prhs);
        failed = false;
    } catch (const std::bad_alloc &) {
        std::snprintf(message, sizeof message, "out of memory");
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unexpected failure inside the module");
    }
    if (failed) mexErrMsgTxt(message);
}
