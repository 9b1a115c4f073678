// tolvexan('cfsSetVarDesc', handle, varNo, varKind, varSize, varType, units, description, DSVAindex)
//
// Calls no library operation: fills held record varNo of the file variables
// (varKind 0) or of data-section description set DSVAindex, for the next
// cfsCreateCFSFile. The handle must be given but is not used. Units are cut
// to 8 characters and the description to 20; each text is written from the
// start of its field with a zero after it, and the bytes beyond keep what
// they held.
//
// All inputs are read and checked before the record changes, so a refused
// call leaves it as it was.
#include <algorithm>
#include <cstddef>

#include "commands/handlers.h"
#include "commands/variables/var_descs.h"
#include "gateway/arguments.h"
#include "platform/cfs_abi.h"

namespace tolvexan {

namespace {
constexpr std::size_t kUnitsLimit = CFS_UNITS_MAX;
constexpr std::size_t kDescriptionLimit = CFS_NAME_MAX;
}  // namespace

void cfsSetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    if (count < 8) {
        warn(
            "cfsSetVarDesc: not enough parameters: need handle, varNo, varKind, varSize, "
            "varType, units, description, (DSVAindex)");
        return;
    }
    const Inputs in("cfsSetVarDesc", count, inputs);
    const int16_t varNo = in.i16(2, "varNo");
    const int32_t varKind = in.i32(3, "varKind");
    const int16_t varSize = in.i16(4, "varSize");
    // The record is chosen before the fields are read; DSVAindex is read
    // only for a data-section variable.
    int set = 0;
    if (lowU16(varKind) != 0 && count > 8)
        set = vars::descriptionSet(in, 8, "cfsSetVarDesc: DSVAindex must be 0 or 1, setting to 0");
    const uint8_t varType = low8(in.integer(5, "varType"));
    const std::size_t units = std::min(in.textColumns(6, "units"), kUnitsLimit);
    const std::size_t description = std::min(in.textColumns(7, "description"), kDescriptionLimit);

    CfsVarDesc &record = vars::heldRecord("cfsSetVarDesc", varNo, varKind, set);
    record.varSize = varSize;
    record.varType = varType;
    in.text(6, "units", record.units, units + 1);
    in.text(7, "description", record.description, description + 1);
}

}  // namespace tolvexan
