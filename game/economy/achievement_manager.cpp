/*
 * Turns achievement definitions into records, unlocks them as play values come in, and remembers
 * the unlocks. m_definitions owns the records by the hash of their stored id; the kind lists hold
 * raw pointers to those still waiting, so a list entry must go before its record is deleted. A
 * report by name picks a kind or feat, a match goes through AddToQue to the service, the banner
 * queue and m_unlocked, and the entry then leaves its list. Definitions must be in place before
 * unlocks are restored, because a hash without a definition is dropped.
 */
#include "game/economy/achievement_manager.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/platform_log.h"
#include "engine/render/texture.h"
#include "engine/services/cloud_object.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/achievement_banner.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace
{
// The position of a name is its Kind value, so this order must follow the enum: "SPECIFIC" sits at
// index 7, which is KindSpecific.
const char* const c_kindNames[AchievementManager::KindCount] = {
    "DISTANCE", "TOTAL_DISTANCE", "MONSTER", "MUMMY", "VAMPIRE", "DEMON", "ZOMBIE", "SPECIFIC",
};

// Gives the one key form shared by ids, type names and feat names. The tests expect "distance" to
// match "DISTANCE", so texts that differ only in letter case share a key.
uint32_t Hash(const char* text)
{
    return StringHash(text, static_cast<int>(std::strlen(text)));
}

// Texts longer than their record's buffer are cut to fit, and the cut is logged.
void CopyText(char* out, size_t capacity, const char* text, const char* field, const char* id)
{
    // One byte is kept back for the terminator: with a capacity of 64, a text of 63 characters
    // fits whole and one of 100 keeps its first 63. Capacity must be at least 1, or the
    // subtraction would wrap.
    const size_t length = std::strlen(text);
    const size_t kept = length < capacity ? length : capacity - 1;
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    if (kept != length)
        Plinth::PlatformLog((std::string("Achievements: the ") + field + " of \"" + id + "\" is cut to " +
                             std::to_string(kept) + " characters")
                                .c_str());
}

// A texture name from the data names a file inside the textures folder only.
bool IsPlainName(const char* name)
{
    // Separators and the colon could lead to another folder or drive. The ".." test looks anywhere
    // in the name, so "a..b" is refused as well.
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strchr(name, ':') == nullptr && std::strstr(name, "..") == nullptr;
}

Plinth::IAchievementServiceAggregate* Achievements()
{
    return Plinth::ServiceManager::GetInstance()->GetServiceAggregate<Plinth::IAchievementService>();
}

// Null without a cloud service or a default user; saving and loading then return with nothing
// done.
Plinth::ICloudObject* UnlocksObject()
{
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    auto* cloud = services->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (cloud == nullptr || user == nullptr)
        return nullptr;
    return cloud->GetUserObject(user, AchievementManager::c_cloudObject);
}
} // namespace

AchievementManager* AchievementManager::GetInstance()
{
    static AchievementManager s_instance;
    return &s_instance;
}

AchievementManager::AchievementManager() = default;

AchievementManager::~AchievementManager()
{
    UnLoadAchievementTypeLists();
    m_unlocked.clear();
    UnLoadAchievementInfo();
}

// Loading.

void AchievementManager::LoadAchievementInfo(GameContext* game)
{
    // m_unlocked is left alone, so unlocks outlast a reload. An achievement unlocked earlier does
    // come back into its kind's list, but the first check in AddToQue keeps it from being reported
    // or shown again.
    UnLoadAchievementTypeLists();
    UnLoadAchievementInfo();
    m_game = game;
    m_banner = LoadTexture2D(c_bannerTexture);
    Plinth::File file(c_definitionsFile, Plinth::FileOpenMode::Read);
    if (!file.Load() || file.Data() == nullptr)
    {
        Plinth::PlatformLog((std::string("Achievements: cannot read ") + c_definitionsFile + " (" +
                             Plinth::File::DescribeLoadFailure(c_definitionsFile) + ")")
                                .c_str());
        return;
    }
    ParseDefinitions(static_cast<const char*>(file.Data()), file.Size());
}

