// cfsrecorder(action, ...): the tests' control of the recording double.
//
//   cfsrecorder('reset')                 forget the log and every script
//   log = cfsrecorder('log')             the calls so far, a 1xN struct array with fields
//                                        ordinal, args, texts, inputs, outSizes,
//                                        outOffsets, inOffsets, result
//   n = cfsrecorder('count')             the number of calls so far
//   cfsrecorder('result', ord, values)   results of the next calls of ordinal ord
//   cfsrecorder('out', ord, {v1, ...})   what to write into each receiving place
//                                        of ord, in order: a number, a text, a
//                                        uint8 row of bytes, or [] for nothing
//   cfsrecorder('data', bytes)           the section read by operations 20 and 22
//   cfsrecorder('pattern', code)         instead, element k holds k as type code
//   cfsrecorder('failAt', n, value)      call n (from 1) returns value, writes nothing
//   cfsrecorder('hide', ord)             the double no longer exports ord
//   cfsrecorder('peek', ord, bytes)      bytes recorded of operation 11's value
//   cfsrecorder('fast', on)              export the stand-ins of operations 101 to 103
#include <cstring>
#include <string>

#include "mex.h"
#include "testing/recorder.h"

namespace {

std::string textOf(const mxArray *a) {
    if (!mxIsChar(a)) mexErrMsgTxt("cfsrecorder: expected a text");
    char *s = mxArrayToString(a);
    std::string out = s ? s : "";
    mxFree(s);
    return out;
}

double numberOf(const mxArray *a) {
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxGetNumberOfElements(a) < 1)
        mexErrMsgTxt("cfsrecorder: expected a number");
    return mxGetScalar(a);
}

std::vector<uint8_t> bytesOf(const mxArray *a) {
    if (mxGetClassID(a) != mxUINT8_CLASS) mexErrMsgTxt("cfsrecorder: expected a uint8 array");
    const auto *p = static_cast<const uint8_t *>(mxGetData(a));
    return std::vector<uint8_t>(p, p + mxGetNumberOfElements(a));
}

mxArray *row(const std::vector<double> &v) {
    mxArray *a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

mxArray *logArray() {
    const auto &calls = cfsrec::log();
    const char *fields[] = {"ordinal",  "args",       "texts",     "inputs",
                            "outSizes", "outOffsets", "inOffsets", "result"};
    mxArray *s = mxCreateStructMatrix(1, calls.size(), 8, fields);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const cfsrec::Call &c = calls[i];
        mxSetField(s, i, "ordinal", mxCreateDoubleScalar(c.ordinal));
        mxSetField(s, i, "args", row(c.args));
        mxArray *texts = mxCreateCellMatrix(1, c.texts.size());
        for (std::size_t k = 0; k < c.texts.size(); ++k)
            mxSetCell(texts, k, mxCreateString(c.texts[k].c_str()));
        mxSetField(s, i, "texts", texts);
        mxArray *inputs = mxCreateCellMatrix(1, c.inputs.size());
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            mxArray *b = mxCreateNumericMatrix(1, c.inputs[k].size(), mxUINT8_CLASS, mxREAL);
            if (!c.inputs[k].empty())
                std::memcpy(mxGetData(b), c.inputs[k].data(), c.inputs[k].size());
            mxSetCell(inputs, k, b);
        }
        mxSetField(s, i, "inputs", inputs);
        mxSetField(s, i, "outSizes", row(c.outSizes));
        mxSetField(s, i, "outOffsets", row(c.outOffsets));
        mxSetField(s, i, "inOffsets", row(c.inOffsets));
        mxSetField(s, i, "result", mxCreateDoubleScalar(c.result));
    }
    return s;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    (void)nlhs;
    if (nrhs < 1) mexErrMsgTxt("cfsrecorder: an action is required");
    const std::string action = textOf(prhs[0]);
    cfsrec::Script &script = cfsrec::script();
    auto need = [&](int n) {
        if (nrhs < n) mexErrMsgTxt(("cfsrecorder: " + action + " needs more inputs").c_str());
    };
    if (action == "reset") {
        cfsrec::reset();
    } else if (action == "log") {
        plhs[0] = logArray();
    } else if (action == "count") {
        plhs[0] = mxCreateDoubleScalar(static_cast<double>(cfsrec::log().size()));
    } else if (action == "result") {
        need(3);
        auto &queue = script.results[static_cast<int>(numberOf(prhs[1]))];
        queue.clear();
        if (!mxIsDouble(prhs[2])) mexErrMsgTxt("cfsrecorder: results must be doubles");
        const double *v = mxGetPr(prhs[2]);
        for (std::size_t i = 0; i < mxGetNumberOfElements(prhs[2]); ++i) queue.push_back(v[i]);
    } else if (action == "out") {
        need(3);
        if (!mxIsCell(prhs[2])) mexErrMsgTxt("cfsrecorder: out values must be a cell");
        auto &outs = script.outs[static_cast<int>(numberOf(prhs[1]))];
        outs.clear();
        for (std::size_t i = 0; i < mxGetNumberOfElements(prhs[2]); ++i) {
            const mxArray *c = mxGetCell(prhs[2], i);
            cfsrec::OutValue v;
            if (c && mxIsChar(c)) {
                v.kind = cfsrec::OutValue::Text;
                v.text = textOf(c);
            } else if (c && mxGetClassID(c) == mxUINT8_CLASS) {
                v.kind = cfsrec::OutValue::Bytes;
                v.bytes = bytesOf(c);
            } else if (c && mxGetNumberOfElements(c) > 0) {
                v.kind = cfsrec::OutValue::Number;
                v.number = numberOf(c);
            } else {
                v.kind = cfsrec::OutValue::Skip;  // [] leaves the place untouched
            }
            outs.push_back(v);
        }
    } else if (action == "data") {
        need(2);
        script.hasData = true;
        script.data = bytesOf(prhs[1]);
    } else if (action == "pattern") {
        need(2);
        script.hasData = false;
        script.patternType = static_cast<int>(numberOf(prhs[1]));
    } else if (action == "failAt") {
        need(3);
        script.failCall = static_cast<long>(numberOf(prhs[1]));
        script.failValue = numberOf(prhs[2]);
    } else if (action == "hide") {
        need(2);
        script.hidden.insert(static_cast<int>(numberOf(prhs[1])));
    } else if (action == "fast") {
        need(2);
        script.fast = numberOf(prhs[1]) != 0;
    } else if (action == "peek") {
        need(3);
        script.peek[static_cast<int>(numberOf(prhs[1]))] = static_cast<int>(numberOf(prhs[2]));
    } else {
        mexErrMsgTxt(("cfsrecorder: unknown action " + action).c_str());
    }
}
