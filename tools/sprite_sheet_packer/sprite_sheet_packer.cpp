/*
 * Turns a list of SVG drawings into the bytes of one texture page and of the sheet file that
 * describes it, all in memory; the caller puts them on disk. Pack drives the work: it checks its
 * arguments and names, has Rasterise fill one Frame per drawing, lets the atlas place the frames
 * largest first, and reads each place back into its Frame. WriteTexture then serialises the page
 * and WriteSheet the list of frames. Sizes are held in pixels throughout and divided back to units
 * only as the sheet is written.
 */
#include "tools/sprite_sheet_packer/sprite_sheet_packer.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_atlas_layout.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_info.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_writer.h"
#include "tools/svg_rasteriser/svg_rasteriser.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace Plinth;

namespace SpriteSheetPackerTool
{
namespace
{
// Used both for the atlas and for the format Rasterise converts to, so the two agree. Rasterise
// also counts on 4 bytes a pixel, which a change of mode must respect.
constexpr TextureAtlasTextureMode c_mode = TextureAtlasTextureMode_ABGR8888;
// The reader's limits and markers (game/core/sprite_frame_cache.h).
constexpr uint32_t c_sheetVersion = 3;
constexpr uint32_t c_recordKind = 1;
constexpr uint32_t c_lastRecordKind = 5;
// Bounds frame names and the whole texture path: "textures/" and ".tex" take 13 bytes, which
// leaves 242 for the sheet's name.
constexpr size_t c_longestName = 255;

struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};
// A converted image goes back through the converter's own cleanup, not through delete, hence a
// second deleter type.
struct ConvertedDeleter
{
    void operator()(TextureSource::Data* data) const { TextureConverter::TryConvertCleanup(data); }
};

// One drawing on its way through Pack. The drawing pointer borrows from the caller's list, while
// the pixels are the frame's own copy.
struct Frame
{
    const Drawing* drawing = nullptr;
    Bytes pixels;
    unsigned width = 0;
    unsigned height = 0;
    // Its place on the page, in pixels.
    unsigned x = 0;
    unsigned y = 0;
};

// The drawing rasterised by the engine, exactly as the game would draw the file, in the page's
// format (R, G, B, A bytes), rows top first.
bool Rasterise(const Drawing& drawing, unsigned pixelsPerUnit, Frame& frame, std::string& error)
{
    Bytes tex3;
    if (!SvgRasteriserTool::SvgToTex3(drawing.svg, tex3, error, pixelsPerUnit))
    {
        error = drawing.frameName + ": " + error;
        return false;
    }
    // The Tex3 reader's data points into the file's bytes, which outlive it here.
    std::unique_ptr<TextureSource::Data, DataDeleter> data(
        TextureLoader::ReadTextureData(tex3.data(), uint32_t(tex3.size())));
    if (!data)
    {
        error = drawing.frameName + ": the rasterised drawing does not read back";
        return false;
    }
    const TextureInfo::PixelFormat target = GetTextureAtlasPixelFormat(c_mode);
    std::unique_ptr<TextureSource::Data, ConvertedDeleter> converted(
        TextureConverter::TryConvert(data.get(), target));
    // No converted image means either that the pixels already had the target format, and are used
    // as read, or that the conversion failed; the format comparison below tells the two apart.
    const TextureSource::Data* source = converted ? converted.get() : data.get();
    if (!converted && TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, target) != 0)
    {
        error = drawing.frameName + ": its pixels do not convert to 8-bit RGBA";
        return false;
    }
    frame.drawing = &drawing;
    frame.width = source->m_dataInfo.m_width;
    frame.height = source->m_dataInfo.m_height;
    uint32_t size = 0;
    const uint8_t* block = source->GetLayer(0, 0, size);
    // Widened before multiplying, so large sides cannot wrap around. A 20 x 6 frame needs 480
    // bytes; a side of zero gives 0 and is refused.
    const uint64_t needed = uint64_t(frame.width) * frame.height * 4;
    if (block == nullptr || needed == 0 || size < needed)
    {
        error = drawing.frameName + ": the rasterised drawing is incomplete";
        return false;
    }
    // Copied, because both images are freed when this function returns.
    frame.pixels.assign(block, block + needed);
    return true;
}

