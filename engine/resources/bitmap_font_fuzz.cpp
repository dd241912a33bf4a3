// Drives the bitmap-font parser with arbitrary text, then measures and fits lines with whatever it
// accepted. Whatever loads must keep its counts within what was allocated and name no page outside
// its mount.

#include "engine/resources/bitmap_font.h"

#include "engine/core/file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's length, so any read past it is caught.
    std::vector<char> bytes(data, data + size);
    Plinth::Font font;
    font.Parse(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (font.GetFilledGlyphCount() > font.GetGlyphCount() || font.GetGlyphCount() < 0 ||
        font.GetPageCount() < 0)
        std::abort();
    for (int32_t i = 0; i < font.GetPageCount(); ++i)
    {
        const char* name = font.GetPage(i).m_fileName;
        if (name != nullptr && !Plinth::IsMountRelativePath(name))
            std::abort();
    }
    volatile float sink = 0.0f;
    for (int32_t i = 0; i < font.GetFilledGlyphCount(); ++i)
        sink = sink + font.GetGlyphs()[i].xadvance;
    // The input's own text, measured with its own glyphs, exercises the line fitting on glyph ids
    // the parser produced.
    const std::string text(bytes.begin(), bytes.end());
    Plinth::Utf8StringProxy proxy(text.c_str());
    Plinth::Utf8StringIterator iterator;
    iterator.Init(proxy);
    float spacing = 0.0f;
    sink = sink + font.MeasureString(iterator);
    sink = sink + font.GetLineLength(iterator, 2.0f, &spacing);
    return 0;
}
