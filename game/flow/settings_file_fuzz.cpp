// Drives the tuning-file reader with arbitrary documents over the whole registry, then steps,
// prints and restores every entry with whatever ranges and values the document left.

#include "engine/core/binary_xml.h"
#include "game/core/configuration.h"
#include "game/flow/game.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game* s_game = []() {
        static float s_rateOfFire = 0.0f;
        Game* game = new Game();
        game->AddConfigurationVariables(&s_rateOfFire);
        return game;
    }();
    // A copy of exactly the input's length, so a read past it is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    if (!LoadFileFromMemory(document, text.data(), text.size()))
        return 0;
    s_game->ParseSettingsData(&document);
    const ConfigurationManager& manager = *s_game->GetConfigurationManager();
    for (int set = 0; set < 2; ++set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (int i = 0; i < manager.GetCount(set == 1, group); ++i)
            {
                auto* entry = static_cast<FloatConfiguration*>(manager.Get(set == 1, group, i));
                entry->Step(1);
                entry->Step(-1);
                entry->ToString();
                entry->RestoreDefault();
            }
        }
    }
    return 0;
}
