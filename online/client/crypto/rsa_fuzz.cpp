// Builds a key and runs the public operation over fuzzed modulus, exponent and input (each bounded so
// a run stays short): no crash, no write past the output, and the result below the modulus.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "online/client/crypto/rsa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t modulusLength = data[0] % 130;
    const size_t exponentLength = data[1] % 5;
    const uint32_t capacity = data[2];
    data += 3;
    size -= 3;
    if (size < modulusLength + exponentLength)
        return 0;
    const uint8_t* modulus = data;
    const uint8_t* exponent = data + modulusLength;
    const uint8_t* input = exponent + exponentLength;
    const size_t inputLength = (size - modulusLength - exponentLength) % 200;

    const Aerie::RsaPublicKey key(modulus, static_cast<uint32_t>(modulusLength), exponent,
                                  static_cast<uint32_t>(exponentLength));
    std::vector<uint8_t> out(capacity);
    const uint32_t count = key.Crypt(input, static_cast<uint32_t>(inputLength), out.data(), capacity);
    if (count > capacity)
        std::abort();
    if (count != 0)
    {
        // The result is below the modulus: compare as big-endian numbers without leading zeros.
        size_t skip = 0;
        while (skip < modulusLength && modulus[skip] == 0)
            ++skip;
        const size_t significant = modulusLength - skip;
        if (count > significant || (count == significant && std::memcmp(out.data(), modulus + skip, count) >= 0))
            std::abort();
        if (out[0] == 0)
            std::abort();
    }
    return 0;
}
