#pragma once

namespace Plinth
{

// Base64 with the standard alphabet and '=' padding, without line breaks. Used for binary blobs inside
// XML, signatures and payloads of the remote configuration, deep-link data and analytics requests.
class Base64
{
public:
    // The encoded characters plus the terminating zero byte.
    static unsigned long GetRequiredEncodeBufferSize(unsigned long length)
    {
        return (length + 2) / 3 * 4 + 1;
    }

    // Writes the padded encoding and a terminating zero. False, with nothing written, when `outSize` is
    // below GetRequiredEncodeBufferSize(length).
    static bool Encode(const unsigned char* data, unsigned long length, char* out, unsigned long outSize);

    // Decodes until the first short (padded) group; characters outside the alphabet are skipped, and a
    // final group without its padding still counts. Returns the bytes written, or -1 when `out` has no
    // room for the next group (the bytes of earlier groups are already written).
    static long Decode(const char* text, unsigned char* out, unsigned long outSize);
};

} // namespace Plinth
