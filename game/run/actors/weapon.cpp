/*
 * Turns the weapons XML into a registry of records keyed by type, and answers the lookups made on
 * it. LoadContent empties the registry, reads the file and hands the document to ParseWeaponsData,
 * which passes each "weapons_file" element to ParseAttribs_WeaponsFile; that one has
 * ReadDefinition check and fill a record before keeping it. The field tables below drive both the
 * check and the reading, so a child is described in one place. The registry and the explosion
 * texture are static state shared by all callers. Lookups before a load or after UnloadContent
 * answer null, an empty result or the shared empty record.
 */
#include "game/run/actors/weapon.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/render/texture.h"
#include "game/core/game_utilities.h"
#include "game/economy/game_economy.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Null means not loaded, and the lookups test for that. A std::map keeps its nodes in place while
// others are inserted, which is why pointers to its records can be handed out.
std::map<int32_t, WeaponInfo>* Weapon::weaponInfo = nullptr;
Plinth::SmartPtr<Plinth::Texture2D> Weapon::explosion;

namespace
{
// The file counts whole 60 Hz frames; the records keep milliseconds.
constexpr float c_frameMilliseconds = 16.666668f;

// "textures/" + name + ".tex" with its terminator fits this buffer exactly when the name has at
// most 50 characters.
constexpr size_t c_texturePathSize = 64;
// The sum behind the limit: 9 characters of "textures/", 50 of name, 4 of ".tex" and the
// terminator make 64. Change the prefix, the suffix or the buffer size and this number has to
// follow.
constexpr size_t c_textureNameMax = 50;

constexpr const char* c_explosionTexture = "textures/effect_rocketexplosion.tex";

struct TypeName
{
    const char* name;
    int type;
};

// Compared letter for letter by GetWeaponType. BIKEMOUNT translates to 10, which lies past
// c_lastType, so a definition of that type is read and then dropped.
constexpr TypeName c_typeNames[] = {
    {"SHOTGUN", WEAPON_SHOTGUN},     {"MAGNUM", WEAPON_MAGNUM},
    {"SMG", WEAPON_SMG},             {"JETPACK", WEAPON_JETPACK},
    {"LIGHTNING", WEAPON_LIGHTNING}, {"BIKE", WEAPON_BIKE},
    {"ROCKET_LAUNCHER", WEAPON_ROCKET_LAUNCHER}, {"QUASARPACK", WEAPON_QUASARPACK},
    {"ZESTREL_BLADE", WEAPON_ZESTREL_BLADE},     {"BIKEMOUNT", WEAPON_BIKEMOUNT},
};

// The children every definition must have, by how their text is read. The effect offsets and the
// six texture names are optional.
struct IntField
{
    const char* name;
    int32_t WeaponInfo::*field;
};
struct FloatField
{
    const char* name;
    float WeaponInfo::*field;
};
struct TextField
{
    const char* name;
    std::string WeaponInfo::*field;
};
struct FlagField
{
    const char* name;
    bool WeaponInfo::*field;
};
struct TextureField
{
    const char* name;
    Plinth::SmartPtr<Plinth::Texture2D> WeaponInfo::*field;
};

// Each row ties a child's name to the record member it fills, so a new required number needs a row
// here and a member in WeaponInfo. A row also makes the child mandatory: files without it lose the
// whole definition.
constexpr IntField c_intFields[] = {
    {"damage", &WeaponInfo::damage},
    {"frameCount", &WeaponInfo::frameCount},
    {"effectFrameCount", &WeaponInfo::effectFrameCount},
    {"roundCount", &WeaponInfo::roundCount},
    {"minFireCount", &WeaponInfo::minFireCount},
    {"hudWarningLvl1", &WeaponInfo::hudWarningLvl1},
    {"hudWarningLvl2", &WeaponInfo::hudWarningLvl2},
    {"projectileFrameCount", &WeaponInfo::projectileFrameCount},
    {"projectileEffectFrameCount", &WeaponInfo::projectileEffectFrameCount},
    {"probability", &WeaponInfo::probability},
    {"eachRoundFrames", &WeaponInfo::eachRoundFrames},
};

// These are kept in the unit the file uses. A time that the file counts in frames belongs in
// c_frameFields instead, or it would miss the conversion to milliseconds.
constexpr FloatField c_floatFields[] = {
    {"flinch", &WeaponInfo::flinch},
    {"range", &WeaponInfo::range},
    {"recoil", &WeaponInfo::recoil},
    {"damageDuration", &WeaponInfo::damageDuration},
    {"initialVelocity", &WeaponInfo::initialVelocity},
    {"additiveVelocity", &WeaponInfo::additiveVelocity},
    {"initialAngle", &WeaponInfo::initialAngle},
    {"additiveAngle", &WeaponInfo::additiveAngle},
    {"spawnOffsetX", &WeaponInfo::spawnOffsetX},
    {"spawnOffsetY", &WeaponInfo::spawnOffsetY},
    {"spreadAngle", &WeaponInfo::spreadAngle},
    {"effectScale", &WeaponInfo::effectScale},
    {"collisionHeight", &WeaponInfo::collisionHeight},
    {"collisionWidth", &WeaponInfo::collisionWidth},
};

// Read as whole numbers first and then multiplied by the frame length: "30" becomes about 500 ms,
// and "3.9" counts as 3 frames, about 50 ms.
constexpr FloatField c_frameFields[] = {
    {"rateOfFire", &WeaponInfo::rateOfFire},
    {"life", &WeaponInfo::life},
    {"effectDisplayLife", &WeaponInfo::effectDisplayLife},
    {"projectileScaleTime", &WeaponInfo::projectileScaleTime},
    {"reloadTime", &WeaponInfo::reloadTime},
};

constexpr FlagField c_flagFields[] = {
    {"effectFollowsPlayer", &WeaponInfo::effectFollowsPlayer},
    {"equippable", &WeaponInfo::equippable},
};

constexpr TextField c_textFields[] = {
    {"displayName", &WeaponInfo::displayName},
    {"displayImage", &WeaponInfo::displayImage},
    {"aestoreitem", &WeaponInfo::aestoreitem},
};

// Not part of the required check. A missing or empty child leaves the pointer null without a log
// line, while a name that is refused or fails to load is logged.
constexpr TextureField c_textureFields[] = {
    {"effect", &WeaponInfo::effect},           {"projectile", &WeaponInfo::projectile},
    {"playerTexture", &WeaponInfo::playerTexture}, {"hudIcon", &WeaponInfo::hudIcon},
    {"ammoIcon", &WeaponInfo::ammoIcon},       {"deathEffect", &WeaponInfo::deathEffect},
};

// Required children read by hand rather than through a table above.
constexpr const char* c_otherRequired[] = {"type", "hudText"};

void Log(const std::string& line)
{
    Plinth::PlatformLog(line.c_str());
}

// The C library's integer reading, kept inside int32 where its text overflows: "3.9" is 3, ""
// is 0.
int32_t ReadInt(const char* text)
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // These limits matter where long is wider than 32 bits. Where it is 32 bits, strtol itself
    // stops at the same two values, so both cases give the same result.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Not-a-number and infinities read as 0: they would make timers that never run out and shots
// that cannot be placed.
float ReadFloat(const char* text)
{
    const float value = std::strtof(text, nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

// A name from the file becomes a path only when it stays a plain file name inside "textures/"
// and fits the path buffer.
bool IsUsableTextureName(const char* name)
{
    const size_t length = std::strlen(name);
    if (length > c_textureNameMax)
        return false;
    if (std::strpbrk(name, "/\\:") != nullptr)
        return false;
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..", while a single
    // dot passes.
    return std::strstr(name, "..") == nullptr;
}

// The child's name serves the log line alone. Both failures answer a null texture, and the
// definition is still kept without it.
Plinth::SmartPtr<Plinth::Texture2D> LoadWeaponTexture(const char* child, const char* name)
{
    if (!IsUsableTextureName(name))
    {
        Log(std::string(Weapon::c_weaponsFile) + ": the texture name of <" + child +
            "> is refused (over 50 characters, or not a plain name)");
        return Plinth::SmartPtr<Plinth::Texture2D>();
    }
    char path[c_texturePathSize];
    std::snprintf(path, sizeof(path), "textures/%s.tex", name);
    Plinth::SmartPtr<Plinth::Texture2D> texture = LoadTexture2D(path);
    if (!texture)
        Log(std::string(Weapon::c_weaponsFile) + ": the texture " + path + " cannot be loaded");
    return texture;
}

// The one record a lookup answers when the type has none.
WeaponInfo& EmptyRecord()
{
    // One object for all failed lookups, living until the program ends. A write through the
    // returned reference would show up in every later failed lookup.
    static WeaponInfo s_empty;
    return s_empty;
}

// With the present limits -7 becomes 0 and 10 becomes 8, so a caller passing BIKEMOUNT to
// GetWeaponInfo gets the record of type 8.
int ClampType(int type)
{
    if (type < Weapon::c_firstType)
        return Weapon::c_firstType;
    return type > Weapon::c_lastType ? Weapon::c_lastType : type;
}
} // namespace

bool WeaponInfo::HasWeapon() const
{
    return GameHasInventoryItem(aestoreitem);
}

// The returned text belongs to the document and is valid only while that document lives unchanged.
// Null and "" differ on purpose: ReadDefinition refuses a definition over a null but accepts an
// empty child.
const char* GetChar(const TiXmlElement* element, const char* name)
{
    if (element == nullptr || name == nullptr)
        return nullptr;
    const TiXmlElement* child = element->FirstChildElement(name);
    if (child == nullptr)
        return nullptr;
    // Only text counts as the value; a child that holds markup first reads as empty.
    const TiXmlNode* first = child->FirstChild();
    const TiXmlText* text = first != nullptr ? first->ToText() : nullptr;
    return text != nullptr ? text->Value() : "";
}

float GetCharDefault(const TiXmlElement* element, const char* name, float defaultValue)
{
    const char* text = GetChar(element, name);
    if (text == nullptr || text[0] == '\0')
        return defaultValue;
    // The default covers absent or empty text only. Text that is present but not a number, such as
    // "abc", reads as 0 whatever the default is.
    return ReadFloat(text);
}

bool Weapon::LoadContent()
{
    // Starting from nothing makes a second call a full reload. Pointers and references to records
    // from the earlier load are dead after this line.
    UnloadContent();
    weaponInfo = new std::map<int32_t, WeaponInfo>();

    bool loaded = false;
    for (int attempt = 0; attempt < c_loadAttempts && !loaded; ++attempt)
    {
        // A fresh file and document each time, so nothing of a failed read is kept.
        Plinth::File file(c_weaponsFile, Plinth::FileOpenMode::Read, 0);
        // A failed read and a failed parse both use up an attempt. A document that parses ends the
        // loop even if it holds no weapons, which then shows only in the log lines below.
        if (!file.Load())
            continue;
        TiXmlDocument document;
        if (!LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size()))
            continue;
        ParseWeaponsData(&document);
        loaded = true;
    }
    if (!loaded)
    {
        // The new map stays in place, empty, so lookups after a failed load answer the shared
        // empty record or null.
        Log(std::string("The weapons file ") + c_weaponsFile + " cannot be loaded");
        return false;
    }

    // A gap in the types is logged but does not fail the load; GetWeaponInfo answers the empty
    // record for that type.
    for (int type = c_firstType; type <= c_lastType; ++type)
    {
        if (weaponInfo->count(type) == 0)
            Log(std::string(c_weaponsFile) + " defines no weapon of type " + std::to_string(type));
    }
    explosion = LoadTexture2D(c_explosionTexture);
    if (!explosion)
        Log(std::string("The texture ") + c_explosionTexture + " cannot be loaded");
    return true;
}

// Deleting the map also drops the records' references to their textures. Setting the pointer to
// null afterwards keeps the lookups from reaching freed memory and makes a repeated call harmless.
void Weapon::UnloadContent()
{
    explosion = Plinth::SmartPtr<Plinth::Texture2D>();
    delete weaponInfo;
    weaponInfo = nullptr;
}

int Weapon::GetWeaponType(const std::string& name)
{
    for (const TypeName& entry : c_typeNames)
    {
        if (name == entry.name)
            return entry.type;
    }
    return WEAPON_NONE;
}

WeaponInfo* Weapon::FindWeaponInfo(int type)
{
    if (weaponInfo == nullptr)
        return nullptr;
    auto found = weaponInfo->find(type);
    return found != weaponInfo->end() ? &found->second : nullptr;
}

// Clamping comes before the search, so an out-of-range type gets the first or last weapon, and the
// empty record appears only when that clamped type is undefined.
WeaponInfo& Weapon::GetWeaponInfo(int type)
{
    WeaponInfo* info = FindWeaponInfo(ClampType(type));
    return info != nullptr ? *info : EmptyRecord();
}

WeaponInfo* Weapon::GetWeaponInfoPtr(int type)
{
    return &GetWeaponInfo(type);
}

std::string Weapon::GetWeaponName(int type)
{
    return GetWeaponInfo(type).displayName;
}

std::string Weapon::GetWeaponName(const std::string& storeItem)
{
    if (weaponInfo == nullptr)
        return std::string();
    for (const auto& entry : *weaponInfo)
    {
        // The map is walked in key order, so if two records share a store item the lower type
        // answers.
        if (strcasecmp(entry.second.aestoreitem.c_str(), storeItem.c_str()) == 0)
            return entry.second.aestoreitem;
    }
    return std::string();
}

std::vector<WeaponInfo*> Weapon::GetWeapons()
{
    std::vector<WeaponInfo*> weapons;
    if (weaponInfo == nullptr)
        return weapons;
    weapons.reserve(weaponInfo->size());
    for (auto& entry : *weaponInfo)
        weapons.push_back(&entry.second);
    return weapons;
}

void Weapon::ParseWeaponsData(const TiXmlNode* node)
{
    // Lets the parser run without LoadContent before it, as a caller with its own document does.
    // An existing registry is added to, not cleared.
    if (weaponInfo == nullptr)
        weaponInfo = new std::map<int32_t, WeaponInfo>();
    // Depth first without recursion, so a deeply nested document cannot exhaust the stack.
    const TiXmlNode* current = node;
    while (current != nullptr)
    {
        const TiXmlElement* element = current->ToElement();
        if (element != nullptr && std::strcmp(element->Value(), "weapons_file") == 0)
            ParseAttribs_WeaponsFile(element);
        // Children come before siblings. A matched "weapons_file" element is entered too, which is
        // how nested ones are found.
        if (current->FirstChild() != nullptr)
        {
            current = current->FirstChild();
            continue;
        }
        // At a leaf the walk climbs until some ancestor has a next sibling. Reaching the start
        // node ends it, so siblings of that node are never visited.
        while (current != nullptr && current != node && current->NextSibling() == nullptr)
            current = current->Parent();
        if (current == nullptr || current == node)
            break;
        current = current->NextSibling();
    }
}

void Weapon::ParseAttribs_WeaponsFile(const TiXmlElement* element)
{
    if (element == nullptr)
        return;
    if (weaponInfo == nullptr)
        weaponInfo = new std::map<int32_t, WeaponInfo>();
    for (const TiXmlElement* definition = element->FirstChildElement("weapon"); definition != nullptr;
         definition = definition->NextSiblingElement())
    {
        // A fresh record for each definition, so no value from a previous one can carry over.
        WeaponInfo info;
        if (!ReadDefinition(definition, info))
            continue;
        // An unknown type name gives -1 and BIKEMOUNT gives 10; both are dropped here without a
        // log line.
        if (info.type < c_firstType || info.type > c_lastType)
            continue;
        // emplace keeps the record already there: the first definition of a type wins.
        weaponInfo->emplace(info.type, std::move(info));
    }
}

bool Weapon::ReadDefinition(const TiXmlElement* element, WeaponInfo& info)
{
    // All required children are checked before any is read, because the reads below pass GetChar's
    // result straight to functions that need a non-null string. The first missing child is logged
    // and ends the check.
    auto present = [element](const char* name) {
        if (GetChar(element, name) != nullptr)
            return true;
        Log(std::string(c_weaponsFile) + ": a definition without <" + name + "> is refused");
        return false;
    };
    for (const char* name : c_otherRequired)
        if (!present(name))
            return false;
    for (const IntField& field : c_intFields)
        if (!present(field.name))
            return false;
    for (const FloatField& field : c_floatFields)
        if (!present(field.name))
            return false;
    for (const FloatField& field : c_frameFields)
        if (!present(field.name))
            return false;
    for (const FlagField& field : c_flagFields)
        if (!present(field.name))
            return false;
    for (const TextField& field : c_textFields)
        if (!present(field.name))
            return false;

    info.type = GetWeaponType(GetChar(element, "type"));
    for (const IntField& field : c_intFields)
        info.*field.field = ReadInt(GetChar(element, field.name));
    for (const FloatField& field : c_floatFields)
        info.*field.field = ReadFloat(GetChar(element, field.name));
    for (const FloatField& field : c_frameFields)
        info.*field.field = static_cast<float>(ReadInt(GetChar(element, field.name))) * c_frameMilliseconds;
    // "true" in any letter case sets the flag; any other text, "1" and the empty string included,
    // clears it.
    for (const FlagField& field : c_flagFields)
        info.*field.field = strcasecmp(GetChar(element, field.name), "true") == 0;
    for (const TextField& field : c_textFields)
        info.*field.field = GetChar(element, field.name);
    // Longer text is cut to 63 characters, and the terminator is always written.
    std::snprintf(info.hudText, sizeof(info.hudText), "%s", GetChar(element, "hudText"));
    info.effectOffsetX = GetCharDefault(element, "effectOffsetX", 0.0f);
    info.effectOffsetY = GetCharDefault(element, "effectOffsetY", 0.0f);

    // Textures only for a record that will be kept, so a dropped definition loads nothing.
    if (info.type < c_firstType || info.type > c_lastType || weaponInfo->count(info.type) != 0)
        return true;
    for (const TextureField& field : c_textureFields)
    {
        // The test above needs weaponInfo to exist, which ParseAttribs_WeaponsFile sees to before
        // calling here.
        const char* name = GetChar(element, field.name);
        if (name != nullptr && name[0] != '\0')
            info.*field.field = LoadWeaponTexture(field.name, name);
    }
    return true;
}
