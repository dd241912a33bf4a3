#pragma once

// The runner used when items are added to a user's inventory: what the script gives out goes
// straight into the user's inventory, bank and achievement progress.

#include "online/client/scripts/script_runner.h"

namespace Aerie
{

class ItemScriptRunner : public ScriptRunner
{
public:
    using ScriptRunner::ScriptRunner;

protected:
    bool UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time, uint32_t seed) override;
    bool ModifyInventory(const char* id, int32_t count, bool clipped) override;
    bool ModifyCurrency(const char* id, double amount, bool clipped) override;
    bool ModifyAchievement(const char* id, int32_t amount) override;
};

} // namespace Aerie
