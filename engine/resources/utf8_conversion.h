#pragma once

#include <cstdint>

// Conversion between UTF-8 and the code units the Arabic shaper works on. A code unit is held in 32
// bits but carries a UTF-16 code unit value (0 to 0xFFFF): a code point above U+FFFF is a pair of
// surrogate units, high surrogate first. The calling conventions are those of the ICU library: every
// operation takes an error code in and out, does nothing when it comes in as an error, and reports the
// length it needed even when the destination was too small.
namespace ICU
{
using UErrorCode = int32_t;

enum : int32_t
{
    U_ZERO_ERROR = 0,
    U_ILLEGAL_ARGUMENT_ERROR = 1,
    U_BUFFER_OVERFLOW_ERROR = 15,
    U_NO_SPACE_AVAILABLE = 20,
    // A warning, not an error: the output filled the destination exactly and has no terminating zero.
    U_STRING_NOT_TERMINATED_WARNING = -124,
};

inline bool U_SUCCESS(UErrorCode code)
{
    return code <= U_ZERO_ERROR;
}
inline bool U_FAILURE(UErrorCode code)
{
    return code > U_ZERO_ERROR;
}

// Ends a text of length units in a buffer of capacity units: writes a zero at [length] when there is
// room (clearing a not-terminated warning), warns when the text fills the buffer exactly and reports a
// buffer overflow when it is longer. Returns length.
int32_t TerminateChars(char* dest, int32_t capacity, int32_t length, UErrorCode* error);
int32_t TerminateChars(uint32_t* dest, int32_t capacity, int32_t length, UErrorCode* error);

// Lenient UTF-8 to code units. Continuation bytes are not checked: a byte below 0xC0 is one unit of its
// own value, 0xC0-0xDF, 0xE0-0xEF and 0xF0-0xFF lead sequences of two, three and four bytes built from
// the low six bits of each following byte. A sequence cut off by the end of the input (its zero for
// sourceLength -1, else the given length) becomes U+FFFD and ends decoding. With a given length the
// capacity has to hold at least that many units. *destLength (when not null) receives the number of
// units of the whole text; the destination is ended through TerminateChars. Returns dest, or null on a
// failure.
uint32_t* StrFromUTF8Lenient(uint32_t* dest, int32_t capacity, int32_t* destLength, const char* source,
                             int32_t sourceLength, UErrorCode* error);

// Code units (sourceLength -1: up to a zero unit) to UTF-8. An unpaired surrogate is written as the
// substitution code point, which must be a code point that is not a surrogate; *substitutions (when
// not null) counts them. Only whole characters are written; *destLength (when not null) receives the
// bytes of the whole text, also when the destination is too small. Returns dest, or null on a failure.
char* StrToUTF8WithSub(char* dest, int32_t capacity, int32_t* destLength, const uint32_t* source,
                       int32_t sourceLength, int32_t substitution, int32_t* substitutions, UErrorCode* error);
} // namespace ICU
