/*
 * Converts between bytes and base64 text in buffers the caller supplies, without allocating. The
 * decoder gathers values in groups of four and lets GroupYield say how many bytes each gives,
 * while the encoder takes three bytes at a time and pads the rest. The two use different
 * alphabets, so the decoder does not read back every text the encoder writes.
 */
#include "online/client/crypto/base64.h"

namespace Aerie
{
namespace
{

// Just above the 6-bit values 0 to 63, so it cannot be taken for one, and masking with 63 turns it
// into zero bits.
constexpr int c_pad = 64;
constexpr int c_skip = -1;

int DecodeValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return c_pad;
    return c_skip;
}

// The yield of one group of four values: 3 less one for each trailing pad; 0 for a pad before a
// valid character or for fewer than two valid characters.
int GroupYield(const int values[4])
{
    // "YWI=" has three valid values and yields 2. "YW=J" stops counting at two, then finds J after
    // the pad and yields 0.
    int valid = 0;
    while (valid < 4 && values[valid] != c_pad)
        ++valid;
    for (int i = valid; i < 4; ++i)
    {
        if (values[i] != c_pad)
            return 0;
    }
    if (valid < 2)
        return 0;
    return valid - 1;
}

} // namespace

int32_t Base64Decode(const char* text, uint8_t* output, uint32_t capacity)
{
    if (text == nullptr)
        return 0;
    uint32_t written = 0;
    int values[4];
    int filled = 0;
    // The text is read as though "====" followed it, which guarantees a short last group, without
    // copying it.
    const char* c_tail = "====";
    const char* cursor = text;
    bool inTail = false;
    for (;;)
    {
        if (*cursor == '\0')
        {
            if (inTail)
                return static_cast<int32_t>(written);
            // The pads complete whatever group is open: "YWI" is read as "YWI=" and gives two
            // bytes, while with no group open four pads give none and end the decoding.
            cursor = c_tail;
            inTail = true;
            continue;
        }
        const int value = DecodeValue(*cursor++);
        if (value == c_skip)
            continue;
        values[filled++] = value;
        if (filled < 4)
            continue;
        filled = 0;
        const int yield = GroupYield(values);
        // Tested before the group is written, so nothing passes the capacity; groups decoded
        // earlier are already in the output when -1 is returned.
        if (written + static_cast<uint32_t>(yield) > capacity)
            return -1;
        if (yield > 0)
        {
            // Four 6-bit values make 24 bits, taken from the top byte down: "YWJj" is 24, 22, 9,
            // 35, which gives 0x616263, or "abc".
            const uint32_t bits = (static_cast<uint32_t>(values[0] & 63) << 18) |
                                  (static_cast<uint32_t>(values[1] & 63) << 12) |
                                  (static_cast<uint32_t>(values[2] & 63) << 6) | static_cast<uint32_t>(values[3] & 63);
            for (int i = 0; i < yield; ++i)
                output[written++] = static_cast<uint8_t>(bits >> (16 - 8 * i));
        }
        if (yield < 3)
            return static_cast<int32_t>(written);
    }
}

bool Base64UrlEncode(const void* bytes, uint32_t length, char* output, uint32_t capacity)
{
    static constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Computed in 64 bits so that a large length cannot wrap. Four bytes need 4 * 2 + 1 = 9
    // characters, the last for the NUL.
    const uint64_t needed = 4 * ((static_cast<uint64_t>(length) + 2) / 3) + 1;
    if (output == nullptr || capacity < needed)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    char* out = output;
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        const uint32_t bits = (static_cast<uint32_t>(in[i]) << 16) | (static_cast<uint32_t>(in[i + 1]) << 8) | in[i + 2];
        *out++ = c_alphabet[(bits >> 18) & 63];
        *out++ = c_alphabet[(bits >> 12) & 63];
        *out++ = c_alphabet[(bits >> 6) & 63];
        *out++ = c_alphabet[bits & 63];
    }
    const uint32_t rest = length - i;
    if (rest != 0)
    {
        // One byte left fills two characters, two bytes fill three, with zero bits at the end: "a"
        // is 0x61, which splits into 24 and 16 and becomes "YQ..".
        uint32_t bits = static_cast<uint32_t>(in[i]) << 16;
        if (rest == 2)
            bits |= static_cast<uint32_t>(in[i + 1]) << 8;
        *out++ = c_alphabet[(bits >> 18) & 63];
        *out++ = c_alphabet[(bits >> 12) & 63];
        *out++ = rest == 2 ? c_alphabet[(bits >> 6) & 63] : '.';
        *out++ = '.';
    }
    *out = '\0';
    return true;
}

} // namespace Aerie
