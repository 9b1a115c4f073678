// The recording double's controls, exported by name from its Windows build
// (testing/windows/recorder_control.h). Thin C wrappers over the log and the
// script of testing/recorder.h; every argument is checked, since a test
// program that goes wrong must get a failed check, not a crash.
#include "testing/windows/recorder_control.h"

#include <algorithm>
#include <cstring>

#include "testing/recorder.h"

namespace {

// Grows the list just enough for the index to exist: index 3 on an empty list makes four entries,
// with 0 to 2 left as default values. Callers must pass the index through validPlace first, since
// a negative one would address memory before the list. The reference holds only until the list
// next grows.
cfsrec::OutValue &place(int32_t ordinal, int32_t index) {
    std::vector<cfsrec::OutValue> &outs = cfsrec::script().outs[ordinal];
    if (outs.size() <= static_cast<std::size_t>(index)) outs.resize(index + 1);
    return outs[index];
}

// Places beyond this are not receiving places of any operation.
constexpr int32_t kMaxPlace = 16;

// Accepts 0 to 15, which also caps how far place can grow a list.
bool validPlace(int32_t index) { return index >= 0 && index < kMaxPlace; }

}  // namespace

extern "C" void cfsrec_reset(void) { cfsrec::reset(); }

extern "C" int32_t cfsrec_call_count(void) { return static_cast<int32_t>(cfsrec::log().size()); }

extern "C" int32_t cfsrec_get_call(int32_t index, CfsRecCall *call) {
    const std::vector<cfsrec::Call> &log = cfsrec::log();
    // A refused request leaves *call untouched, so the caller must test the return value before
    // reading it.
    if (!call || index < 0 || static_cast<std::size_t>(index) >= log.size()) return 0;
    const cfsrec::Call &c = log[index];
    // The zeros also end the texts: at most 127 of 128 bytes are copied below, without a
    // terminator.
    std::memset(call, 0, sizeof *call);
    call->ordinal = c.ordinal;

    // Not clamped: 14 recorded arguments give 14 here with 12 copied, so a loop over args needs
    // its own bound.
    call->argCount = static_cast<int32_t>(c.args.size());
    std::copy_n(c.args.begin(), std::min<std::size_t>(c.args.size(), CFSREC_MAX_ARGS), call->args);

    call->textCount = static_cast<int32_t>(c.texts.size());
    for (std::size_t k = 0; k < c.texts.size() && k < CFSREC_MAX_TEXTS; ++k)
        std::memcpy(call->texts[k], c.texts[k].data(),
                    std::min<std::size_t>(c.texts[k].size(), CFSREC_MAX_TEXT - 1));

    call->inputCount = static_cast<int32_t>(c.inputs.size());
    for (std::size_t k = 0; k < c.inputs.size() && k < CFSREC_MAX_INPUTS; ++k) {
        call->inputSizes[k] = static_cast<int64_t>(c.inputs[k].size());
        std::memcpy(call->inputs[k], c.inputs[k].data(),
                    std::min<std::size_t>(c.inputs[k].size(), CFSREC_MAX_INPUT));
    }

    call->outCount = static_cast<int32_t>(c.outSizes.size());
    std::copy_n(c.outSizes.begin(), std::min<std::size_t>(c.outSizes.size(), CFSREC_MAX_OUTS),
                call->outSizes);

    call->result = c.result;
    return 1;
}

extern "C" void cfsrec_script_result(int32_t ordinal, double value) {
    // Appends, so repeated calls queue up, whereas scripting a receiving place again replaces its
    // value.
    cfsrec::script().results[ordinal].push_back(value);
}

extern "C" void cfsrec_script_out_number(int32_t ordinal, int32_t index, double value) {
    if (!validPlace(index)) return;
    cfsrec::OutValue &v = place(ordinal, index);
    // Clears what an earlier script of another kind left in this place.
    v = cfsrec::OutValue{};
    v.kind = cfsrec::OutValue::Number;
    v.number = value;
}

extern "C" void cfsrec_script_out_text(int32_t ordinal, int32_t index, const char *text) {
    if (!validPlace(index) || !text) return;
    cfsrec::OutValue &v = place(ordinal, index);
    v = cfsrec::OutValue{};
    v.kind = cfsrec::OutValue::Text;
    v.text = text;
}

extern "C" void cfsrec_script_out_bytes(int32_t ordinal, int32_t index, const uint8_t *bytes,
                                        int32_t size) {
    // Null with size 0 passes and scripts an empty value; a negative size would put the end of the
    // range before its start.
    if (!validPlace(index) || (!bytes && size != 0) || size < 0) return;
    cfsrec::OutValue &v = place(ordinal, index);
    v = cfsrec::OutValue{};
    v.kind = cfsrec::OutValue::Bytes;
    v.bytes.assign(bytes, bytes + size);
}

extern "C" void cfsrec_script_data(const uint8_t *bytes, int32_t size) {
    if ((!bytes && size != 0) || size < 0) return;
    // Set even for size 0, which keeps an empty section distinct from none scripted.
    cfsrec::script().hasData = true;
    cfsrec::script().data.assign(bytes, bytes + size);
}
