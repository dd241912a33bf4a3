#pragma once

#include <string>

namespace Plinth
{
namespace Url
{
// Percent-encodes text for a query component. Letters, digits, "-", "." and "_" are kept; a blank
// becomes "+" when spaceAsPlus is set; every other byte, the query's own separators "&" and "="
// included, becomes "%" and two upper-case hex digits, so an encoded value can never add or
// split parameters. encodeSeparators is kept for callers' sake: separators are always encoded.
// Answers out's characters.
const char* Encode(const char* text, std::string& out, bool encodeSeparators, bool spaceAsPlus);

// Undoes Encode: "+" is a blank, "%" and two hex digits is that byte (a non-hex digit counts as
// 0), an incomplete escape at the end is dropped. Answers out's characters.
const char* Decode(const char* text, std::string& out);
} // namespace Url
} // namespace Plinth
