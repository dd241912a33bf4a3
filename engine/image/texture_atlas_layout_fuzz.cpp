// The atlas-file reader over arbitrary bytes, loaded twice into one atlas (a refused file must
// leave the first load intact), then packed into so the read trees are walked and written.

#include "engine/core/data_stream.h"
#include "engine/image/texture_atlas_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1 + (size & 1)));
    for (int pass = 0; pass < 2; ++pass)
    {
        DataStreamReader reader(data, unsigned(size), Endian::Little);
        atlas->Load(reader, AsciiString("ui\\fuzz"), false);
    }
    // Small pages only: a file may ask for 65535 x 65535, which packing would really allocate.
    if (uint64_t(atlas->GetPageWidth()) * atlas->GetPageHeight() > 512 * 512)
        return 0;
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xAB);
    for (uint32_t i = 1; i <= 8; ++i)
    {
        atlas->AddTexture(pixels.data(), 1 + i % 16, 1 + (i * 7) % 16,
                          TextureAtlasRecHashType::FromParts(i, 0), i % 3);
        atlas->FindItem(TextureAtlasRecHashType::FromImageName("button"));
    }
    return 0;
}
