#include "commands/data/transfer.h"

#include <string>

#include "gateway/errors.h"

namespace tolvexan::data {

void refuseCount(const char *command, const char *name, const SampleType &type) {
    raiseError(std::string(command) + ": " + name + " must be from 1 to " +
               std::to_string(maxElements(type)) + " for datatype " + std::to_string(type.code));
}

char *transferBuffer(int32_t bytes) {
    return static_cast<char *>(mxCalloc(static_cast<std::size_t>(bytes), 1));
}

void readColumn(mxArray *outputs[], const SampleType &type, char *buffer, int32_t count) {
    mxArray *column = mxCreateDoubleMatrix(static_cast<std::size_t>(count), 1, mxREAL);
    widen(type, buffer, mxGetPr(column), static_cast<std::size_t>(count));
    mxFree(buffer);
    outputs[0] = column;
}

}  // namespace tolvexan::data
