#pragma once

// What the store's manager and its screens both do the same way: one log prefix, the catalogue's
// lower-case description keys, and the purchase sound.
#include "engine/platform/platform_log.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/economy/store_manager.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace StoreSupport
{
inline void Log(const std::string& line)
{
    Plinth::PlatformLog(("Store: " + line).c_str());
}

inline std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

inline void PlayBuySound()
{
    GameContext* game = GameContext::GetInstance();
    if (game != nullptr && game->GetGameSound() != nullptr)
        game->GetGameSound()->PlayEffect(StoreManager::c_buySound, -1);
}
} // namespace StoreSupport
