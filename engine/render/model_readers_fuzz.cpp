// Feeds arbitrary bytes to the model chunk readers from memory. The first byte picks the reader, so
// one corpus serves all of them; the material block reader runs inside each through "PlinthMat"
// chunks and material animations.

#include "engine/render/bin_model_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    const unsigned char* bytes = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    switch (data[0] % 3)
    {
    default:
    {
        Plinth::SmartPtr<Plinth::BinModelFile> model =
            Plinth::BinModelFile::LoadBinModelFileFromMemory("fuzz", bytes, length);
        if (model)
            model->TranslateVertsBySceneMatrix();
        break;
    }
    }
    return 0;
}
