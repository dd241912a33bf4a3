#pragma once

// A reward of a challenge instance, or a sponsor's offer attached to one, and the images it shows.
// A sponsor stays hidden until its icon and then its small image are on the device; the record
// reports to its instance when it can be confirmed to the service, and when its images cannot be
// used and the offer must be cancelled. Host thread only.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

class Client;
class Reward;

enum REWARDTYPE : int32_t
{
    REWARDTYPE_REWARD = 0,
    REWARDTYPE_SPONSOR = 1,
};

enum REWARDIMAGE : int32_t
{
    REWARDIMAGE_ICON = 0,
    REWARDIMAGE_SMALL = 1,
    REWARDIMAGE_BIG = 2,
};

// What a record reports to its instance.
enum REWARDREPORT : int32_t
{
    REWARDREPORT_EXPIRED = 1,
    REWARDREPORT_CANCEL = 2,
    REWARDREPORT_CONFIRM = 3,
};

class IReward : public RefCounted
{
public:
    virtual const char* GetProvider() const = 0;
    virtual const char* GetId() const = 0;
    virtual const char* GetProviderMemberId() const = 0;
    virtual uint32_t GetCreationTime() const = 0;
    virtual uint32_t GetExpirationTime() const = 0;
    virtual int32_t GetType() const = 0;
    virtual uint32_t GetRewardCount() const = 0;
    // The name of the amount at that position (null past the end), its amount through count.
    virtual const char* GetRewardAt(uint32_t index, int32_t* count) const = 0;
    virtual bool GetRewardAmount(const char* name, int32_t* count) const = 0;
    virtual IValue* GetMetaData() const = 0;
    // The downloaded file of that size, or null.
    virtual const char* GetImageFilePath(int32_t size) const = 0;
};

// One image download of a record. The download manager's completion holds it, so it outlives a
// timeout; an outcome that comes after the request was settled is ignored.
class RewardImageRequest : public RefCounted
{
public:
    RewardImageRequest(Reward* reward, int32_t size, const std::string& keyPath, uint32_t deadline);

    void OnDownloaded(bool success, const char* path);
    // Settles the request as failed once the server time has reached its deadline.
    void CheckTimeout(uint32_t now);

    int32_t GetSize() const { return m_size; }
    const std::string& GetKeyPath() const { return m_keyPath; }
    uint32_t GetDeadline() const { return m_deadline; }
    bool IsSettled() const { return m_settled; }

private:
    WeakPtr<Reward> m_reward;
    int32_t m_size = 0;
    std::string m_keyPath;
    uint32_t m_deadline = 0;
    bool m_settled = false;
};

class Reward final : public IReward
{
public:
    using ImageDelegate = Callback<void(Reward* reward, int32_t size, const char* path)>;
    using StateDelegate = Callback<void(Reward* reward, int32_t report)>;

    Reward(Client* client, int32_t type);
    ~Reward() override;

    const char* GetProvider() const override { return m_provider.c_str(); }
    const char* GetId() const override { return m_id.c_str(); }
    const char* GetProviderMemberId() const override { return m_providerMemberId.c_str(); }
    uint32_t GetCreationTime() const override { return m_creationTime; }
    uint32_t GetExpirationTime() const override { return m_expiryTime; }
    int32_t GetType() const override { return m_type; }
    uint32_t GetRewardCount() const override { return static_cast<uint32_t>(m_amountList.size()); }
    const char* GetRewardAt(uint32_t index, int32_t* count) const override;
    bool GetRewardAmount(const char* name, int32_t* count) const override;
    IValue* GetMetaData() const override { return m_metaData.Get(); }
    const char* GetImageFilePath(int32_t size) const override;

    // One element of an instance's "sponsors" or "rewards"; only an object is read.
    void ReadState(IValue& element);
    void DownloadImage(int32_t size);
    void OnImageDownloaded(RewardImageRequest* request, bool success, const char* path);
    // Tells the state delegate; the instance also reports expiry through it.
    void Report(int32_t report);

    void SetImageDelegate(const ImageDelegate& delegate) { m_imageDelegate = delegate; }
    void SetStateDelegate(const StateDelegate& delegate) { m_stateDelegate = delegate; }
    void Disconnect();

    bool IsSponsor() const { return m_type == REWARDTYPE_SPONSOR; }
    bool IsConfirmed() const { return m_confirmed; }
    bool NeedsCheck() const { return m_needsCheck; }
    void ClearNeedsCheck() { m_needsCheck = false; }
    int32_t GetDownloadTime() const { return m_downloadTime; }
    const char* GetImageUrl(int32_t size) const;
    // The requests still waiting for their outcome, as the instance's check walks them.
    std::vector<StrongPtr<RewardImageRequest>> GetPendingRequests() const;
    // 1 downloading, 2 failed, 3 done; 0 for a path never asked for.
    int32_t GetPathState(const std::string& path) const;

    // "sponsors/" + SHA-1 of the URL in hex + its extension, or empty for a URL whose extension
    // is not one of the image kinds the game reads.
    static std::string ImageDestination(const std::string& url);

private:
    Client* m_owner = nullptr;
    int32_t m_type = 0;
    std::string m_provider;
    std::string m_id;
    std::string m_providerMemberId;
    uint32_t m_creationTime = 0;
    uint32_t m_expiryTime = 0;
    std::map<std::string, int32_t> m_amounts;
    std::vector<std::pair<std::string, int32_t>> m_amountList;
    std::map<int32_t, std::string> m_imageUrls;
    std::map<int32_t, std::string> m_imagePaths;
    int32_t m_downloadTime = 30;
    StrongPtr<IValue> m_metaData;
    bool m_needsCheck = true;
    bool m_confirmed = false;
    std::list<StrongPtr<RewardImageRequest>> m_pending;
    std::map<std::string, int32_t> m_pathStates;
    ImageDelegate m_imageDelegate;
    StateDelegate m_stateDelegate;
};

} // namespace Aerie
