// The command table: every command the module answers, in the order in which
// names are compared, with its output-count rule and its handler.
#ifndef TOLVEXAN_GATEWAY_COMMAND_TABLE_H
#define TOLVEXAN_GATEWAY_COMMAND_TABLE_H

#include <cstddef>

#include "commands/handlers.h"

namespace tolvexan {

enum class Strength { Error, Warning };

constexpr int kAnyOutputs = -1;

struct Command {
    const char *name;
    int outputs;                 // exact number of outputs required, or kAnyOutputs
    Strength strength;           // of the message when the output count differs
    const char *message;         // null when there is no rule
    OutputsHandler withOutputs;  // exactly one of the two handler forms is set
    InputsHandler inputsOnly;
};

extern const Command kCommands[];
extern const std::size_t kCommandCount;

// The entry for this name, compared exactly, or null.
const Command *findCommand(const char *name);

}  // namespace tolvexan

#endif
