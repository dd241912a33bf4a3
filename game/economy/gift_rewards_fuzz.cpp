// The gift's table ("giftRewards" of the online settings) from arbitrary text: whatever it holds,
// the weights add up without wrapping, every roll below the total draws an entry whose share
// holds the roll, a roll past it draws none, and no amount is negative or too large for the
// balances (energy × 1000 included).

#include "game/economy/rewarded_ad_gift_manager.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace
{
// Deeper documents only test the JSON library's own recursion.
constexpr size_t c_maxInput = 16 * 1024;

void CheckAmounts(const GiftReward& reward)
{
    if (reward.coins < 0 || reward.gems < 0 || reward.energy < 0 || reward.energy > GiftReward::c_maxEnergy)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value document;
    std::string errors;
    const char* text = reinterpret_cast<const char*>(data);
    // The JSON library refuses documents nested past its limit by throwing; the settings never get
    // such a table.
    try
    {
        if (!reader->parse(text, text + size, &document, &errors))
            return 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
    // The settings object's member, or the text itself taken as the table.
    const Json::Value& rewards = document.isObject() && document.isMember("giftRewards") ? document["giftRewards"] : document;
    const uint64_t total = GiftReward::TotalWeight(rewards);
    uint64_t sum = 0;
    if (rewards.isArray())
    {
        for (Json::ArrayIndex i = 0; i < rewards.size(); ++i)
        {
            const int64_t weight = GiftReward::WeightOf(rewards[i]);
            if (weight < 0 || weight > INT32_MAX)
                __builtin_trap();
            sum += static_cast<uint64_t>(weight);
            CheckAmounts(GiftReward::Of(rewards[i]));
        }
    }
    if (sum != total)
        __builtin_trap();
    if (GiftReward::Choose(rewards, total) != -1)
        __builtin_trap();
    if (total == 0)
        return 0;
    for (const uint64_t roll : {uint64_t{0}, total / 2, total - 1})
    {
        const int chosen = GiftReward::Choose(rewards, roll);
        if (chosen < 0 || static_cast<Json::ArrayIndex>(chosen) >= rewards.size() ||
            GiftReward::WeightOf(rewards[static_cast<Json::ArrayIndex>(chosen)]) == 0)
            __builtin_trap();
        CheckAmounts(GiftReward::Draw(rewards, roll));
    }
    return 0;
}
