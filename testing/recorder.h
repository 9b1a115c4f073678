// The recording double of the CFS library: a libcfs32.so (a CFS32.dll that
// exports by ordinal in the Windows tests, see testing/windows/) that
// implements all 26 operations, records every call, and answers as a test
// scripts it.
//
// What a call records, by operation:
//   args     the scalar arguments in order (reals widened to double); for
//            operation 24 the flag word as it was on entry, after setit
//   texts    every text argument, in order
//   inputs   every input buffer: the data of operation 5 (`bytes` long), the
//            file and section VarDesc arrays of operation 2 (count x 36
//            bytes), the value of operation 11 (peek bytes, 4 by default)
//   outSizes the size of each receiving place, in argument order (-1 where
//            the interface gives none, the value area of operation 17)
//   outOffsets/inOffsets the address of each receiving or input buffer minus
//            that of the one recorded before it (0 for the first after reset),
//            so a test can follow pieces through a transfer buffer
//
// What it answers: a result queue per ordinal (the next value each call,
// then the ordinal's default); for each receiving place in order, a scripted
// number, text or bytes (places without one are left untouched); section data
// for operations 20 and 22, either scripted bytes or a pattern in which
// element k holds k in the pattern's data type; a fault at the Nth call,
// which returns the given value and writes nothing.
//
// Operations 101 to 103 (sections' sizes and flags, channel fields and
// variable values for a run of sections), which the double lacks as the
// Windows DLL does, have a test-only stand-in that a test switches on: each
// answers section by section as operations 24 and 21, 19 or 17 would
// (consuming their result queues), and is recorded as one call of its own
// with its scalar arguments.
#ifndef TOLVEXAN_TESTING_RECORDER_H
#define TOLVEXAN_TESTING_RECORDER_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cfsrec {

struct Call {
    int ordinal = 0;
    std::vector<double> args;
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<double> outSizes;
    std::vector<double> outOffsets;
    std::vector<double> inOffsets;
    double result = 0;
};

struct OutValue {
    enum Kind { Skip, Number, Text, Bytes } kind = Skip;
    double number = 0;
    std::string text;
    std::vector<uint8_t> bytes;
};

struct Script {
    std::map<int, std::deque<double>> results;
    std::map<int, std::vector<OutValue>> outs;
    std::map<int, int> peek;
    std::set<int> hidden;
    bool hasData = false;
    std::vector<uint8_t> data;
    int patternType = 2;
    long failCall = 0;  // 1-based index of the call that fails; 0 for none
    double failValue = 0;
    bool fast = false;  // export the stand-ins of operations 101 to 103
};

void reset();
const std::vector<Call> &log();
Script &script();

}  // namespace cfsrec

#endif
