#pragma once

// The JSON steps the Kontagent files and calls share: a parse that answers false for anything
// jsoncpp refuses (its throw on deep nesting included), and the compact text of a value.

#include <json/value.h>

#include <string>

namespace Plinth
{
namespace KontagentJson
{
bool Parse(const char* begin, const char* end, Json::Value& out);
// Compact text, no line break at the end.
std::string Write(const Json::Value& value);
// The member of an object, or null (for any other value too).
const Json::Value* Find(const Json::Value& object, const char* name);
// The member's text when the value is an object whose member is a string, else null.
const char* GetString(const Json::Value& object, const char* name);
} // namespace KontagentJson
} // namespace Plinth
