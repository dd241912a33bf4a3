#pragma once

// Local files of profile pictures: a user's picture on a linked service at a size, whose address
// the "user" service hands out, and other players' pictures from their records. "ProfilePics.json"
// remembers which were downloaded and until when they count as fresh; the service is asked for
// one picture's address at most once every 300 seconds.

#include <cstdint>
#include <map>
#include <string>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"

namespace Aerie
{

class Client;
class Player;
class User;

// (status, path or null, request id): 0 downloaded now, 1 served from the cache, 2 no picture.
using PictureCallback = Callback<void(int32_t status, const char* path, uint32_t requestId)>;

class ProfilePictureCache : public RefCounted
{
public:
    explicit ProfilePictureCache(Client* owner);
    ~ProfilePictureCache() override;
    ProfilePictureCache(const ProfilePictureCache&) = delete;
    ProfilePictureCache& operator=(const ProfilePictureCache&) = delete;

    void GetUserPicture(User* user, const char* provider, int32_t width, int32_t height, bool force,
                        uint32_t* requestId, const PictureCallback& callback);
    void GetPlayerPicture(Player* player, const char* provider, bool unused, bool force, uint32_t* requestId,
                          const PictureCallback& callback);
    std::string GetPlayerPicturePath(Player* player) const;
    bool IsPlayerPictureFresh(Player* player);

    // The user picture's name, or empty when there is none (a part that is not a plain file name
    // makes none either).
    static std::string UserPictureName(const char* provider, const char* id, int32_t width, int32_t height);
    static std::string PlayerPictureName(Player* player);
    bool IsCached(const std::string& name, bool& stale);
    void StartPictureDownload(uint32_t seconds, const char* address, const std::string& name, uint32_t requestId,
                              const PictureCallback& callback);
    void MarkDownloaded(const std::string& name);
    JsonFile* GetFile() const { return m_file.Get(); }

private:
    bool Now(uint32_t& now) const;

    Client* m_owner;
    StrongPtr<EncryptedJsonFile> m_file;
    std::map<std::string, uint32_t> m_throttle;
};

} // namespace Aerie
