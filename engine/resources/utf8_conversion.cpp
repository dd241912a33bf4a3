/*
 * Converts between UTF-8 and 32-bit units that hold UTF-16 values. Both directions follow one
 * pattern: check the incoming error and the arguments, convert while counting the full length,
 * store only what fits, then report the length and let Terminate set the final status. Decoding
 * pushes its units through a UnitSink, while encoding uses a local lambda that writes whole
 * characters. Working state lives in locals and in the caller's buffers.
 */
#include "engine/resources/utf8_conversion.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace ICU
{
namespace
{
constexpr uint32_t ReplacementCharacter = 0xFFFD;

template <typename Unit>
int32_t Terminate(Unit* dest, int32_t capacity, int32_t length, UErrorCode* error)
{
    // An earlier failure is kept and nothing is written. Warnings are negative, so they do not
    // count as failures and pass on.
    if (error == nullptr || U_FAILURE(*error) || length < 0)
        return length;
    // With a capacity of 4, length 3 gets its zero at index 3, length 4 gives the warning and
    // length 5 the overflow error. An empty text with capacity 0 also gives the warning.
    if (length < capacity)
    {
        if (dest != nullptr)
            dest[length] = 0;
        if (*error == U_STRING_NOT_TERMINATED_WARNING)
            *error = U_ZERO_ERROR;
    }
    else if (length == capacity)
        *error = U_STRING_NOT_TERMINATED_WARNING;
    else
        *error = U_BUFFER_OVERFLOW_ERROR;
    return length;
}

// Collects decoded units: stores while there is room and counts every one, so the caller learns the
// length of the whole text.
struct UnitSink
{
    uint32_t* dest;
    int32_t capacity;
    int32_t length = 0;

    void Put(uint32_t unit)
    {
        // A null dest comes with capacity 0, so this test also keeps it from being written.
        if (length < capacity)
            dest[length] = unit;
        ++length;
    }

    void PutCodePoint(uint32_t codePoint)
    {
        // Reachable because a four-byte sequence carries 21 bits, up to 0x1FFFFF.
        if (codePoint > 0x10FFFF)
            Put(ReplacementCharacter);
        else if (codePoint >= 0x10000)
        {
            // 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves subtracting the offset first.
            // U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
            Put(0xD7C0 + (codePoint >> 10));
            Put(0xDC00 | (codePoint & 0x3FF));
        }
        else
            Put(codePoint);
    }
};

// The number of bytes of the sequence a lead byte starts, and the payload bits it carries.
int SequenceLength(unsigned char lead, uint32_t& payload)
{
    // Stray continuation bytes take this path as well, so 0x85 alone becomes the unit 0x0085.
    if (lead < 0xC0)
    {
        payload = lead;
        return 1;
    }
    if (lead < 0xE0)
    {
        payload = lead & 0x1F;
        return 2;
    }
    if (lead < 0xF0)
    {
        payload = lead & 0x0F;
        return 3;
    }
    // Takes every lead from 0xF0 up. Only three bits are kept, so 0xFF starts a four-byte sequence
    // with payload 7.
    payload = lead & 0x07;
    return 4;
}
} // namespace

int32_t TerminateChars(char* dest, int32_t capacity, int32_t length, UErrorCode* error)
{
    return Terminate(dest, capacity, length, error);
}

int32_t TerminateChars(uint32_t* dest, int32_t capacity, int32_t length, UErrorCode* error)
{
    return Terminate(dest, capacity, length, error);
}

uint32_t* StrFromUTF8Lenient(uint32_t* dest, int32_t capacity, int32_t* destLength, const char* source,
                             int32_t sourceLength, UErrorCode* error)
{
    if (error == nullptr || U_FAILURE(*error))
        return nullptr;
    if ((source == nullptr && sourceLength != 0) || sourceLength < -1 || capacity < 0 ||
        (dest == nullptr && capacity > 0))
    {
        *error = U_ILLEGAL_ARGUMENT_ERROR;
        return nullptr;
    }
    // A given length lets the decoder skip checking for room: no sequence makes more units than bytes.
    if (sourceLength >= 0 && capacity < sourceLength)
    {
        // This is an upper bound and not the exact count: three bytes that decode to one unit
        // still report 3, and a capacity of 1 is refused. The zero-terminated form instead decodes
        // what fits, reports the exact length and returns dest along with the overflow error.
        if (destLength != nullptr)
            *destLength = sourceLength;
        *error = U_BUFFER_OVERFLOW_ERROR;
        return nullptr;
    }

    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
    UnitSink sink{dest, capacity};
    const bool terminated = sourceLength < 0;
    for (int32_t position = 0; terminated ? bytes[position] != 0 : position < sourceLength;)
    {
        uint32_t value = 0;
        const int length = SequenceLength(bytes[position], value);
        bool cutOff = false;
        for (int i = 1; i < length; ++i)
        {
            // A zero-terminated text's zero never belongs to a sequence, however the bytes before it read.
            if (terminated ? bytes[position + i] == 0 : position + i >= sourceLength)
            {
                cutOff = true;
                break;
            }
            // E3 81 82 builds 3, then 0xC1, then 0x3042. The following byte is not checked, so C3
            // 41 absorbs the letter and gives 0xC1.
            value = (value << 6) | (bytes[position + i] & 0x3F);
        }
        if (cutOff)
        {
            // One replacement stands for the whole cut tail. Stopping here matters, since adding
            // length to position would step past the end of the text.
            sink.Put(ReplacementCharacter);
            break;
        }
        sink.PutCodePoint(value);
        position += length;
    }

    if (destLength != nullptr)
        *destLength = sink.length;
    TerminateChars(dest, capacity, sink.length, error);
    return dest;
}

char* StrToUTF8WithSub(char* dest, int32_t capacity, int32_t* destLength, const uint32_t* source,
                       int32_t sourceLength, int32_t substitution, int32_t* substitutions, UErrorCode* error)
{
    if (error == nullptr || U_FAILURE(*error))
        return nullptr;
    // Restricting the substitution to valid code points lets emit encode it like any other
    // character.
    if ((source == nullptr && sourceLength != 0) || sourceLength < -1 || capacity < 0 ||
        (dest == nullptr && capacity > 0) || substitution < 0 || substitution > 0x10FFFF ||
        (substitution >= 0xD800 && substitution <= 0xDFFF))
    {
        *error = U_ILLEGAL_ARGUMENT_ERROR;
        return nullptr;
    }
    if (substitutions != nullptr)
        *substitutions = 0;

    int32_t length = 0;
    // Once one character does not fit nothing more is written, so the output never ends in part of a
    // character or skips one.
    bool writing = true;
    const auto emit = [&](uint32_t codePoint)
    {
        unsigned char encoded[4];
        int32_t size;
        if (codePoint < 0x80)
        {
            encoded[0] = static_cast<unsigned char>(codePoint);
            size = 1;
        }
        else if (codePoint < 0x800)
        {
            encoded[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
            encoded[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            size = 2;
        }
        else if (codePoint < 0x10000)
        {
            encoded[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
            encoded[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            size = 3;
        }
        else
        {
            encoded[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            encoded[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            size = 4;
        }
        // While writing is true, length is at most capacity, so the subtraction cannot go
        // negative. With capacity 4, characters of 3, 3 and 1 bytes store only the first: the last
        // would fit but must not follow a gap, and length still reaches 7.
        if (writing && size <= capacity - length)
        {
            for (int32_t i = 0; i < size; ++i)
                dest[length + i] = static_cast<char>(encoded[i]);
        }
        else
            writing = false;
        length += size;
    };

    const bool terminated = sourceLength < 0;
    for (int32_t i = 0; terminated ? source[i] != 0 : i < sourceLength; ++i)
    {
        // Units beyond 16 bits are not code units at all; they count as unpaired like a lone surrogate.
        const uint32_t unit = source[i];
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // The unit at i is not zero, so reading i + 1 reaches the terminator at the furthest.
            const bool hasNext = terminated ? source[i + 1] != 0 : i + 1 < sourceLength;
            if (hasNext && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF)
            {
                // The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // after it skips the low half, which would otherwise be counted as unpaired.
                emit(0x10000 + ((unit - 0xD800) << 10) + (source[i + 1] - 0xDC00));
                ++i;
                continue;
            }
        }
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0xFFFF)
        {
            emit(static_cast<uint32_t>(substitution));
            if (substitutions != nullptr)
                ++*substitutions;
            continue;
        }
        emit(unit);
    }

    if (destLength != nullptr)
        *destLength = length;
    // If characters were dropped, length exceeds capacity, so no zero follows the last whole
    // character and the error code is the only sign of it.
    TerminateChars(dest, capacity, length, error);
    return dest;
}
} // namespace ICU