// Adds to the definitions already held; LoadAchievementInfo empties them beforehand. Refused text
// returns before any record is touched, and a root with no achievement elements still gives true.
bool AchievementManager::ParseDefinitions(const char* text, size_t length)
{
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (text != nullptr && LoadFileFromMemory(document, text, length))
        root = document.FirstChildElement("achievementManagerFile");
    if (root == nullptr)
    {
        Plinth::PlatformLog((std::string("Achievements: ") + c_definitionsFile + " is not a definitions file").c_str());
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement("achievement"); element != nullptr;
         element = element->NextSiblingElement("achievement"))
    {
        const char* name = element->Attribute("name");
        const char* id = element->Attribute("id");
        const char* texture = element->Attribute("texture");
        const char* type = element->Attribute("type");
        if (name == nullptr || id == nullptr || texture == nullptr || type == nullptr || id[0] == '\0')
        {
            Plinth::PlatformLog("Achievements: a definition without its name, id, texture or type is left out");
            continue;
        }
        auto* info = new AchievementInfo();
        std::memset(info->name, 0, sizeof(info->name));
        std::memset(info->id, 0, sizeof(info->id));
        std::memset(info->description, 0, sizeof(info->description));
        info->total = 0;
        info->score = 0;
        // Stays -1 when the type matches no name in the table. Such a record can still be looked
        // up by hash, but it enters no list, so no play value unlocks it.
        info->kind = -1;
        CopyText(info->id, sizeof(info->id), id, "id", id);
        CopyText(info->name, sizeof(info->name), name, "name", id);
        const TiXmlElement* description = element->FirstChildElement("description");
        if (description != nullptr && description->GetText() != nullptr)
            CopyText(info->description, sizeof(info->description), description->GetText(), "description", id);
        // TinyXML leaves the target as it was when the attribute is missing or not a number, so
        // the zeros set above stand. A threshold achievement without a total therefore unlocks on
        // the first value of 0 or more.
        element->QueryIntAttribute("score", &info->score);
        element->QueryIntAttribute("total", &info->total);
        if (IsPlainName(texture))
        {
            char path[128];
            // snprintf returns the length the whole path needs, which shows a cut before a wrong
            // file is opened. The fixed parts take 13 characters, so a name of up to 114 fits with
            // the terminator.
            const int written = std::snprintf(path, sizeof(path), "textures/%s.tex", texture);
            if (written > 0 && static_cast<size_t>(written) < sizeof(path))
                info->texture = LoadTexture2D(path);
            else
                Plinth::PlatformLog((std::string("Achievements: the texture name of \"") + id + "\" is too long").c_str());
        }
        else
        {
            Plinth::PlatformLog((std::string("Achievements: texture name refused: ") + texture).c_str());
        }

        // The key is the hash of the id as stored, so a cut id keys what the services are told.
        const uint32_t key = Hash(info->id);
        // The later of two definitions with one id is the one kept.
        auto existing = m_definitions.find(key);
        if (existing != m_definitions.end())
        {
            // The old record's entries must leave the lists before the delete, or they would point
            // at freed memory. They are found by pointer because the list keys may differ: "same"
            // with total 5 and then 7 would leave the entry under 5 behind.
            for (KindList& list : m_kinds)
            {
                for (auto entry = list.begin(); entry != list.end();)
                    entry = entry->second == existing->second ? list.erase(entry) : std::next(entry);
            }
            delete existing->second;
            m_definitions.erase(existing);
        }
        m_definitions[key] = info;
        const uint32_t typeHash = Hash(type);
        for (int kind = 0; kind < KindCount; ++kind)
        {
            if (Hash(c_kindNames[kind]) != typeHash)
                continue;
            info->kind = kind;
            const char* feat = element->Attribute("specific_type");
            // A feat is looked up by the hash of its name, so one definition per feat can wait.
            // The other kinds use the bits of the total: 500 gives key 500, and -1 gives
            // 4294967295.
            const uint32_t listKey =
                kind == KindSpecific ? Hash(feat != nullptr ? feat : "") : static_cast<uint32_t>(info->total);
            // Of two of one kind with one key, the later stays unlockable.
            m_kinds[kind][listKey] = info;
            break;
        }
    }
    return true;
}

