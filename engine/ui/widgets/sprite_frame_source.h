#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/texture.h"

namespace Plinth
{
namespace Lattice
{
// One frame of a sprite sheet as a texture component shows it.
struct SpriteFrameInfo
{
    // Its place in the page texture, 0 to 1.
    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 1.0f;
    float vMax = 1.0f;
    // Its rectangle in pixels; the extent is the frame's drawn size.
    float xMin = 0.0f;
    float yMin = 0.0f;
    float xMax = 0.0f;
    float yMax = 0.0f;
    _Vector2<float> offset{0.0f, 0.0f};
    // Stored turned on the page; shown as stored.
    bool rotated = false;
    SmartPtr<Texture2D> texture;
};

// The sheets of sprite frames belong to the game, above the engine: it fills this at start-up.
// Empty members mean no sheet is read and no frame is found.
struct SpriteFrameSource
{
    // Reads the sheet of that name into the game's frame cache (once per sheet).
    void (*ReadSheet)(const AsciiString& sheet) = nullptr;
    // The frame of that name from every sheet read so far; false when there is none.
    bool (*FindFrame)(const AsciiString& name, SpriteFrameInfo& out) = nullptr;
};

void SetSpriteFrameSource(const SpriteFrameSource& source);
const SpriteFrameSource& GetSpriteFrameSource();
} // namespace Lattice
} // namespace Plinth
