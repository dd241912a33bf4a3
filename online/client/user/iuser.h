#pragma once

// What the rest of the client and the game see of an account. The order of the operations is part
// of the contract with code built against earlier versions of the library: new operations go at the
// end, never in between.

#include <cstdint>

#include "online/client/json/json_value.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

class IUserListener;
class User;

class IUser : public IServiceCallUser
{
public:
    // A listener already present is left alone; each one holds a reference while it listens.
    virtual void AddListener(IUserListener* listener) = 0;
    virtual void RemoveListener(IUserListener* listener) = 0;
    // One pointer the host keeps with the user; the library never reads it.
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;

    virtual const char* GetId() const = 0;
    // Empty when unknown, never null.
    virtual const char* GetPrivateKeyEncrypted() const = 0;
    virtual const char* GetPrivateKey() const = 0;
    virtual const char* GetPublicAerieId() = 0;
    // The profile's id, else the one kept since login, else null.
    virtual const char* GetAerieId() = 0;
    virtual const char* GetDisplayName() = 0;
    // The name of a linked account when it gives one, else the profile's own.
    virtual const char* GetFirstName(const char* provider) = 0;
    virtual const char* GetLastName(const char* provider) = 0;
    virtual const char* GetPreferredProvider() = 0;

    // The partner rewards network: empty text and false when the profile says nothing of it.
    virtual const char* GetBeintooId() = 0;
    virtual const char* GetBeintooToken() = 0;
    virtual bool IsBeintooSupported() = 0;
    virtual bool IsBeintooIsm() = 0;
    virtual bool GetBeintooGeoPush() = 0;
    virtual const char* GetBeintooRole() = 0;
    // False, leaving out alone, when the profile holds no balance.
    virtual bool GetBeintooBeDollars(int32_t& out) = 0;
    virtual bool HasBeintooIsmView() = 0;
    // Never null: the shared null value when there is nothing.
    virtual IValue* GetBeintooIsm() = 0;
    virtual void CheckForBeintooISM(double latitude, double longitude, double altitude, double accuracy) = 0;
    virtual void ClearBeintooIsm() = 0;
    virtual void UpdateBeintooUserDetails() = 0;

    virtual bool IsMember() = 0;
    virtual void SetMetaData(const char* key, const char* value) = 0;
    virtual const char* GetMetaData(const char* key) = 0;
    virtual bool HasMetaData(const char* key) = 0;
    virtual const char* GetCountryId() = 0;
    virtual const char* GetEmail() = 0;
    virtual const char* GetUsername() = 0;
    // "US" when the profile names no country.
    virtual const char* GetCountryCode() = 0;

    virtual const char* GetAuthToken() const = 0;
    virtual bool ConstantTrue() const = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void InvalidateAuthentication() = 0;
    // False, changing nothing, when another user on the device already has the account.
    virtual bool SetAuthToken(const char* token, const char* aerieId, bool isMember) = 0;
    virtual void Synchronize(bool force) = 0;
    virtual void ScheduleSync(uint32_t delaySeconds) = 0;

    // Account calls: each reply is told to the listeners.
    virtual void ProcessNotifications(const char* provider, const char* accessToken, const char* const* ids,
                                      uint32_t count) = 0;
    virtual void ChangeEmail(const char* email) = 0;
    virtual void ChangePassword(const char* first, const char* second) = 0;
    virtual void ChangeDisplayName(const char* name) = 0;
    virtual void ChangeEmailSubscriptions(bool first, bool second) = 0;
    virtual void Register(const char* first, const char* second, const char* third, bool firstFlag,
                          bool secondFlag) = 0;
    virtual void LinkFacebook(const char* accessToken, const char* expiry) = 0;
    virtual void LinkKakao(const char* first, const char* second) = 0;
    virtual void LinkOAuth(const char* service, const char* token, const char* refreshToken,
                           const char* expiry) = 0;
    virtual void LinkOAuthCode(const char* service, const char* code) = 0;
    virtual void RenewToken(const char* service, const char* token, const char* refreshToken,
                            const char* expiry) = 0;
    virtual void RenewTokenWithAuthCode(const char* service, const char* code) = 0;
    virtual void OptOutOfService(const char* service) = 0;

    // The services the player opted out of, as the last synchronisation listed them.
    virtual bool IsServiceOptedOut(const char* service) = 0;
    virtual uint32_t GetServiceOptedOutCount() = 0;
    virtual const char* GetServiceOptedOut(uint32_t index) = 0;

    virtual uint32_t GetExpiredTokenCount() = 0;
    virtual const char* GetExpiredToken(uint32_t index) = 0;
    virtual bool IsTokenExpired(const char* service) = 0;

    virtual void BeginTransaction() = 0;
    virtual void EndTransaction() = 0;
    virtual void SetTransactionReason(const char* reason) = 0;

    virtual bool IsLinked(const char* provider) = 0;
    virtual uint32_t GetLinkedAccountCount() = 0;
    virtual const char* GetLinkedAccount(uint32_t index) = 0;
    virtual const char* GetLinkedAccountId(const char* provider) = 0;
    virtual void GetProfileImage(const char* provider, int32_t width, int32_t height, bool force,
                                 uint32_t* requestId) = 0;
    virtual bool IsEmailSubscribed(const char* kind) = 0;

    virtual void ShouldMergeUser(const char* sourceAerieId, const char* sourceAuthToken,
                                 const char* deviceIdText) = 0;
    virtual void MergeUser(User* source, const char* deviceIdText) = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    bool IsLocked() override = 0;

    virtual void SetProgressParam(const char* text) = 0;
    // "ads_on" or "ads_off".
    virtual const char* GetAdStatus() = 0;
    // "nonpay", "pay" or "cheat".
    virtual const char* GetIapStatus() = 0;
    // kind 0 gold, 1 silver, 2 bronze; false, leaving out alone, for another kind or no trophies.
    virtual bool GetTrophyCount(int32_t kind, uint32_t& out) = 0;
    virtual void ClearUserData() = 0;
    virtual void ScheduleSync(uint32_t delaySeconds, bool force) = 0;
};

} // namespace Aerie