// Unlocking.

bool AchievementManager::UnlockByThreshold(int kind, int value)
{
    // Totals are signed while the list keys are their unsigned bits, so the whole list is walked.
    bool unlocked = false;
    // With totals 100, 500 and 2000, a value of 1000 unlocks the first two in key order and leaves
    // 2000 in the list.
    KindList& list = m_kinds[kind];
    for (auto entry = list.begin(); entry != list.end();)
    {
        if (entry->second->total <= value)
        {
            // The banner is made from the record's texture inside AddToQue, so this must come
            // before RemoveAchievementType clears that texture. The iterator it returns continues
            // the walk, since the erased one is no longer valid.
            AddToQue(entry->second->id);
            entry = RemoveAchievementType(entry, kind);
            unlocked = true;
        }
        else
        {
            ++entry;
        }
    }
    return unlocked;
}

bool AchievementManager::UnlockSpecificAchievement(int value, uint32_t hash)
{
    return UnlockSpecific(value, hash, false);
}

bool AchievementManager::UnlockSpecificAchievementGreater(int value, uint32_t hash)
{
    return UnlockSpecific(value, hash, true);
}

// With a total of 5, a value of 6 passes the at-least test but fails the exact one. A failed test
// leaves the entry waiting for a later report.
bool AchievementManager::UnlockSpecific(int value, uint32_t hash, bool atLeast)
{
    KindList& list = m_kinds[KindSpecific];
    auto entry = list.find(hash);
    if (entry == list.end())
        return false;
    const int32_t total = entry->second->total;
    if (atLeast ? value < total : value != total)
        return false;
    AddToQue(entry->second->id);
    RemoveAchievementType(entry, KindSpecific);
    return true;
}

bool AchievementManager::AddToQue(const char* id)
{
    const uint32_t hash = Hash(id);
    if (m_unlocked.count(hash) != 0)
        return true;
    if (Plinth::IAchievementServiceAggregate* achievements = Achievements())
        achievements->Unlock(nullptr, id, false);
    // The result is not used: an unlock without a banner is still remembered below.
    UnlockedAchievement(hash);
    AchievementItem item{};
    std::snprintf(item.id, sizeof(item.id), "%s", id);
    m_unlocked[hash] = item;
    Plinth::PlatformLog((std::string("Achievements: unlocked ") + id).c_str());
    return true;
}

bool AchievementManager::UnlockedAchievement(uint32_t hash)
{
    auto definition = m_definitions.find(hash);
    if (definition == m_definitions.end())
        return false;
    const AchievementInfo& info = *definition->second;
    // Before LoadAchievementInfo has supplied a game there is nothing to translate with, so the
    // banner gets the raw string key.
    const std::string name = m_game != nullptr ? m_game->GetServices().Translate(info.name) : std::string(info.name);
    AchievementBanner* banner = GetGameScreens().CreateAchievementBanner(name, info.score, info.texture);
    if (banner == nullptr)
        return false;
    PushNotification(banner);
    return true;
}

void AchievementManager::PushNotification(AchievementBanner* banner)
{
    if (banner != nullptr)
        m_queue.push_back(banner);
}

AchievementManager::KindList::iterator AchievementManager::RemoveAchievementType(KindList::iterator position,
                                                                                 int kind)
{
    // Only the list entry goes. The record stays in m_definitions without its texture, so its id
    // can still be looked up.
    position->second->texture.Clear();
    return m_kinds[kind].erase(position);
}

bool AchievementManager::IsUnlockable(int kind, uint32_t key) const
{
    return kind >= 0 && kind < KindCount && m_kinds[kind].count(key) != 0;
}

// The remembered unlocks.

