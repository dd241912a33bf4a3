/*
 * Converts a drawing in memory: the engine's SVG reader rasterises it at the requested scale, the
 * Tex3 writer streams the pixels into a scratch in-memory file, and the bytes are copied out from
 * there. Each stage runs only if the one before succeeded, and each failure sets its own reason.
 */
#include "tools/svg_rasteriser/svg_rasteriser.h"

#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/texture_writer.h"
#include "engine/resources/vector_image_texture.h"

#include <memory>
#include <string>

using namespace Plinth;

namespace SvgRasteriserTool
{
namespace
{
struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};

const char c_scratchName[] = "out";
} // namespace

unsigned MaxPixelsPerUnit()
{
    return TextureFileFormat::SVGFormat::c_maxPixelsPerUnit;
}

bool SvgToTex3(const Bytes& svg, Bytes& tex3, std::string& error, unsigned pixelsPerUnit)
{
    if (pixelsPerUnit == 0 || pixelsPerUnit > MaxPixelsPerUnit())
    {
        error = "the scale must be 1 to " + std::to_string(MaxPixelsPerUnit()) + " pixels per unit";
        return false;
    }
    std::unique_ptr<TextureSource::Data, DataDeleter> data(
        TextureFileFormat::SVGFormat::ReadAtScale(svg.data(), uint32_t(svg.size()), pixelsPerUnit));
    if (!data)
    {
        error = "not an SVG document";
        return false;
    }
    // A document can parse and still have no pixels, as with a viewBox of "0 0 0 10", so this is
    // reported apart from a parse failure.
    if (data->m_dataInfo.m_width == 0 || data->m_dataInfo.m_height == 0)
    {
        error = "the drawing has no area (give the root a viewBox)";
        return false;
    }
    FileSystem_BasicMemFS scratch;
    File file(c_scratchName, FileOpenMode::Write | FileOpenMode::Truncate);
    if (!file.Open(&scratch) || !TextureWriter::WriteTex3Format(file, data.get()) || !file.Close())
    {
        error = "the Tex3 writer failed";
        return false;
    }
    const unsigned size = scratch.FileSize(c_scratchName);
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData(c_scratchName));
    // The largest 32-bit value is taken as "no size", so it must be ruled out before it is used as
    // a length.
    if (size == 0xFFFFFFFFu || bytes == nullptr)
    {
        error = "the Tex3 writer failed";
        return false;
    }
    // The copy is needed because the scratch file system ends with this function. The caller's
    // buffer is changed only here, after the last check.
    tex3.assign(bytes, bytes + size);
    return true;
}
} // namespace SvgRasteriserTool
