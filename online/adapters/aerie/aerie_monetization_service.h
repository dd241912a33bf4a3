#pragma once

// Whether the player pays and sees adverts, as the online service's profile of the user's account
// says: "iapStatus" 0 nonpay, 1 pay, 2 cheat (anything else nonpay), "adStatus" 1 ads off.

#include "engine/services/service_interfaces.h"

namespace Plinth
{
class Provider_Aerie;

class AerieMonetizationStatusService : public IMonetizationStatusService
{
public:
    enum IapStatus : int
    {
        IapStatus_NonPaying = 0,
        IapStatus_Paying = 1,
        IapStatus_Cheat = 2,
    };
    enum AdStatus : int
    {
        AdStatus_AdsOn = 0,
        AdStatus_AdsOff = 1,
    };

    explicit AerieMonetizationStatusService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override;
    // Without a user, or while the client has none for it: non-paying, adverts on.
    int GetIapStatus(User* user) const override;
    int GetAdStatus(User* user) const override;
    bool IsAdvertisingEnabled(User* user) const override { return GetAdStatus(user) == AdStatus_AdsOn; }
    bool IsIapCheat(User* user) const override { return HasIapStatus(user, IapStatus_Cheat); }
    bool IsIapPaying(User* user) const override { return HasIapStatus(user, IapStatus_Paying); }
    bool IsIapNonPaying(User* user) const override { return HasIapStatus(user, IapStatus_NonPaying); }

private:
    // False without a user: a missing account is none of the three.
    bool HasIapStatus(User* user, int status) const;

    Provider_Aerie* m_provider;
};
} // namespace Plinth