uint32_t AchievementManager::GetUnlockedAchievementHash(unsigned index) const
{
    if (index >= m_unlocked.size())
        return 0;
    auto entry = m_unlocked.begin();
    std::advance(entry, index);
    return entry->first;
}

bool AchievementManager::GetUnlockedAchievementName(uint32_t hash, AchievementItem* item) const
{
    auto definition = m_definitions.find(hash);
    if (definition == m_definitions.end() || item == nullptr)
        return false;
    std::snprintf(item->id, sizeof(item->id), "%s", definition->second->id);
    return true;
}

void AchievementManager::SaveFileUnlockAchievement(uint32_t hash)
{
    if (hash == 0 || m_unlocked.count(hash) != 0)
        return;
    AchievementItem item{};
    // A hash whose definition is not loaded is dropped here, so restoring before the definitions
    // are parsed would restore nothing.
    if (!GetUnlockedAchievementName(hash, &item))
        return;
    m_unlocked[hash] = item;
    for (int kind = 0; kind < KindCount; ++kind)
    {
        KindList& list = m_kinds[kind];
        for (auto entry = list.begin(); entry != list.end(); ++entry)
        {
            if (Hash(entry->second->id) == hash)
            {
                // Erasing makes entry invalid, so the loop must not go on. It need not, as a
                // record sits in one list under one key at most.
                RemoveAchievementType(entry, kind);
                return;
            }
        }
    }
}

void AchievementManager::NetworkSendUnlockedAchievements()
{
    Plinth::IAchievementServiceAggregate* achievements = Achievements();
    if (achievements == nullptr)
        return;
    for (const auto& entry : m_unlocked)
        achievements->Unlock(nullptr, entry.second.id, false);
}

void AchievementManager::SaveUnlocks()
{
    // Unlocks are never undone, so with none there is nothing the object could lack.
    if (m_unlocked.empty())
        return;
    Plinth::ICloudObject* object = UnlocksObject();
    if (object == nullptr)
        return;
    unsigned index = 0;
    // The map is ordered by unsigned hash, so with 70 unlocks the 64 lowest hashes are written and
    // the six highest are not.
    for (auto entry = m_unlocked.begin(); entry != m_unlocked.end() && index < c_savedUnlocks; ++entry, ++index)
    {
        // The member is the hash read as a signed number, so hashes of 2^31 and above are negative.
        char member[16];
        // The hash 4294967295 becomes "-1". The longest result, "-2147483648", needs 12 bytes with
        // its terminator and fits.
        std::snprintf(member, sizeof(member), "%i", static_cast<int32_t>(entry->first));
        BufferedInt one;
        one.m_value = 1;
        InternalDatabase::SetIntValue(object, member, &one);
    }
    object->SaveLocalChanges();
}

void AchievementManager::LoadUnlocks()
{
    Plinth::ICloudObject* object = UnlocksObject();
    if (object == nullptr)
        return;
    const Plinth::SmartConstValue value = object->GetValue();
    if (!value.IsObject())
        return;
    const int count = value.GetMemberCount();
    for (int index = 0; index < count; ++index)
    {
        // Only the names count; a member whose value is of another type is restored all the same.
        const Plinth::SmartConstValue key = value.GetMemberName(static_cast<unsigned>(index));
        const char* name = key.AsString(nullptr);
        if (name == nullptr)
            continue;
        // The cast below undoes the signed form: "-1" becomes 4294967295 again. A name that does
        // not start with a number, such as "garbage", gives 0 and is skipped.
        const int hash = std::atoi(name);
        if (hash != 0)
            SaveFileUnlockAchievement(static_cast<uint32_t>(hash));
    }
}

// The banners.

void AchievementManager::Update(GameContext& game)
{
    if (m_queue.empty())
        return;
    AchievementBanner* front = m_queue.front();
    // True means finished. The banner leaves the queue before it is deleted, so the queue holds no
    // dead pointer, and the next one gets its first step on the following call.
    if (front->Update(game))
    {
        m_queue.erase(m_queue.begin());
        delete front;
    }
}

