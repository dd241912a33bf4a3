/*
 * Loads the signed-in player's friends from the kit and writes their photos to disk on request. A
 * list first asks for the friends' ids, then for the players behind them, and keeps a player
 * object for each id. The kit's callbacks change no member themselves: they post the result with a
 * lifetime token taken before the request, so that an answer for a list or player destroyed
 * meanwhile is dropped. Members are updated in the posted function, just before the delegate is
 * called.
 */
#include "engine/services/providers/gamecenter/friends_service_gamecenter.h"

#include "engine/core/security_sha.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/linux/frame_capture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

namespace
{
// Each byte gives two lowercase digits, high half first: 0x9e becomes "9e". The 20-byte digest
// thus makes a name of 40 characters.
std::string Sha1Hex(const std::string& text)
{
    Security::SHA1 sha;
    sha.Begin();
    sha.HashData(text.data(), static_cast<unsigned int>(text.size()));
    unsigned char digest[20] = {};
    sha.End(digest);
    static const char c_hex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest)
    {
        hex += c_hex[byte >> 4];
        hex += c_hex[byte & 15];
    }
    return hex;
}

// Creates each folder along the path, parents first, since mkdir makes one level at a time. The
// search starts at 1 to skip a leading slash: "/a/b" makes "/a", then finds no further slash,
// makes "/a/b" and returns. A folder that exists already is no failure.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}
} // namespace

const char* Player_GameCenter::GetId(const char* idName) const
{
    // The match is exact, case included. The returned text belongs to this player and lives no
    // longer than it does.
    return idName != nullptr && std::strcmp(idName, c_idName) == 0 ? m_player.playerID.c_str() : nullptr;
}

std::string Player_GameCenter::PhotoPath(const std::string& playerId)
{
    const std::string caches = Kits::CachesFolder();
    // An empty result means there is no caches folder; the load then reports a failure instead of
    // writing.
    return caches.empty() ? std::string() : caches + "/gamecenter/photos/" + Sha1Hex(playerId) + ".png";
}

void Player_GameCenter::LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool)
{
    // Without an id nothing is requested, and the completion is not called.
    if (m_player.playerID.empty())
        return;
    m_completion = completion;
    m_downloading = true;
    // Worked out before the request, so the callback needs no member of a player that may be gone
    // by then.
    const std::string path = PhotoPath(m_player.playerID);
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    m_player.LoadPhoto(
        [this, alive, path](const GameKit::Player::Photo* photo, const GameKit::Error* error)
        {
            // Written here, off the main thread; the player hears of it on the main thread.
            std::string failure;
            if (error != nullptr || photo == nullptr)
                failure = error != nullptr ? error->description : "no photo";
            else if (path.empty() || !MakeFolders(path.substr(0, path.rfind('/'))) ||
                     !Linux::WritePngRGBA(path, photo->rgba.data(), photo->width, photo->height, &failure))
                failure = failure.empty() ? "the photo cannot be written" : failure;
            GameCenter::PostWhileAlive(alive,
                                       [this, path, failure]
                                       {
                                           m_downloading = false;
                                           // Called through a copy, because a completion that
                                           // starts another load overwrites m_completion while it
                                           // runs.
                                           const Delegate2<void, IPlayer*, const char*> completion = m_completion;
                                           // The text belongs to this posted function, so a
                                           // receiver that keeps it must copy it.
                                           if (!failure.empty())
                                               return completion(nullptr, failure.c_str());
                                           m_photoPath = path;
                                           m_downloaded = true;
                                           completion(this, nullptr);
                                       });
        });
}

void Friends_GameCenter::UpdateFriends(const UpdateDelegate& delegate)
{
    // The delegate is replaced even when nobody is signed in, but then nothing is loaded and it is
    // not called.
    m_delegate = delegate;
    if (!GameKit::LocalPlayer::IsAuthenticated())
        return;
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    GameKit::LocalPlayer::LoadFriends(
        [this, alive](const std::vector<std::string>* ids, const GameKit::Error* error)
        {
            if (error != nullptr || ids == nullptr)
            {
                // Reduced to a flag because the posted function runs after this callback has
                // returned. Missing ids without an error count as success and leave the list
                // unchanged.
                const bool failed = error != nullptr;
                GameCenter::PostWhileAlive(alive,
                                           [this, failed]
                                           {
                                               const UpdateDelegate delegate = m_delegate;
                                               delegate(failed ? nullptr : this,
                                                        failed ? FriendsError_Failed : FriendsError_None, 0, 0);
                                           });
                return;
            }
            GameKit::Player::LoadPlayersForIdentifiers(
                *ids,
                [this, alive](const std::vector<GameKit::Player>* players, const GameKit::Error* error)
                {
                    // Copied for the same reason, and shared so that copying the posted function
                    // does not copy the players. Null marks a failure.
                    auto held = error == nullptr && players != nullptr
                                    ? std::make_shared<std::vector<GameKit::Player>>(*players)
                                    : nullptr;
                    GameCenter::PostWhileAlive(alive,
                                               [this, held]
                                               {
                                                   const UpdateDelegate delegate = m_delegate;
                                                   if (held == nullptr)
                                                       return delegate(nullptr, FriendsError_Failed, 0, 0);
                                                   // A friend loaded before is not added twice.
                                                   for (const GameKit::Player& player : *held)
                                                       if (GetFriendWithId(Player_GameCenter::c_idName,
                                                                           player.playerID.c_str()) == nullptr)
                                                           m_players.push_back(
                                                               std::make_unique<Player_GameCenter>(player));
                                                   // Known players are neither replaced nor removed,
                                                   // and each sits behind its own pointer, so an
                                                   // IPlayer handed out earlier stays valid when the
                                                   // vector grows.
                                                   delegate(this, FriendsError_None, 0, 0);
                                               });
                });
        });
}

IPlayer* Friends_GameCenter::GetFriendWithId(const char* idName, const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (const std::unique_ptr<Player_GameCenter>& player : m_players)
    {
        // Null for a foreign or null id name, which then matches no player.
        const char* known = player->GetId(idName);
        if (known != nullptr && std::strcmp(known, id) == 0)
            return player.get();
    }
    return nullptr;
}

IFriends* FriendsService_GameCenter::GetFriendList(User* user) const
{
    const char* id = user != nullptr ? user->GetId(GameCenter::c_userIdKey) : nullptr;
    if (id == nullptr)
        return nullptr;
    // A new id gets an empty entry here, filled below through the reference. Later calls with the
    // same id find that list, whatever user they pass.
    std::unique_ptr<Friends_GameCenter>& list = m_lists[id];
    if (list == nullptr)
        list = std::make_unique<Friends_GameCenter>(user, id);
    return list.get();
}
} // namespace Plinth
