// The variable descriptions the module holds for file creation: one set of
// 100 file-variable records and two sets of 100 data-section records.
//
// They are zero when the module loads and nothing clears them: a record keeps
// what cfsSetVarDesc wrote until it is described again (record 0 of the
// file set is also rewritten by every creation, see writeWriterStamp). A
// record whose varType is still 0 counts as not described.
#ifndef TOLVEXAN_COMMANDS_VARIABLES_VAR_DESCS_H
#define TOLVEXAN_COMMANDS_VARIABLES_VAR_DESCS_H

#include <cstdint>
#include <cstring>

#include "gateway/arguments.h"
#include "platform/cfs_abi.h"

namespace tolvexan::vars {

constexpr int kRecordCount = CFS_MAX_VARS;
constexpr int kDescriptionSets = 2;

extern CfsVarDesc fileVarDescs[kRecordCount];
extern CfsVarDesc dsVarDescs[kDescriptionSets][kRecordCount];

// DSVAindex read as a 16-bit scalar argument; a value other than 0 or 1
// gives `warning` and 0.
int descriptionSet(const Inputs &in, int position, const char *warning);

// The record that varNo names: fileVarDescs when varKind's low 16 bits are
// 0, else dsVarDescs[set]. A varNo outside 0 to 99 raises an error naming
// the command and varNo.
CfsVarDesc &heldRecord(const char *command, int16_t varNo, int32_t varKind, int set);

// The value handed to operation 11 lies at the start of a zero-filled area
// of CFS_VAR_VALUE_AREA bytes. The library reads the value by the file's own
// description of the variable, which may differ from the one held here, so
// the area holds the longest value any description allows.
//
// valueArea allocates it (mxCalloc); setValue calls operation 11 with it,
// then releases it. Operation 11's result is not used.
char *valueArea();
void setValue(int32_t handle, int32_t varNo, int32_t varKind, int32_t section, char *area);

// valueArea holding the bytes of `value` at its start.
template <typename T>
char *valueArea(const T &value) {
    char *area = valueArea();
    std::memcpy(area, &value, sizeof value);
    return area;
}

// Writes the writer stamp into fileVarDescs record 0: its description,
// data type code 2 and units. The other bytes, varSize among them, keep
// what they held.
void writeWriterStamp();

}  // namespace tolvexan::vars

#endif