// The Tex3 writer writes to a File, so it is given one in a memory file system, whose contents are
// then copied out before that file system goes away.
bool WriteTexture(const TextureAtlasPageLayout& page, Bytes& out)
{
    FileSystem_BasicMemFS scratch;
    const char name[] = "sheet";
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

// A 32-bit byte count, then the bytes with no terminator: "hud" is written as 3 and three letters.
void WriteName(DataStreamWriter& writer, const std::string& name)
{
    writer.WriteValue(uint32_t(name.size()));
    writer.WriteBytes(name.data(), unsigned(name.size()));
}

// Takes two corners, not a corner and a size; the second lies just past the last pixel.
void WriteRect(DataStreamWriter& writer, float x0, float y0, float x1, float y1)
{
    writer.WriteValue(x0);
    writer.WriteValue(y0);
    writer.WriteValue(x1);
    writer.WriteValue(y1);
}

// The words the reader skips; zero, so two builds of one sheet are the same bytes.
void WriteSkipped(DataStreamWriter& writer)
{
    writer.WriteValue(uint32_t(0));
}

// Frames in the order they were given, placed by their pixels on the page; each is drawn at its
// size in units, unrotated, unshifted.
void WriteSheet(DataStreamWriter& writer, const std::string& texturePath, unsigned pagePixels,
                unsigned pixelsPerUnit, const std::vector<Frame>& frames)
{
    writer.WriteValue(c_sheetVersion);
    WriteName(writer, texturePath);
    writer.WriteValue(int32_t(pagePixels));
    writer.WriteValue(int32_t(pagePixels));
    for (const Frame& frame : frames)
    {
        const float pixelWidth = float(frame.width);
        const float pixelHeight = float(frame.height);
        // Whole-number division: 40 pixels at 2 pixels a unit give 20 units. It is exact because
        // drawings are rasterised at whole units times the scale.
        const float width = float(frame.width / pixelsPerUnit);
        const float height = float(frame.height / pixelsPerUnit);
        // Fields carry no tags, so their order and widths are the format: one added, dropped or
        // resized shifts everything the reader takes after it.
        writer.WriteValue(c_recordKind);
        WriteName(writer, frame.drawing->frameName);
        WriteSkipped(writer);
        WriteRect(writer, float(frame.x), float(frame.y), float(frame.x) + pixelWidth,
                  float(frame.y) + pixelHeight);
        WriteSkipped(writer);
        writer.WriteValue(0.0f);
        writer.WriteValue(0.0f);
        WriteSkipped(writer);
        writer.WriteValue(uint32_t(0));
        WriteSkipped(writer);
        WriteRect(writer, 0.0f, 0.0f, width, height);
        WriteSkipped(writer);
        writer.WriteValue(width);
        writer.WriteValue(height);
    }
    // The file holds no count of frames, so this marker is what ends the list.
    writer.WriteValue(c_lastRecordKind);
}
} // namespace

std::string FrameNameOf(const std::string& svgPath)
{
    // A drawing named for a picture of another kind ("heart_sml.jpg.svg") keeps that name, since the
    // game asks for some frames by it.
    const std::string stem = std::filesystem::path(svgPath).stem().string();
    // The extension left after ".svg" is gone: "heart_sml.jpg.svg" leaves "heart_sml.jpg" and is
    // kept, "lab.v2.svg" leaves ".v2" and becomes "lab.v2.png". The match is case-sensitive.
    const std::string kind = std::filesystem::path(stem).extension().string();
    if (kind == ".jpg" || kind == ".png")
        return stem;
    return stem + ".png";
}

std::string TexturePathOf(const std::string& sheetName)
{
    return "textures/" + sheetName + ".tex";
}

std::string SheetPathOf(const std::string& sheetName)
{
    return "binaries/" + sheetName + ".bin";
}

