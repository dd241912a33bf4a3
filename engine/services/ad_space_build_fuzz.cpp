// Feeds one input to every ad space build: as JSON, both as a jsoncpp value and as a value tree,
// and as an XML element, into a banner, a full-screen ad, a native ad and a video; then, split at
// its first newline into a name and a value, to SetProperty, and the value alone to the banner's
// own property names. Numbers of any size and texts of any shape must leave every kind built or
// refused, never crashed.

#include "engine/services/ad_space.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/native_ad.h"

#include <json/json.h>
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace
{
template <typename Build>
void EachKind(Build&& build)
{
    Plinth::BannerAd banner("banner", "1");
    Plinth::FullscreenAd fullscreen("fullscreen", "2");
    Plinth::NativeAd native("native", "3");
    Plinth::VideoAd video("video", "4");
    Plinth::AdSpace* spaces[] = {&banner, &fullscreen, &native, &video};
    for (Plinth::AdSpace* space : spaces)
    {
        build(*space);
        space->SetRewardState(Plinth::AD_REWARD_EARNED);
        space->SetRewardGiven();
        space->IsPrepared();
        space->GetFileName();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    const std::string input(reinterpret_cast<const char*>(data), size);

    Json::Value json;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    // jsoncpp throws past its nesting limit; that is the reader's business, not the builds'.
    try
    {
        parsed = reader->parse(input.data(), input.data() + input.size(), &json, &errors);
    }
    catch (const std::exception&)
    {
        parsed = false;
    }
    if (parsed)
    {
        EachKind([&](AdSpace& space) { space.Build(json); });
        const SmartConstValue tree(new Testing::JsonTreeNode(json));
        EachKind([&](AdSpace& space) { space.Build(tree); });
    }

    TiXmlDocument document;
    document.Parse(input.c_str());
    if (const TiXmlElement* element = document.RootElement())
        EachKind([&](AdSpace& space) { space.Build(*element); });

    const size_t newline = input.find('\n');
    const std::string name = input.substr(0, newline);
    const std::string value = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    EachKind(
        [&](AdSpace& space)
        {
            space.SetProperty(AsciiString(name.c_str()), AsciiString(value.c_str()));
            for (const char* own : {"size", "position", "centered", "spaceId"})
                space.SetProperty(AsciiString(own), AsciiString(input.c_str()));
        });
    return 0;
}
