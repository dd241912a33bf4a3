#pragma once

#include "engine/core/smart_ptr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class AchievementBanner;
class GameContext;

namespace Plinth
{
class Texture2D;
} // namespace Plinth

// One achievement as "xml/achievements.xml" defines it. Its key everywhere is the StringHash of its
// id.
struct AchievementInfo
{
    // A string-table key, translated for the banner.
    char name[64];
    // The achievement's id at the platform services.
    char id[64];
    Plinth::SmartPtr<Plinth::Texture2D> texture;
    char description[256];
    // The threshold of the unlock condition, and the points the banner shows.
    int32_t total;
    int32_t score;
    // 0 to 7 by the kind table; -1 for a "type" that names no kind.
    int32_t kind;
};

// The id of one unlocked achievement.
struct AchievementItem
{
    char id[128];
};

// The game's achievements: the definitions, read once, each in its kind's list until it unlocks; the
// unlocks, reported to the achievement services, queued as banners, remembered in the cloud object
// "ach" and, through the save file, in "save.dat". Main thread only.
class AchievementManager
{
public:
    enum Kind : int32_t
    {
        KindDistance = 0,
        KindTotalDistance = 1,
        KindMonster = 2,
        KindMummy = 3,
        KindVampire = 4,
        KindDemon = 5,
        KindZombie = 6,
        KindSpecific = 7,
        KindCount = 8,
    };
    static constexpr const char* c_definitionsFile = "xml/achievements.xml";
    static constexpr const char* c_bannerTexture = "textures/achievment_banner.tex";
    static constexpr const char* c_cloudObject = "ach";
    // The unlocks "ach" and "save.dat" hold.
    static constexpr unsigned c_savedUnlocks = 64;

    static AchievementManager* GetInstance();

    // Both out of line: the textures they hold are only declared here.
    AchievementManager();
    ~AchievementManager();
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // The banner texture and the definitions file. A file that does not read leaves no definitions
    // (logged).
    void LoadAchievementInfo(GameContext* game);
    // The definitions from the file's text; false (logged) for text that is not a definitions
    // document, which leaves none.
    bool ParseDefinitions(const char* text, size_t length);

    bool UnlockDistanceAchievement(int value) { return UnlockByThreshold(KindDistance, value); }
    bool UnlockTotalDistanceAchievement(int value) { return UnlockByThreshold(KindTotalDistance, value); }
    bool UnlockMonsterAchievement(int value) { return UnlockByThreshold(KindMonster, value); }
    bool UnlockMummyAchievement(int value) { return UnlockByThreshold(KindMummy, value); }
    bool UnlockVampireAchievement(int value) { return UnlockByThreshold(KindVampire, value); }
    bool UnlockDemonAchievement(int value) { return UnlockByThreshold(KindDemon, value); }
    bool UnlockZombieAchievement(int value) { return UnlockByThreshold(KindZombie, value); }
    // A feat by the hash of its name: the value equal to the total, or at least the total.
    bool UnlockSpecificAchievement(int value, uint32_t hash);
    bool UnlockSpecificAchievementGreater(int value, uint32_t hash);

    // The one path of a new unlock: reported, its banner queued, remembered. Always true.
    bool AddToQue(const char* id);
    // Queues the banner of the definition with the key; false when there is none (or the screens
    // make no banner).
    bool UnlockedAchievement(uint32_t hash);
    // The queue takes the banner over.
    void PushNotification(AchievementBanner* banner);

    // The key of the index-th unlock in ascending order, 0 past the end.
    uint32_t GetUnlockedAchievementHash(unsigned index) const;
    bool GetUnlockedAchievementName(uint32_t hash, AchievementItem* item) const;
    // Restores one unlock without a banner or a report.
    void SaveFileUnlockAchievement(uint32_t hash);
    // Reports every remembered unlock again.
    void NetworkSendUnlockedAchievements();
    // The cloud object "ach": the first 64 unlocks written; the unlocks it holds restored. Nothing
    // is read or written without a cloud service or the object.
    void SaveUnlocks();
    void LoadUnlocks();

    // The front banner of the queue, stepped (and deleted once finished) and drawn.
    void Update(GameContext& game);
    void Draw(GameContext& game);

    void UnLoadAchievementTypeLists();
    void UnLoadAchievementInfo();
    // Everything forgotten, unlocks included, as a new process finds it (tests).
    void Reset();

    // For tests and the log: the definitions, the unlocks and the banners waiting.
    size_t GetDefinitionCount() const { return m_definitions.size(); }
    size_t GetUnlockedCount() const { return m_unlocked.size(); }
    size_t GetQueuedBannerCount() const { return m_queue.size(); }
    // The banner picture loaded with the definitions; empty before (or when it did not load).
    const Plinth::SmartPtr<Plinth::Texture2D>& GetBannerTexture() const { return m_banner; }
    bool IsUnlockable(int kind, uint32_t key) const;

private:
    using KindList = std::map<uint32_t, AchievementInfo*>;

    bool UnlockByThreshold(int kind, int value);
    bool UnlockSpecific(int value, uint32_t hash, bool atLeast);
    KindList::iterator RemoveAchievementType(KindList::iterator position, int kind);

    std::map<uint32_t, AchievementInfo*> m_definitions;
    KindList m_kinds[KindCount];
    std::map<uint32_t, AchievementItem> m_unlocked;
    std::vector<AchievementBanner*> m_queue;
    GameContext* m_game = nullptr;
    Plinth::SmartPtr<Plinth::Texture2D> m_banner;
};

// What the run reports by name (GameUnlockAchievement): "DISTANCE", "TOTAL_DISTANCE", "MONSTER",
// "MUMMY", "VAMPIRE", "DEMON" and "ZOMBIE" by kind, the feats exactly or at least. False for a name
// that unlocked nothing; an unknown name is logged once.
bool UnlockAchievementByName(const char* name, int value);
