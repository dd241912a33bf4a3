#pragma once

// What the remote configuration's fuzz targets share: every input starts with the public key its
// envelope was signed with (129 modulus bytes, then 3 exponent bytes), so seeds made by the
// envelope maker reach verification, decryption and the JSON reader; the cipher pair is fixed.

#include "engine/services/remote_configuration.h"

#include <cstddef>
#include <cstdint>

namespace Plinth
{
namespace FuzzHarness
{
constexpr std::size_t c_keyBytes = 129 + 3;

// Installs the key at the front of the input and answers the rest; false when the input is
// shorter than a key.
inline bool TakeKey(const std::uint8_t*& data, std::size_t& size)
{
    if (size < c_keyBytes)
        return false;
    RemoteConfigEnvelope::OverrideRSAKey(data, 129, data + 129, 3);
    RemoteConfigEnvelope::OverrideCipher("Fuzz-Cipher-Key!", "Fuzz-Cipher-IV!!");
    data += c_keyBytes;
    size -= c_keyBytes;
    return true;
}
} // namespace FuzzHarness
} // namespace Plinth
