/*
 * Keeps variable descriptions in module-wide arrays and hands out references to single records, so
 * what cfsSetVarDesc writes is what cfsSetVarVal later reads. It also allocates the area a value
 * travels in, passes it to the library and releases it.
 */
#include "commands/variables/var_descs.h"

#include <cstring>
#include <string>

#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan::vars {

// Static storage: zero-filled when the module loads.
CfsVarDesc fileVarDescs[kRecordCount];
CfsVarDesc dsVarDescs[kDescriptionSets][kRecordCount];

int descriptionSet(const Inputs &in, int position, const char *warning) {
    const int16_t set = in.i16(position, "DSVAindex");
    if (set < 0 || set >= kDescriptionSets) {
        warn(warning);
        return 0;
    }
    return set;
}

CfsVarDesc &heldRecord(const char *command, int16_t varNo, int32_t varKind, int set) {
    // Guards the index into both arrays: 99 is accepted, 100 raises. The set is not checked here,
    // so callers pass 0 or a result of descriptionSet.
    if (varNo < 0 || varNo >= kRecordCount)
        raiseError(std::string(command) + ": varNo must be from 0 to " +
                   std::to_string(kRecordCount - 1));
    if (lowU16(varKind) == 0) return fileVarDescs[varNo];
    return dsVarDescs[set][varNo];
}

char *valueArea() { return static_cast<char *>(mxCalloc(CFS_VAR_VALUE_AREA, 1)); }

void setValue(int32_t handle, int32_t varNo, int32_t varKind, int32_t section, char *area) {
    cfs::setVarVal(handle, varNo, varKind, section, area);
    // Ownership of the area ends here; callers must not touch or free it afterwards.
    mxFree(area);
}

void writeWriterStamp() {
    static const char kDescription[] = "Written from Matlab";
    static const char kUnits[] = "tolvexan";
    // sizeof counts the ending zero: "tolvexan" takes 9 bytes, exactly 8 characters plus one.
    static_assert(sizeof kDescription <= CFS_NAME_MAX + 1 && sizeof kUnits <= CFS_UNITS_MAX + 1,
                  "stamp texts and their zeros within their fields");
    CfsVarDesc &stamp = fileVarDescs[0];
    std::memcpy(stamp.description, kDescription, sizeof kDescription);
    stamp.varType = CFS_INT2;
    std::memcpy(stamp.units, kUnits, sizeof kUnits);
}

}  // namespace tolvexan::vars
