#pragma once

// 32-bit case-insensitive name hashes that key file mounts, archive entries, save-file blocks, chunk
// tags, events and input names. The values are persisted in data files, so the computation must never
// change: lookup2 with initial value 2053, 'A'-'Z' folded to lower case, each byte read as a signed
// 8-bit value.

// 0 for a null text or one whose first byte is zero, whatever the length says.
unsigned int StringHash(const char* text, int length);

// Hash of the whole C string with '\' read as '/', so paths differing only in letter case or slash
// direction hash alike. Always hashes (the empty path is not 0); `path` must not be null.
unsigned int FileStringHash(const char* path);
