#include "online/adapters/aerie/aerie_monetization_service.h"

#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/user/user.h"

#include <cstring>

namespace Plinth
{
const AsciiString& AerieMonetizationStatusService::GetProviderName() const
{
    return AerieProviderName();
}

int AerieMonetizationStatusService::GetIapStatus(User* user) const
{
    const Aerie::StrongPtr<Aerie::User> account = m_provider->AerieUserOf(user);
    const char* status = account.Get() != nullptr ? account->GetIapStatus() : nullptr;
    if (status != nullptr && std::strcmp(status, "pay") == 0)
        return IapStatus_Paying;
    if (status != nullptr && std::strcmp(status, "cheat") == 0)
        return IapStatus_Cheat;
    return IapStatus_NonPaying;
}

int AerieMonetizationStatusService::GetAdStatus(User* user) const
{
    const Aerie::StrongPtr<Aerie::User> account = m_provider->AerieUserOf(user);
    const char* status = account.Get() != nullptr ? account->GetAdStatus() : nullptr;
    return status != nullptr && std::strcmp(status, "ads_off") == 0 ? AdStatus_AdsOff : AdStatus_AdsOn;
}

bool AerieMonetizationStatusService::HasIapStatus(User* user, int status) const
{
    return user != nullptr && m_provider->AerieUserOf(user).Get() != nullptr && GetIapStatus(user) == status;
}
} // namespace Plinth
