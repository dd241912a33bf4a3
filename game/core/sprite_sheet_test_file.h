#pragma once

// For the tests and fuzzer of this folder only: sprite-sheet files built field by field, so a test
// can cut one short, lengthen a name or leave out the closing record kind.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SpriteSheetTestFile
{
using Bytes = std::vector<uint8_t>;

struct Frame
{
    std::string name;
    // In the texture, in pixels.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float offsetX = 0, offsetY = 0;
    uint32_t rotated = 0;
    float rectX0 = 0, rectY0 = 0, rectX1 = 0, rectY1 = 0;
    float sourceWidth = 0, sourceHeight = 0;
};

inline void Word(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void Real(Bytes& out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Word(out, word);
}

inline void Name(Bytes& out, const std::string& name)
{
    Word(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// The header through the texture's size; the first record kind follows.
inline Bytes Header(const std::string& textureName, int32_t width, int32_t height, uint32_t version = 3)
{
    Bytes out;
    Word(out, version);
    Name(out, textureName);
    Word(out, uint32_t(width));
    Word(out, uint32_t(height));
    return out;
}

// A record's kind and fields: the kind announcing it comes first, the next kind is the caller's.
inline void Record(Bytes& out, const Frame& frame, uint32_t kind = 1)
{
    Word(out, kind);
    Name(out, frame.name);
    Word(out, 0xDEADBEEFu);
    Real(out, frame.x0);
    Real(out, frame.y0);
    Real(out, frame.x1);
    Real(out, frame.y1);
    Word(out, 0xDEADBEEFu);
    Real(out, frame.offsetX);
    Real(out, frame.offsetY);
    Word(out, 0xDEADBEEFu);
    Word(out, frame.rotated);
    Word(out, 0xDEADBEEFu);
    Real(out, frame.rectX0);
    Real(out, frame.rectY0);
    Real(out, frame.rectX1);
    Real(out, frame.rectY1);
    Word(out, 0xDEADBEEFu);
    Real(out, frame.sourceWidth);
    Real(out, frame.sourceHeight);
}

// A whole sheet: header, one record per frame, the closing kind 5.
inline Bytes Sheet(const std::string& textureName, int32_t width, int32_t height,
                   const std::vector<Frame>& frames)
{
    Bytes out = Header(textureName, width, height);
    for (const Frame& frame : frames)
        Record(out, frame);
    Word(out, 5);
    return out;
}

// A frame of w x h pixels at (x, y), drawn at its pixel size.
inline Frame Square(const std::string& name, float x, float y, float w, float h)
{
    Frame frame;
    frame.name = name;
    frame.x0 = x;
    frame.y0 = y;
    frame.x1 = x + w;
    frame.y1 = y + h;
    frame.rectX1 = w;
    frame.rectY1 = h;
    frame.sourceWidth = w;
    frame.sourceHeight = h;
    return frame;
}
} // namespace SpriteSheetTestFile
