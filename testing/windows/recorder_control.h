/*
 * The recording double's controls in its Windows build, CFS32.dll.
 *
 * The DLL exports its 26 operations by ordinal only; these functions it
 * exports by name (at ordinals of their own, above the operations), so a test
 * program finds them with GetProcAddress(module, "cfsrec_...") and needs no
 * import library, which lets the same program run where no CFS32.dll exists.
 * They use the default calling convention, so their names are undecorated on
 * both Windows targets.
 *
 * A call's record is copied out whole: nothing returned points into the log.
 */
#ifndef TOLVEXAN_TESTING_WINDOWS_RECORDER_CONTROL_H
#define TOLVEXAN_TESTING_WINDOWS_RECORDER_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CFSREC_MAX_ARGS 12
#define CFSREC_MAX_TEXTS 4
#define CFSREC_MAX_TEXT 128
#define CFSREC_MAX_INPUTS 2
#define CFSREC_MAX_INPUT 256
#define CFSREC_MAX_OUTS 8

/* One recorded call, as testing/recorder.h describes it. The counts are the
 * recorded ones; only the first CFSREC_MAX_* entries are copied, each text
 * cut to CFSREC_MAX_TEXT - 1 characters and each input to CFSREC_MAX_INPUT
 * bytes (inputSizes keeps the recorded size). */
typedef struct CfsRecCall {
    int32_t ordinal;
    int32_t argCount;
    double args[CFSREC_MAX_ARGS];
    int32_t textCount;
    char texts[CFSREC_MAX_TEXTS][CFSREC_MAX_TEXT];
    int32_t inputCount;
    int64_t inputSizes[CFSREC_MAX_INPUTS];
    uint8_t inputs[CFSREC_MAX_INPUTS][CFSREC_MAX_INPUT];
    int32_t outCount;
    double outSizes[CFSREC_MAX_OUTS];
    double result;
} CfsRecCall;

/* Forgets the log and every script. */
typedef void (*CfsRecResetFn)(void);
#define CFSREC_RESET "cfsrec_reset"

/* The number of calls recorded since the last reset. */
typedef int32_t (*CfsRecCallCountFn)(void);
#define CFSREC_CALL_COUNT "cfsrec_call_count"

/* Copies call `index` (from 0) into *call; 0 when there is no such call. */
typedef int32_t (*CfsRecGetCallFn)(int32_t index, CfsRecCall *call);
#define CFSREC_GET_CALL "cfsrec_get_call"

/* Queues the result of the next call of `ordinal`. */
typedef void (*CfsRecScriptResultFn)(int32_t ordinal, double value);
#define CFSREC_SCRIPT_RESULT "cfsrec_script_result"

/* What the calls of `ordinal` write into receiving place `place` (from 0, in
 * argument order): a number, a text, or `size` bytes. */
typedef void (*CfsRecScriptOutNumberFn)(int32_t ordinal, int32_t place, double value);
#define CFSREC_SCRIPT_OUT_NUMBER "cfsrec_script_out_number"
typedef void (*CfsRecScriptOutTextFn)(int32_t ordinal, int32_t place, const char *text);
#define CFSREC_SCRIPT_OUT_TEXT "cfsrec_script_out_text"
typedef void (*CfsRecScriptOutBytesFn)(int32_t ordinal, int32_t place, const uint8_t *bytes,
                                       int32_t size);
#define CFSREC_SCRIPT_OUT_BYTES "cfsrec_script_out_bytes"

/* The section that operations 20 and 22 read: `size` bytes. */
typedef void (*CfsRecScriptDataFn)(const uint8_t *bytes, int32_t size);
#define CFSREC_SCRIPT_DATA "cfsrec_script_data"

#ifdef __cplusplus
}
#endif

#endif
