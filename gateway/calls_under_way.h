// How many calls of the module are under way at once. Ordinarily one; a
// call made while another one waits (from the debugger, entered at one of
// its warnings, or from code the interpreter runs for it) makes more.
// State kept from call to call may only be taken by the outermost call.
#ifndef TOLVEXAN_GATEWAY_CALLS_UNDER_WAY_H
#define TOLVEXAN_GATEWAY_CALLS_UNDER_WAY_H

namespace tolvexan {

inline int &callsUnderWay() {
    static int count = 0;
    return count;
}

// Counts one call for as long as it lives, however it ends.
struct CallUnderWay {
    CallUnderWay() { ++callsUnderWay(); }
    ~CallUnderWay() { --callsUnderWay(); }
    CallUnderWay(const CallUnderWay &) = delete;
    CallUnderWay &operator=(const CallUnderWay &) = delete;
};

}  // namespace tolvexan

#endif
