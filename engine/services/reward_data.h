#pragma once

// What a rewarded video pays: filled by the rewarded-video service when it is asked whether a video
// is available, and handed whole (copied) to the reward callbacks. The layout is the interface's:
// callers copy it between services and keep it on a video ad space.

#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <map>
#include <string>

namespace Plinth
{
struct RewardData
{
    uint64_t m_reserved0 = 0;
    uint64_t m_reserved1 = 0;
    std::string m_rewardName;
    // The amount in decimal; empty when the amount is 0 or less. The only text the aggregate reads.
    std::string m_rewardAmount;
    // Left alone by the rewarded-video service.
    std::string m_rewardText;
    int32_t m_value = 0;
    SmartPtr<Texture2D> m_texture;
    std::map<std::string, std::string> m_parameters;
    std::map<std::string, std::string> m_extras;
};
} // namespace Plinth
