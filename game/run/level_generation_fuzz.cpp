// Feeds arbitrary online-settings documents through level generation: as the level lays its
// chunks it reads the settings' power-up distances, the event's ban list and the coin patterns'
// weights, and no shape of document may make one of those reads throw or misbehave.

#include "game/run/level_test_support.h"

#include <json/reader.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace
{
// The reader itself throws on some damaged documents (nesting past its limit); those are not
// settings the level could ever be given.
bool Parse(const std::string& text, Json::Value& value)
{
    try
    {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value settings;
    if (!Parse(text, settings))
        return 0;
    // Whatever the document is, object or not: the economy hands the level what it holds.
    EconomyTest::OnlineSettings() = settings;
    {
        GameCoreTest::LevelRig rig;
        // Two patterns for the settings' weights to name.
        CoinPatternTable& table = rig.level->GetCoinPatterns().GetTable();
        CoinPattern line;
        line.name = "line";
        line.height = 20;
        line.rows = {"*****"};
        table[line.name] = line;
        CoinPattern arch;
        arch.name = "arch";
        arch.height = 40;
        arch.rows = {" *** ", "*   *"};
        table[arch.name] = arch;
        // The crates choose among the power-ups the document's ban list leaves, so the entries
        // read are those of the power-ups the document lets appear.
        rig.level->Load(rig.game, 0);
        for (int frame = 0; frame < 2000 && rig.level->GetDistance() < 1500.0f; ++frame)
            rig.Frame();
    }
    EconomyTest::ResetSettings();
    EconomyTest::Records().clear();
    return 0;
}
