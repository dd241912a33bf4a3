// The weapons reader over arbitrary documents: definitions with missing, empty, huge or markup
// children, unknown and repeated types, texture names with separators and of any length, and
// deeply nested weapons files. Nothing is mounted, so no name reaches a texture.

#include "engine/core/binary_xml.h"
#include "game/run/actors/weapon.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so a read past it is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    if (LoadFileFromMemory(document, text.data(), text.size()))
        Weapon::ParseWeaponsData(&document);
    for (WeaponInfo* info : Weapon::GetWeapons())
    {
        if (info->type < Weapon::c_firstType || info->type > Weapon::c_lastType ||
            Weapon::FindWeaponInfo(info->type) != info)
            __builtin_trap();
        if (std::strlen(info->hudText) >= sizeof(info->hudText))
            __builtin_trap();
        Weapon::GetWeaponName(info->aestoreitem);
    }
    Weapon::GetWeaponName(-7);
    Weapon::UnloadContent();
    return 0;
}
