#pragma once

#include "engine/image/texture_info.h"

#include <cstdint>

namespace Plinth
{
namespace OpenGL
{
class ExtensionSupportTester;
}

// One way of handing pixels to GL: the format and type of glTexImage2D (for a compressed format
// the internal format of glCompressedTexImage2D, and type 0) and the pixel layout it expects.
struct GLFormatEntry
{
    uint32_t m_glFormat = 0;
    uint32_t m_glType = 0;
    TextureInfo::PixelFormat m_pixelFormat;
};

// The formats every OpenGL ES 2.0 device takes.
struct GuaranteedPixelFormat_OpenGLES2
{
    static constexpr unsigned count = 4;
    static const GLFormatEntry formats[count];
};

namespace iPhone
{
// The formats this device's GL takes, sorted by PixelFormat::Compare, and the choice of the one a
// texture's pixels are uploaded in.
class GLFormatFinder
{
public:
    using FormatEntry = GLFormatEntry;

    // Built on first use on the render thread from the driver's answers. Asked on another thread
    // before that, it answers a table of the guaranteed formats only, which needs no GL: pixels
    // prepared against it are valid everywhere, merely not always the cheapest choice.
    static const GLFormatFinder* GetInstance();

    // A table from the driver's answers: the extension words, the GL_RENDERER and GL_VERSION texts
    // (null when unavailable) and the list of GL_COMPRESSED_TEXTURE_FORMATS.
    GLFormatFinder(const OpenGL::ExtensionSupportTester& extensions, const char* renderer,
                   const char* version, const int32_t* compressedFormats, unsigned compressedCount);
    // The guaranteed formats alone.
    GLFormatFinder();
    ~GLFormatFinder();
    GLFormatFinder(const GLFormatFinder&) = delete;
    GLFormatFinder& operator=(const GLFormatFinder&) = delete;

    // The entry with exactly this format; otherwise the uncompressed entry the format converts to
    // most cheaply (the earlier one on a tie); null for an empty table.
    const FormatEntry* FindBestFormat(const TextureInfo::PixelFormat& format) const;

    // Some drivers of one GPU family corrupt the 16-bit packed formats; all three texts must be
    // known for the test to apply.
    static bool ArePackedFormatsAllowed(const char* renderer, const char* version);

    unsigned GetCount() const { return m_count; }
    const FormatEntry& GetEntry(unsigned index) const { return m_entries[index]; }

private:
    void _SetEntries(const FormatEntry* entries, unsigned count);

    unsigned m_count = 0;
    FormatEntry* m_entries = nullptr;
};
} // namespace iPhone
} // namespace Plinth
