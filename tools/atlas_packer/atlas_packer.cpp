/*
 * Turns encoded pictures into shared atlas pages and builds the resulting files in memory. Pack
 * decodes a picture to RGBA, lets the layout place it under a hash of its name, then streams a
 * little-endian header, the page records and the page names into the atlas file. Page pixels go
 * separately through the Tex3 writer. The sequence of stream writes is the file format, so it can
 * change only together with the reader. The caller's output stays untouched until every image has
 * been placed, and may be relied on only when Pack returns true.
 */
#include "tools/atlas_packer/atlas_packer.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/image_file.h"
#include "engine/image/texture_atlas_layout.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_info.h"
#include "engine/image/texture_writer.h"

#include <filesystem>
#include <memory>
#include <set>

using namespace Plinth;

namespace AtlasPackerTool
{
namespace
{
struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};
using DataPtr = std::unique_ptr<TextureSource::Data, DataDeleter>;

// Converted pixels go back through the converter's own cleanup instead of a plain delete, so the
// same Data type needs a second pointer type.
struct ConvertedDeleter
{
    void operator()(TextureSource::Data* data) const { TextureConverter::TryConvertCleanup(data); }
};
using ConvertedPtr = std::unique_ptr<TextureSource::Data, ConvertedDeleter>;

constexpr TextureAtlasTextureMode c_mode = TextureAtlasTextureMode_ABGR8888;

// The picture's pixels in the pages' format (R, G, B, A bytes), rows top first.
bool DecodeToPageFormat(const Image& image, Bytes& pixels, unsigned& width, unsigned& height,
                        std::string& error)
{
    DataPtr data(TextureFileFormat::FreeImageLib::Read(image.file.data(), uint32_t(image.file.size())));
    if (!data)
    {
        error = image.name + ": not a picture the image reader takes";
        return false;
    }
    const TextureInfo::PixelFormat target = GetTextureAtlasPixelFormat(c_mode);
    ConvertedPtr converted(TextureConverter::TryConvert(data.get(), target));
    // No conversion result is acceptable if the decoded picture already has the target format; its
    // data is then used directly. The source pointer borrows from one of the two owners, so both
    // must live until the pixels are copied.
    const TextureSource::Data* source = converted ? converted.get() : data.get();
    if (!converted && TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, target) != 0)
    {
        error = image.name + ": its pixel format does not convert to 8-bit RGBA";
        return false;
    }
    width = source->m_dataInfo.m_width;
    height = source->m_dataInfo.m_height;
    uint32_t size = 0;
    const uint8_t* block = source->GetLayer(0, 0, size);
    // Widened before multiplying, so large dimensions cannot wrap in 32 bits. A 40 x 20 picture
    // needs 3200 bytes, and a shorter layer is refused before the copy.
    const uint64_t needed = uint64_t(width) * height * 4;
    if (block == nullptr || width == 0 || height == 0 || size < needed)
    {
        error = image.name + ": the decoded picture is incomplete";
        return false;
    }
    pixels.assign(block, block + needed);
    return true;
}

// A 32-bit length comes first and no terminator follows: "page" is written as 4 and then its four
// bytes.
void WriteString(DataStreamWriter& writer, const std::string& text)
{
    writer.WriteValue(uint32_t(text.size()));
    writer.WriteBytes(text.data(), unsigned(text.size()));
}

bool WritePageTexture(const TextureAtlasPageLayout& page, Bytes& out)
{
    FileSystem_BasicMemFS scratch;
    const char name[] = "page";
    File file(name, FileOpenMode::Write | FileOpenMode::Truncate);
    // The file is closed before its size and bytes are read back, and the first failing step stops
    // the chain.
    if (!file.Open(&scratch) ||
        !TextureWriter::WriteTex3Format(file, SmartPtr<TextureSource>(page.GetPixelSource())) ||
        !file.Close())
        return false;
    const unsigned size = scratch.FileSize(name);
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData(name));
    if (size == 0xFFFFFFFFu || bytes == nullptr)
        return false;
    out.assign(bytes, bytes + size);
    return true;
}
} // namespace

std::string ImageNameOf(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

bool Pack(const std::vector<Image>& images, unsigned pageSize, unsigned padding, const std::string& baseName,
          Output& output, std::string& error)
{
    if (pageSize == 0 || pageSize > 4096)
    {
        error = "the page size must be 1 to 4096";
        return false;
    }
    TextureAtlasLayout atlas(pageSize, pageSize, padding, c_mode, false, 1);
    std::set<std::string> names;
    for (const Image& image : images)
    {
        // Checked before decoding and hashing, so a repeated name gets its own message instead of
        // the hash collision one below.
        if (!names.insert(image.name).second)
        {
            error = image.name + ": two images have this name";
            return false;
        }
        Bytes pixels;
        unsigned width = 0;
        unsigned height = 0;
        if (!DecodeToPageFormat(image, pixels, width, height, error))
            return false;
        const TextureAtlasRecHashType key = TextureAtlasRecHashType::FromImageName(image.name.c_str());
        // Items are found by hash, so two different names with an equal hash could not be told
        // apart in the atlas.
        if (atlas.FindItem(key) != nullptr)
        {
            error = image.name + ": its name hashes like another image's";
            return false;
        }
        if (atlas.AddTexture(pixels.data(), width, height, key) == nullptr)
        {
            error = image.name + ": does not fit a page of " + std::to_string(pageSize) + " with padding " +
                    std::to_string(padding);
            return false;
        }
    }

    // A picture that fit the page size but not with its padding leaves an empty page behind;
    // only pages holding images are written.
    std::vector<const TextureAtlasPageLayout*> pages;
    for (unsigned i = 0; i < atlas.GetPageCount(); ++i)
    {
        if (atlas.GetPage(i)->GetKeyCount() != 0)
            pages.push_back(atlas.GetPage(i));
    }

    DataStreamWriter writer(Endian::Little);
    writer.WriteValue(TextureAtlasLayout::c_fileMagic);
    writer.WriteValue(uint32_t(atlas.GetPageWidth()));
    writer.WriteValue(uint32_t(atlas.GetPageHeight()));
    writer.WriteValue(uint32_t(atlas.GetDefaultPadding()));
    writer.WriteValue(uint32_t(c_mode));
    writer.WriteValue(uint8_t(0));
    // Counts the filtered pages, and must equal the number of page records and of names that
    // follow.
    writer.WriteValue(uint32_t(pages.size()));
    for (const TextureAtlasPageLayout* page : pages)
        Write(writer, *page);

    output = Output();
    for (size_t i = 0; i < pages.size(); ++i)
    {
        // Numbers follow the filtered list, not the layout's own indices: if layout page 0 is
        // empty, page 1 becomes "_0". Names are streamed in the same order as the records above.
        const std::string name = baseName + "_" + std::to_string(i) + ".tex";
        WriteString(writer, name);
        output.pageNames.push_back(name);
        output.pages.emplace_back();
        if (!WritePageTexture(*pages[i], output.pages.back()))
        {
            error = name + ": the Tex3 writer failed";
            return false;
        }
    }
    // The single writes above are not checked; this one test covers them before the bytes are
    // taken.
    if (writer.HasFailed())
    {
        error = "the atlas file could not be assembled";
        return false;
    }
    output.atlas.assign(writer.GetData(), writer.GetData() + writer.GetSize());
    return true;
}
} // namespace AtlasPackerTool
