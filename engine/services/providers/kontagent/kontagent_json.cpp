/*
 * Wraps jsoncpp for text in, text out and member lookup. The lookups return pointers into the
 * caller's value and copy nothing; GetString builds on Find.
 */
#include "engine/services/providers/kontagent/kontagent_json.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <sstream>

namespace Plinth
{
namespace KontagentJson
{
bool Parse(const char* begin, const char* end, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Bounds the parser's recursion: arrays nested 65 deep make it throw, and the catch below
    // turns that into false.
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // jsoncpp throws on nesting past its limit; that is a file it does not read, like any other.
    try
    {
        if (reader->parse(begin, end, &out, nullptr))
            return true;
    }
    catch (const std::exception&)
    {
    }
    // A failed parse can leave part of a document in out, so the caller gets a null value instead.
    out = Json::Value();
    return false;
}

std::string Write(const Json::Value& value)
{
    static std::unique_ptr<Json::StreamWriter> s_writer = []
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream text;
    s_writer->write(value, &text);
    return text.str();
}

const Json::Value* Find(const Json::Value& object, const char* name)
{
    // jsoncpp's find raises an error on a number, string or array, so those must stop here.
    if (!object.isObject())
        return nullptr;
    return object.find(name, name + std::char_traits<char>::length(name));
}

const char* GetString(const Json::Value& object, const char* name)
{
    const Json::Value* member = Find(object, name);
    // The text belongs to the member and lasts only while that member is unchanged.
    return member != nullptr && member->isString() ? member->asCString() : nullptr;
}
} // namespace KontagentJson
} // namespace Plinth
