/*
 * Holds the fixed table that ties each command name to an output-count rule and a handler, and
 * looks names up in it. The entry point asks findCommand for the row, checks the number of outputs
 * against it and calls whichever handler pointer is set; its usage text walks the table in this
 * order too. The only changing state is a list of name lengths, filled by the first lookup.
 */
#include "gateway/command_table.h"

#include <cstring>

namespace tolvexan {

namespace {
constexpr Strength E = Strength::Error;
constexpr Strength W = Strength::Warning;
constexpr int ANY = kAnyOutputs;
}  // namespace

// The entry point calls inputsOnly whenever withOutputs is null, so a row needs one of the two. A
// row with a count also needs a message, used as soon as the count differs: two outputs asked of
// cfsGetGenInfo warn and return, while two asked of cfsOpenFile raise an error.
const Command kCommands[] = {
    {"cfsCreateCFSFile", 1, E, "One output argument is required!", cfsCreateCFSFile, nullptr},
    {"cfsSetVarDesc", ANY, W, nullptr, cfsSetVarDesc, nullptr},
    {"cfsSetFileChan", ANY, W, nullptr, cfsSetFileChan, nullptr},
    {"cfsSetDSChan", ANY, W, nullptr, cfsSetDSChan, nullptr},
    {"cfsWriteData", 1, W, "cfsWriteData: one output argument is required!", cfsWriteData, nullptr},
    {"cfsInsertDS", 1, W, "cfsInsertDS: one output argument is required!", cfsInsertDS, nullptr},
    {"cfsRemoveDS", ANY, W, nullptr, nullptr, cfsRemoveDS},
    {"cfsClearDS", 1, W, "cfsClearDS: one output argument is required!", cfsClearDS, nullptr},
    {"cfsSetVarVal", ANY, W, nullptr, nullptr, cfsSetVarVal},
    {"cfsSetComment", ANY, W, nullptr, nullptr, cfsSetComment},
    {"cfsCloseFile", 1, W, "cfsCloseFile: one output argument is required!", cfsCloseFile, nullptr},
    {"cfsOpenFile", 1, E, "cfsOpenFile: one output argument is required!", cfsOpenFile, nullptr},
    {"cfsGetGenInfo", 3, W, "cfsGetGenInfo: three output arguments are required!", cfsGetGenInfo,
     nullptr},
    {"cfsGetFileInfo", 4, W, "cfsGetFileInfo: output argument is required!", cfsGetFileInfo,
     nullptr},
    {"cfsGetVarDesc", 4, W, "cfsGetVarDesc: four output arguments are required!", cfsGetVarDesc,
     nullptr},
    {"cfsGetVarVal", 1, W, "cfsGetVarVal: one output argument is required!", cfsGetVarVal, nullptr},
    {"cfsGetFileChan", 7, W, "cfsGetFileChan: seven output arguments are required!", cfsGetFileChan,
     nullptr},
    {"cfsGetDSChan", 6, W, "cfsGetDSChan: six output arguments are required!", cfsGetDSChan,
     nullptr},
    {"cfsGetChanData", 1, W, "cfsGetChanData: one output argument is required!", cfsGetChanData,
     nullptr},
    {"cfsReadData", 1, W, "cfsReadData: one output argument is required!", cfsReadData, nullptr},
    {"cfsGetDSSize", 1, W, "cfsGetDSSize: one output argument is required!", cfsGetDSSize, nullptr},
    {"cfsDSFlagValue", 1, W, "cfsDSFlagValue: one output argument is required!", cfsDSFlagValue,
     nullptr},
    {"cfsDSFlags", 1, W, "cfsDSFlags: one output argument is required!", cfsDSFlags, nullptr},
    {"cfsCommitCFSFile", 1, W, "cfsCommitCFSFile: one output argument is required!",
     cfsCommitCFSFile, nullptr},
    {"cfsFileError", 4, W, "cfsFileError: four output arguments are required!", cfsFileError,
     nullptr},
    {"cfsFileSize", 1, W, "cfsFileSize: one output argument is required!", cfsFileSize, nullptr},
    {"cfsAppendDS", 1, W, "cfsAppendDS: one output argument is required!", cfsAppendDS, nullptr},
};

const std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];
// Adding or removing a row means changing this number too.
static_assert(sizeof kCommands / sizeof kCommands[0] == 27, "the module answers 27 commands");

const Command *findCommand(const char *name) {
    // Names are compared only with names of their length: a handful.
    static std::size_t lengths[sizeof kCommands / sizeof kCommands[0]];
    // The first name is not empty, so lengths[0] is 0 only until this loop has run; afterwards it
    // is 16.
    if (!lengths[0])
        for (std::size_t i = 0; i < kCommandCount; ++i) lengths[i] = std::strlen(kCommands[i].name);
    const std::size_t length = std::strlen(name);
    // Equal lengths make memcmp an exact match, case included: a mere beginning such as cfsDSFlag
    // (9) matches neither cfsDSFlags (10) nor cfsDSFlagValue (14).
    for (std::size_t i = 0; i < kCommandCount; ++i)
        if (lengths[i] == length && std::memcmp(name, kCommands[i].name, length) == 0)
            return &kCommands[i];
    return nullptr;
}

}  // namespace tolvexan