// The output stays untouched until every frame has its place; a failure after that can leave it
// partly filled, so it is to be used only when this returns true.
bool Pack(const std::vector<Drawing>& drawings, const std::string& sheetName, unsigned pageSize,
          unsigned padding, Output& output, std::string& error, unsigned pixelsPerUnit)
{
    // Comes first because the scale multiplies the page size below and divides the frame sizes in
    // WriteSheet.
    if (pixelsPerUnit == 0 || pixelsPerUnit > SvgRasteriserTool::MaxPixelsPerUnit())
    {
        error = "the scale must be 1 to " + std::to_string(SvgRasteriserTool::MaxPixelsPerUnit()) +
                " pixels per unit";
        return false;
    }
    // The limit applies to pixels, not units: 2048 units at scale 3 make 6144 and are refused.
    // Once it has passed, the product fits an unsigned.
    if (pageSize == 0 || uint64_t(pageSize) * pixelsPerUnit > 4096)
    {
        error = "the page must be 1 to 4096 pixels a side";
        return false;
    }
    const unsigned pagePixels = pageSize * pixelsPerUnit;
    if (sheetName.empty() || sheetName.find_first_of("/\\.") != std::string::npos)
    {
        error = "the sheet needs a plain name, without folders or extension";
        return false;
    }
    const std::string texturePath = TexturePathOf(sheetName);
    if (texturePath.size() > c_longestName)
    {
        error = "the sheet's name is too long";
        return false;
    }

    std::vector<Frame> frames(drawings.size());
    std::set<uint32_t> names;
    for (size_t i = 0; i < drawings.size(); ++i)
    {
        const std::string& name = drawings[i].frameName;
        // The hash and the atlas key take C strings, which would end at an embedded null byte and
        // see a shorter name.
        if (name.empty() || name.size() > c_longestName || name.find('\0') != std::string::npos)
        {
            error = "\"" + name + "\": a frame name must have 1 to 255 bytes";
            return false;
        }
        // Hashes are compared instead of names, so "a.png" and "A.PNG" clash, as would two
        // different names that happened to share a hash.
        if (!names.insert(FileStringHash(name.c_str())).second)
        {
            error = name + ": two frames have this name";
            return false;
        }
        if (!Rasterise(drawings[i], pixelsPerUnit, frames[i], error))
            return false;
    }

    // Largest first packs the tree tightest; the sheet still lists the frames in the order given.
    std::vector<Frame*> bySize;
    // These pointers reach into frames, which must not grow or be reordered from here on.
    for (Frame& frame : frames)
        bySize.push_back(&frame);
    // Stable, so frames with equal longer sides keep the order given and the same input gives the
    // same page.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const Frame* a, const Frame* b)
                     { return std::max(a->width, a->height) > std::max(b->width, b->height); });
    // Frame sizes are whole units and the padding too, so every cell of the tree starts on a block
    // of the scale.
    TextureAtlasLayout atlas(pagePixels, pagePixels, padding * pixelsPerUnit, c_mode, false, 1);
    for (Frame* frame : bySize)
    {
        const TextureAtlasRecHashType key =
            TextureAtlasRecHashType::FromImageName(frame->drawing->frameName.c_str());
        TextureAtlasRec* node = atlas.AddTexture(frame->pixels.data(), frame->width, frame->height, key);
        // The sheet names a single texture, so a frame placed on any page but the first counts as
        // not fitting.
        if (node == nullptr || node->m_page != atlas.GetPage(0))
        {
            error = frame->drawing->frameName + ": the frames do not fit one page of " +
                    std::to_string(pageSize) + " with padding " + std::to_string(padding) +
                    (pixelsPerUnit > 1 ? " at " + std::to_string(pixelsPerUnit) + " pixels per unit" : "");
            return false;
        }
        // The cell includes the padding, so the frame's own pixels start further in: a cell at 24
        // with a padding of 2 puts them at 26.
        frame->x = node->m_cell.left + unsigned(node->m_padding.x);
        frame->y = node->m_cell.top + unsigned(node->m_padding.y);
    }

    output = Output();
    output.texturePath = texturePath;
    TextureAtlasPageLayout* page = atlas.GetPage(0);
    // An empty list of drawings skips both loops above and is turned down here.
    if (page == nullptr)
    {
        error = "the sheet has no frames";
        return false;
    }
    if (!WriteTexture(*page, output.texture))
    {
        error = texturePath + ": the Tex3 writer failed";
        return false;
    }
    // The byte order is fixed, whatever machine runs the tool.
    DataStreamWriter writer(Endian::Little);
    WriteSheet(writer, texturePath, pagePixels, pixelsPerUnit, frames);
    // The single writes go unchecked; the writer is asked once, after the last of them.
    if (writer.HasFailed())
    {
        error = "the sheet file could not be assembled";
        return false;
    }
    output.sheet.assign(writer.GetData(), writer.GetData() + writer.GetSize());
    return true;
}
} // namespace SpriteSheetPackerTool
