#pragma once

// What the state objects, the item scripts and the purchases reach of the client's other systems:
// the client's own catalogue, inventories, banks and achievements, looked up each time, so a
// system the client lacks answers null.

#include <cstdint>

#include "online/client/state/user_state.h"

namespace Aerie
{

class Client;

class ClientStateServices : public IStateServices
{
public:
    // Plain: the client owns its services.
    explicit ClientStateServices(Client* client) : m_client(client) {}

    CatalogueSystem* GetCatalogue() override;
    UserInventory* GetUserInventory(User* user) override;
    UserBank* GetUserBank(User* user) override;
    UserAchievements* GetUserAchievements(User* user) override;
    bool GetAchievementMaximum(const char* achievementId, int32_t& maximum) override;

protected:
    Client* GetClient() const { return m_client; }

private:
    Client* m_client;
};

} // namespace Aerie
