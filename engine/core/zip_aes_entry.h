#pragma once

// The contents of one WinZip-AES entry of a zip archive, from its raw stored bytes: salt, password
// check, AES in counter mode, the 10-byte HMAC-SHA1 authentication code, then stored or deflated
// data. The authentication code is checked for every entry, with or without a CRC beside it: both
// the AE-1 form (CRC kept) and the AE-2 form (CRC zero) are read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plinth
{
class WorkGroup;

namespace ZipAes
{
enum class Method
{
    Stored,
    Deflated,
};

struct Entry
{
    unsigned keyBits = 256;        // 128, 192 or 256
    Method method = Method::Deflated;
    uint32_t crc = 0;              // 0: no CRC to check (the AE-2 form)
    uint64_t size = 0;             // the uncompressed size the directory gives
};

// Decodes into `out` the first `length` bytes of the entry (at most its size); `raw` is modified
// in place (decrypted). False for a wrong password, a damaged or cut entry, a size that does not
// match, or a CRC that does not match when the whole entry is read.
bool Decode(const Entry& entry, const std::string& password, uint8_t* raw, size_t rawLength, uint8_t* out,
            size_t length);

// The entry's keys: PBKDF2 with HMAC-SHA1 at the format's 1000 rounds. Its 20-byte blocks are
// independent, so with workers in `workers` all but one of them are derived there while this
// thread derives the first; without workers (null or none started) they are derived here. Safe to
// call from inside a worker's job.
bool DeriveKeys(const std::string& password, const uint8_t* salt, size_t saltLength, uint8_t* out, size_t length,
                WorkGroup* workers);
} // namespace ZipAes
} // namespace Plinth
