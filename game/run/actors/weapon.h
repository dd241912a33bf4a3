#pragma once

#include "engine/core/smart_ptr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;
namespace Plinth
{
class Texture2D;
}

// Weapon types as "xml/weapons.xml" names them in a definition's "type" child.
enum WeaponType : int32_t
{
    WEAPON_NONE = -1,
    WEAPON_SHOTGUN = 0,
    WEAPON_MAGNUM = 1,
    WEAPON_SMG = 2,
    WEAPON_JETPACK = 3,
    WEAPON_LIGHTNING = 4,
    WEAPON_BIKE = 5,
    WEAPON_ROCKET_LAUNCHER = 6,
    WEAPON_QUASARPACK = 7,
    WEAPON_ZESTREL_BLADE = 8,
    // Named by the hero's character art, never kept in the registry.
    WEAPON_BIKEMOUNT = 10,
};

// One weapon definition of "xml/weapons.xml". Times marked "ms" are whole 60 Hz frames in the file
// (a fraction is dropped), kept here as milliseconds.
//
// The hero copies damage..effectOffsetY as one block, then the spawn offset, then
// roundCount..collisionWidth as a second block: keep those groups contiguous and in this order.
struct WeaponInfo
{
    static constexpr int c_hudTextSize = 64;

    int32_t damage = 0;
    // The hit cooldown a hit gives a monster.
    float flinch = 0.0f;
    int32_t type = WEAPON_NONE;
    float rateOfFire = 0.0f; // ms between two shots; SHOTGUN_RATE_OF_FIRE drives the shotgun's
    float range = 0.0f;      // world units from the start; 0 or less: unlimited
    float recoil = 0.0f;
    // Negative: the shot never damages by collision.
    float damageDuration = 0.0f;
    float life = 0.0f; // ms; 0 or less: no limit
    float initialVelocity = 0.0f;
    float additiveVelocity = 0.0f;
    // Degrees from straight up, clockwise.
    float initialAngle = 0.0f;
    float additiveAngle = 0.0f;
    float effectDisplayLife = 0.0f; // ms
    int32_t frameCount = 0;
    int32_t effectFrameCount = 0;
    bool effectFollowsPlayer = false;
    float effectOffsetX = 0.0f;
    float effectOffsetY = 0.0f;

    float spawnOffsetX = 0.0f;
    float spawnOffsetY = 0.0f;

    int32_t roundCount = 0;
    char hudText[c_hudTextSize] = {};
    float spreadAngle = 0.0f;         // degrees
    float projectileScaleTime = 0.0f; // ms
    float reloadTime = 0.0f;          // ms
    int32_t minFireCount = 0;
    int32_t hudWarningLvl1 = 0;
    int32_t hudWarningLvl2 = 0;
    int32_t projectileFrameCount = 0;
    int32_t projectileEffectFrameCount = 0;
    int32_t probability = 0;
    int32_t eachRoundFrames = 0;
    float effectScale = 0.0f;
    float collisionHeight = 0.0f;
    float collisionWidth = 0.0f;

    std::string displayName;
    std::string displayImage;
    std::string aestoreitem;
    bool equippable = false;

    // Null when the definition names none, or names one that cannot be used.
    Plinth::SmartPtr<Plinth::Texture2D> effect;
    Plinth::SmartPtr<Plinth::Texture2D> projectile;
    Plinth::SmartPtr<Plinth::Texture2D> playerTexture;
    Plinth::SmartPtr<Plinth::Texture2D> hudIcon;
    Plinth::SmartPtr<Plinth::Texture2D> ammoIcon;
    Plinth::SmartPtr<Plinth::Texture2D> deathEffect;

    // Whether the player owns the record's store item.
    bool HasWeapon() const;
};

// The registry of weapon definitions, read once at start-up from "xml/weapons.xml". Records stay
// where they are until UnloadContent, so pointers and references handed out stay valid. Main
// thread only.
class Weapon
{
public:
    static constexpr const char* c_weaponsFile = "xml/weapons.xml";
    static constexpr int c_firstType = WEAPON_SHOTGUN;
    static constexpr int c_lastType = WEAPON_ZESTREL_BLADE;
    // A file that does not load is read again this many times in all before start-up gives up.
    static constexpr int c_loadAttempts = 3;

    // Reads the weapons file into a fresh registry and loads the rocket explosion. False (with a
    // log line) when the file never loads: start-up cannot go on without its weapons.
    static bool LoadContent();
    // Releases every record, its textures and the explosion.
    static void UnloadContent();

    // The definition's type text, matched exactly: 0..8, 10 for "BIKEMOUNT", -1 for anything else.
    static int GetWeaponType(const std::string& name);

    // The record of the type clamped to 0..8. A type the file left undefined, or a registry not
    // loaded, answers a shared record of zeros and no textures; treat that one as read-only.
    static WeaponInfo& GetWeaponInfo(int type);
    static WeaponInfo* GetWeaponInfoPtr(int type);
    // The record of the type (not clamped), or null when there is none.
    static WeaponInfo* FindWeaponInfo(int type);
    // The clamped record's displayName.
    static std::string GetWeaponName(int type);
    // The aestoreitem of the first record, by ascending type, whose store item matches ignoring
    // letter case, as the file spells it; empty when none does.
    static std::string GetWeaponName(const std::string& storeItem);
    // Every record, by ascending type.
    static std::vector<WeaponInfo*> GetWeapons();

    // The reader's steps. Every "weapons_file" element of the tree, nested ones included.
    static void ParseWeaponsData(const TiXmlNode* node);
    // The element's first "weapon" child and every later sibling element, whatever its name, each
    // read as one definition. A definition missing a required child is refused with a log line;
    // the first definition of a type wins.
    static void ParseAttribs_WeaponsFile(const TiXmlElement* element);

    // Created by LoadContent (or the first parse), destroyed by UnloadContent.
    static std::map<int32_t, WeaponInfo>* weaponInfo;
    // "textures/effect_rocketexplosion.tex", the homing missile's explosion.
    static Plinth::SmartPtr<Plinth::Texture2D> explosion;

private:
    // One definition into a record; false (logged) when a required child is missing.
    static bool ReadDefinition(const TiXmlElement* element, WeaponInfo& info);
};

// The text of the element's first child element of that name: null when there is none, "" when
// it is empty.
const char* GetChar(const TiXmlElement* element, const char* name);
// The child's text as a float; the default when the child is missing or empty.
float GetCharDefault(const TiXmlElement* element, const char* name, float defaultValue);
