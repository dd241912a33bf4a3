// Feeds arbitrary bytes to the three locale readers and the language-tag parser. The first byte picks the
// target; the blob targets get their magic or marker put in front, so the table checks rather than the
// first four bytes see most inputs.

#include "engine/core/language_tag.h"
#include "engine/core/locale_data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using Plinth::Locale::LikelyLocaleSubtags;
using Plinth::Locale::IETF::LanguageTag;
using Plinth::Locale::IETF::RFC5646::SubTagRegistry;
using Plinth::Locale::UN_M49::LookupTable;

namespace
{

// Reading every returned text to its end lets the sanitizers see a text that leaves its blob.
volatile std::size_t g_sink = 0;

// Joins prefix and input into one array-new block that LoadBlob takes over; nothing here frees it,
// even after a refused load. The callers announce prefixSize + size bytes, so the last byte is
// allocated but neither set nor counted.
unsigned char* Block(const unsigned char* prefix, std::size_t prefixSize, const std::uint8_t* data,
                     std::size_t size)
{
    unsigned char* block = new unsigned char[prefixSize + size + 1];
    std::memcpy(block, prefix, prefixSize);
    std::memcpy(block + prefixSize, data, size);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // data[0] is read next, so an empty input stops here. The cap of 1048576 bytes also keeps size
    // + 12 well inside the unsigned int passed to LoadBlob.
    if (size == 0 || size > 1u << 20)
        return 0;
    const std::uint8_t target = data[0] % 4;
    ++data;
    --size;
    switch (target)
    {
    case 0:
    {
        static const unsigned char magic[] = {'L', 'S', 't', 1};
        LikelyLocaleSubtags likely;
        if (!likely.LoadBlob(Block(magic, 4, data, size), static_cast<unsigned int>(size + 4)))
            break;
        // GuessLikelyValues may re-point all three arguments into the blob, so each round starts
        // from fresh locals and measures the texts while likely still holds the block.
        for (const char* language : {"en", "zh", "", "und"})
        {
            const char* lang = language;
            const char* script = "";
            const char* region = "ZZ";
            likely.GuessLikelyValues(lang, script, region);
            g_sink = g_sink + std::strlen(lang) + std::strlen(script) + std::strlen(region);
        }
        break;
    }
    case 1:
    {
        static const unsigned char marker[] = {1, 2, 3, 4, 0, 0, 0, 1};
        LookupTable table;
        if (!table.LoadBlob(Block(marker, 8, data, size), static_cast<unsigned int>(size + 8)))
            break;
        // Three fixed codes, two looked up in the table and one taken from the input, high byte
        // first: bytes 0x01 0xA3 give 256 + 163 = 419. The size check covers the read of data[3];
        // shorter inputs use 0.
        const uint16_t codes[] = {1,
                                  419,
                                  484,
                                  table.ToRegionCode("MX"),
                                  table.ToRegionCode("US"),
                                  static_cast<uint16_t>(size > 3 ? data[2] << 8 | data[3] : 0)};
        for (uint16_t a : codes)
            for (uint16_t b : codes)
                table.RegionAContainsB(a, b);
        table.RegionCodesMatch("419", "mx");
        break;
    }
    case 2:
    {
        static const unsigned char marker[] = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        SubTagRegistry registry;
        if (!registry.LoadBlob(Block(marker, 12, data, size), static_cast<unsigned int>(size + 12)))
            break;
        g_sink = g_sink + std::strlen(registry.SwapRedundant("zh-min-nan"));
        LanguageTag tag;
        // The text carries a language, extlang, script, region and two variants, so one call gives
        // Canonicalize a subtag of each of these kinds.
        if (tag.Parse("zh-yue-Hant-HK-heploc-1996"))
            registry.Canonicalize(tag);
        break;
    }
    default:
    {
        // The copy gives Parse the closing zero that raw input lacks; a zero byte within the input
        // ends the text early. Parse's result is ignored, so the calls below also run on a tag it
        // refused.
        const std::string text(reinterpret_cast<const char*>(data), size);
        LanguageTag request;
        request.Parse(text.c_str());
        request.GuessMissingSubtags();
        LanguageTag candidates[2];
        candidates[0].Parse("en-a-bcd-x-y");
        candidates[1].Parse("zh-min");
        request.CountRemovalsRequired(candidates[0]);
        candidates[1].CountRemovalsRequired(request);
        request.SelectBestTag(candidates, candidates + 2);
        break;
    }
    }
    return 0;
}
