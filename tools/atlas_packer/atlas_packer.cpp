#include "tools/atlas_packer/atlas_packer.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/render/texture_atlas.h"
#include "engine/image/texture_info.h"
#include "engine/image/image_file.h"
#include "engine/image/texture_converter.h"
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
    const uint64_t needed = uint64_t(width) * height * 4;
    if (block == nullptr || width == 0 || height == 0 || size < needed)
    {
        error = image.name + ": the decoded picture is incomplete";
        return false;
    }
    pixels.assign(block, block + needed);
    return true;
}

void WriteString(DataStreamWriter& writer, const std::string& text)
{
    writer.WriteValue(uint32_t(text.size()));
    writer.WriteBytes(text.data(), unsigned(text.size()));
}

// The byte layout the engine's atlas reader expects, field for field.
void WritePageRecord(DataStreamWriter& writer, TextureAtlasPage& page)
{
    const unsigned count = page.GetNodeCount();
    writer.WriteValue(uint32_t(count));
    std::vector<const TextureAtlasRec*> keyed;
    for (unsigned k = 0; k < count; ++k)
    {
        const TextureAtlasRec& node = *page.GetNode(k);
        writer.WriteValue(node.m_width);
        writer.WriteValue(node.m_height);
        writer.WriteValue(node.m_cell.left);
        writer.WriteValue(node.m_cell.top);
        writer.WriteValue(node.m_cell.right);
        writer.WriteValue(node.m_cell.bottom);
        writer.WriteValue(node.m_uMin);
        writer.WriteValue(node.m_vMin);
        writer.WriteValue(node.m_uMax);
        writer.WriteValue(node.m_vMax);
        for (unsigned pair = 0; pair < 2; ++pair)
        {
            writer.WriteValue(node.m_metrics[pair].x);
            writer.WriteValue(node.m_metrics[pair].y);
        }
        writer.WriteValue(node.m_index);
        writer.WriteValue(node.m_padding.x);
        writer.WriteValue(node.m_padding.y);
        for (const TextureAtlasRec* child : node.m_children)
            writer.WriteValue(child != nullptr ? int32_t(child->m_index) : int32_t(-1));
        if (node.HoldsImage())
            keyed.push_back(&node);
    }
    writer.WriteValue(uint32_t(keyed.size()));
    for (const TextureAtlasRec* node : keyed)
    {
        writer.WriteValue(uint8_t(sizeof(node->m_key.m_bytes)));
        writer.WriteBytes(node->m_key.m_bytes, sizeof(node->m_key.m_bytes));
        writer.WriteValue(node->m_index);
    }
}

bool WritePageTexture(TextureAtlasPage& page, Bytes& out)
{
    FileSystem_BasicMemFS scratch;
    const char name[] = "page";
    File file(name, FileOpenMode::Write | FileOpenMode::Truncate);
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
    SmartPtr<TextureAtlas> atlas(new TextureAtlas(pageSize, pageSize, padding, c_mode, false, 1));
    std::set<std::string> names;
    for (const Image& image : images)
    {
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
        if (atlas->FindItem(key) != nullptr)
        {
            error = image.name + ": its name hashes like another image's";
            return false;
        }
        if (atlas->AddTexture(pixels.data(), width, height, key) == nullptr)
        {
            error = image.name + ": does not fit a page of " + std::to_string(pageSize) + " with padding " +
                    std::to_string(padding);
            return false;
        }
    }

    // A picture that fit the page size but not with its padding leaves an empty page behind;
    // only pages holding images are written.
    std::vector<TextureAtlasPage*> pages;
    for (unsigned i = 0; i < atlas->GetPageCount(); ++i)
    {
        if (atlas->GetPage(i)->GetKeyCount() != 0)
            pages.push_back(atlas->GetPage(i));
    }

    DataStreamWriter writer(Endian::Little);
    writer.WriteValue(TextureAtlas::c_fileMagic);
    writer.WriteValue(uint32_t(atlas->GetPageWidth()));
    writer.WriteValue(uint32_t(atlas->GetPageHeight()));
    writer.WriteValue(uint32_t(atlas->GetDefaultPadding()));
    writer.WriteValue(uint32_t(c_mode));
    writer.WriteValue(uint8_t(0));
    writer.WriteValue(uint32_t(pages.size()));
    for (TextureAtlasPage* page : pages)
        WritePageRecord(writer, *page);

    output = Output();
    for (size_t i = 0; i < pages.size(); ++i)
    {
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
    if (writer.HasFailed())
    {
        error = "the atlas file could not be assembled";
        return false;
    }
    output.atlas.assign(writer.GetData(), writer.GetData() + writer.GetSize());
    return true;
}
} // namespace AtlasPackerTool
