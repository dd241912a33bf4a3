#pragma once

// Hexadecimal text as bytes: two digits a byte, either case, nothing else allowed.

#include <vector>

namespace Plinth
{
// 0 to 15 for a hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);
// The bytes of an even run of digits (none for null or empty text); false, with out empty, for an
// odd length or a character that is no digit.
bool HexToBytes(const char* text, std::vector<unsigned char>& out);
} // namespace Plinth