void AchievementManager::Draw(GameContext& game)
{
    if (!m_queue.empty())
        m_queue.front()->Draw(game);
}

void AchievementManager::UnLoadAchievementTypeLists()
{
    for (int kind = 0; kind < KindCount; ++kind)
    {
        for (auto& entry : m_kinds[kind])
            entry.second->texture.Clear();
        m_kinds[kind].clear();
    }
}

// Deletes the records and the waiting banners. The kind lists still point at these records, so
// UnLoadAchievementTypeLists has to run first, as it does in the destructor, LoadAchievementInfo
// and Reset.
void AchievementManager::UnLoadAchievementInfo()
{
    m_banner.Clear();
    for (auto& entry : m_definitions)
    {
        entry.second->texture.Clear();
        delete entry.second;
    }
    m_definitions.clear();
    for (AchievementBanner* banner : m_queue)
        delete banner;
    m_queue.clear();
}

void AchievementManager::Reset()
{
    UnLoadAchievementTypeLists();
    m_unlocked.clear();
    UnLoadAchievementInfo();
    m_game = nullptr;
}

// The run's reports by name.

bool UnlockAchievementByName(const char* name, int value)
{
    if (name == nullptr)
        return false;
    AchievementManager* manager = AchievementManager::GetInstance();
    struct Entry
    {
        const char* name;
        // A kind for the seven counted ones, else the feat's test.
        int kind;
        bool atLeast;
    };
    // For the seven counted kinds only name and kind are read; atLeast decides between the exact
    // and the at-least test for the feats alone.
    static const Entry c_table[] = {
        {"DISTANCE", AchievementManager::KindDistance, true},
        {"TOTAL_DISTANCE", AchievementManager::KindTotalDistance, true},
        {"MONSTER", AchievementManager::KindMonster, true},
        {"MUMMY", AchievementManager::KindMummy, true},
        {"VAMPIRE", AchievementManager::KindVampire, true},
        {"DEMON", AchievementManager::KindDemon, true},
        {"ZOMBIE", AchievementManager::KindZombie, true},
        {"CHEERS", AchievementManager::KindSpecific, false},
        {"DEATH", AchievementManager::KindSpecific, true},
        {"HEAD_JUMP", AchievementManager::KindSpecific, true},
        {"MIDAIR", AchievementManager::KindSpecific, false},
        {"NO_FIRE", AchievementManager::KindSpecific, true},
        {"NO_HARM", AchievementManager::KindSpecific, true},
        {"PIN_NUMBER", AchievementManager::KindSpecific, false},
        {"RIDEBY", AchievementManager::KindSpecific, true},
        {"SWISH", AchievementManager::KindSpecific, false},
        {"TRIGGERHAPPY", AchievementManager::KindSpecific, true},
        {"ZAPPY_HAPPY", AchievementManager::KindSpecific, false},
    };
    for (const Entry& entry : c_table)
    {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        switch (entry.kind)
        {
        case AchievementManager::KindDistance:
            return manager->UnlockDistanceAchievement(value);
        case AchievementManager::KindTotalDistance:
            return manager->UnlockTotalDistanceAchievement(value);
        case AchievementManager::KindMonster:
            return manager->UnlockMonsterAchievement(value);
        case AchievementManager::KindMummy:
            return manager->UnlockMummyAchievement(value);
        case AchievementManager::KindVampire:
            return manager->UnlockVampireAchievement(value);
        case AchievementManager::KindDemon:
            return manager->UnlockDemonAchievement(value);
        case AchievementManager::KindZombie:
            return manager->UnlockZombieAchievement(value);
        default:
            return entry.atLeast ? manager->UnlockSpecificAchievementGreater(value, Hash(name))
                                 : manager->UnlockSpecificAchievement(value, Hash(name));
        }
    }
    // Reached only for a name outside the table; a known name that unlocks nothing returns from
    // the switch and is not logged.
    static std::set<std::string> s_logged;
    if (s_logged.insert(name).second)
        Plinth::PlatformLog((std::string("Achievements: no achievement is reported as ") + name).c_str());
    return false;
}
