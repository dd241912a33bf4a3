// Feeds any bytes, read as JSON, to the reader of the remote switch that keeps the consent page
// inside the game.

#include "engine/services/providers/google/google_sign_in_url_opener.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Json::CharReaderBuilder builder;
    // As deep as the configuration reader goes; the switch reader itself never recurses.
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try
    {
        if (!reader->parse(text, text + size, &value, &errors))
            return 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
    Plinth::GoogleSignInSwitch read;
    Plinth::ReadGoogleSignInSwitch(&value, "https://accounts.example/o/oauth2/auth", read);
    // Every list holds at least its default, and only the boolean true switches it on.
    if (read.rejectUrls.empty() || read.hijackUrls.empty() || read.finishUrls.empty())
        __builtin_trap();
    if (read.on && !(value.isObject() && value["on"].isBool() && value["on"].asBool()))
        __builtin_trap();
    return 0;
}
