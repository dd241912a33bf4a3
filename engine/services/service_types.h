#pragma once

// The types the service interfaces pass around. The subsystems that fill them in (the online
// adapters, the store, the ad model) give them their content; here they are what the signatures
// need.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/value_handles.h"
#include "engine/platform/app_events.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

namespace Plinth
{
class User;
class UserHandle;
class IPackageFile;
class Texture2DRenderTarget;
class AvailableLanguageListing;
class IDashboardLaunchContext;

class IAchievement;
class IAction;
class IApplication;
class IChallenge;
class IUserChallenges;
class ICloudObject;
class ICurrency;
class IFriends;
class ILeaderboard;
class ILeague;
class ILeagueFeed;
class ILeaguesList;
class IMessage;
class IMessageResponse;
class INews;
class IObjectSet;
class IPackage;
class IPaymentMethod;
class IPlayer;
class IPlayerPool;
class ISocialNotification;
class IStoreItem;
class IStorePurchase;
class IStoreItemGroup;

// Where a change of a user's data came from.
enum ChangeSource : int
{
    ChangeSource_Local = 0,
    ChangeSource_Remote = 1,
};

enum LeaderboardErrorType : int
{
    LeaderboardError_None = 0,
    LeaderboardError_Guest = 1,
    LeaderboardError_NoConnection = 2,
    LeaderboardError_NotAllowed = 3,
    LeaderboardError_Failed = 4,
    LeaderboardError_AlreadyLoading = 6,
    LeaderboardError_NothingFound = 7,
    LeaderboardError_InvalidTokens = 9,
};

enum TransactionReason : int
{
    TransactionReason_None = 0,
};

enum AuthenticationState : int
{
    AuthenticationState_NotLinked = 0,
    AuthenticationState_Linked = 1,
    AuthenticationState_Invalid = 2,
    AuthenticationState_NoAnswer = 3,
};

enum AuthenticationResult : int
{
    AuthenticationResult_Success = 0,
    AuthenticationResult_Cancelled = 1,
    AuthenticationResult_Failed = 2,
};

enum AuthenticationConfirmState : int
{
    AuthenticationConfirm_None = 0,
};

enum ReAuthenticationResult : int
{
    ReAuthenticationResult_Success = 0,
    ReAuthenticationResult_Failed = 1,
};

enum RevokeAuthenticationResult : int
{
    RevokeAuthenticationResult_Success = 0,
    RevokeAuthenticationResult_Failed = 1,
};

// What a social post or request came to; the numbers are what the social services hand back.
enum SocialPostStatus : int
{
    SocialPostStatus_Failed = 0,
    SocialPostStatus_Cancelled = 1,
    SocialPostStatus_Posted = 2,
    SocialPostStatus_NotPosted = 4,
};

struct SocialPostExtraOptions
{
    int m_flags = 0;
};

struct DeepLinkOptions
{
    std::string m_url;
    std::map<std::string, std::string> m_parameters;
};

class ILeagueEntry
{
public:
    enum TrophyType : int
    {
        Trophy_Gold = 0,
        Trophy_Silver = 1,
        Trophy_Bronze = 2,
    };
    virtual ~ILeagueEntry() {}
};
} // namespace Plinth
