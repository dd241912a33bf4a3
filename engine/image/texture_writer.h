#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"

namespace Plinth
{
class File;

// Writes texture data as Tex3, the container the Tex3 reader reads back field for field.
class TextureWriter
{
public:
    // The file must be open for writing. False when it is not, when a block the description
    // promises is missing, or when any byte could not be written (the file is then incomplete
    // and the caller should not keep it).
    static bool WriteTex3Format(File& file, const TextureSource::Data* data);
    // Locks the source for the write; false also when it yields no data.
    static bool WriteTex3Format(File& file, const SmartPtr<TextureSource>& source);
};
} // namespace Plinth
