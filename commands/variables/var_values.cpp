/*
 * Converts values between host arrays and the bytes the library works on, choosing the form by
 * data type code. Going in, setValueAs fills a fresh area and setValue releases it after the call.
 * Coming out, valueOut reads an area that its caller allocated and still has to free.
 */
#include "commands/variables/var_values.h"

#include <cstddef>
#include <cstring>

#include "commands/variables/var_descs.h"
#include "gateway/errors.h"
#include "platform/text_cut.h"

namespace tolvexan::vars {

namespace {

template <typename T>
T valueIn(const char *area) {
    T value;
    // Copying the bytes avoids the alignment and aliasing trouble of reading through a cast
    // pointer.
    std::memcpy(&value, area, sizeof value);
    return value;
}

}  // namespace

void setValueAs(const Inputs &in, int position, int32_t handle, int32_t varNo, int32_t varKind,
                int32_t section, int varType, int16_t varSize) {
    switch (varType) {
    case CFS_INT2:
    case CFS_WRD2:
    case CFS_INT4: {
        // Read before the area is allocated, so a refused input leaves nothing to release. With
        // code 2, 70000 is stored whole, but its low 16 bits read as 4464.
        const int32_t value = in.i32(position, "value");
        setValue(handle, varNo, varKind, section, valueArea(value));
        break;
    }
    case CFS_RL4: {
        const float value = toSingle(in.real(position, "value"));
        setValue(handle, varNo, varKind, section, valueArea(value));
        break;
    }
    case CFS_RL8: {
        const double value = in.real(position, "value");
        setValue(handle, varNo, varKind, section, valueArea(value));
        break;
    }
    case CFS_LSTR: {
        std::size_t length = in.textColumns(position, "value");
        const std::size_t limit = varSize < 0 ? 0 : static_cast<std::size_t>(varSize);
        if (length > limit) length = limit;
        // At most 32767 characters and their zero: within the area.
        char *area = valueArea();
        // The capacity includes the zero, so a length of 0 still writes an empty text.
        in.text(position, "value", area, length + 1);
        setValue(handle, varNo, varKind, section, area);
        break;
    }
    // A record never described has type 0 and stops here, before any library call.
    default: raiseError("Wrong data type or vType not set");
    }
}

void valueOut(mxArray *outputs[], int slot, char *area, int16_t varType, bool cut,
              int16_t varSize) {
    switch (varType) {
    case CFS_INT2: setScalar(outputs, slot, valueIn<int16_t>(area)); break;
    // Differs from code 2 only in sign: bytes FF FF give 65535 here and -1 there.
    case CFS_WRD2: setScalar(outputs, slot, valueIn<uint16_t>(area)); break;
    case CFS_INT4: setScalar(outputs, slot, valueIn<int32_t>(area)); break;
    case CFS_RL4: setScalar(outputs, slot, valueIn<float>(area)); break;
    case CFS_RL8: setScalar(outputs, slot, valueIn<double>(area)); break;
    default:
        // A text longer than varSize ends at its last whole UTF-8 character.
        if (cut && varSize < 0) area[0] = '\0';
        // The sign is tested first because a negative size would turn into a huge unsigned one.
        // With varSize 4, the 5 bytes of "abcé" would be split inside the last character, so "abc"
        // remains.
        if (cut && varSize >= 0 && std::strlen(area) > static_cast<std::size_t>(varSize))
            area[wholeCharacters(area, static_cast<std::size_t>(varSize))] = '\0';
        setText(outputs, slot, area);
        break;
    }
}

}  // namespace tolvexan::vars
