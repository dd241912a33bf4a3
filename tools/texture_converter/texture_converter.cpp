/*
 * Converts textures between byte buffers and moves those buffers to and from disk. Each conversion
 * decodes its input with the engine's readers, passes it through a converting or scaling source
 * where one is needed, and lets an engine writer fill a scratch in-memory file. TakeScratch then
 * closes that file and copies its bytes to the caller. Failures come back as false with a reason
 * in the error string.
 */
#include "tools/texture_converter/texture_converter.h"

#include "engine/core/file.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/texture_info.h"
#include "engine/image/image_file.h"
#include "engine/image/tex_file.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_scaler.h"
#include "engine/image/texture_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace Plinth;

namespace TextureConverterTool
{
namespace
{
using CD = TextureInfo::ChannelDescription;

struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};
using DataPtr = std::unique_ptr<TextureSource::Data, DataDeleter>;

// The writer and TakeScratch must use the same name, since the result is looked up by it after
// closing.
const char c_scratchName[] = "out";

// The bytes a scratch file received, or false when the stream could not be finished.
bool TakeScratch(FileSystem_BasicMemFS& scratch, File& file, Bytes& out)
{
    // Closing comes first, so the size and data are asked for only once the stream is finished.
    if (!file.Close())
        return false;
    const unsigned size = scratch.FileSize(c_scratchName);
    if (size == 0xFFFFFFFFu)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData(c_scratchName));
    // A null pointer is accepted for an empty file, where the range below is empty as well; with a
    // non-zero size it means the data could not be had in one piece.
    if (bytes == nullptr && size != 0)
        return false;
    out.assign(bytes, bytes + size);
    return true;
}

// A R G B in four one-byte groups: the bytes B, G, R, A that the PNG writer takes.
TextureInfo::PixelFormat PngWriterFormat()
{
    TextureInfo::PixelFormat format;
    // The list runs opposite to the bytes in memory: alpha stands first here and ends up as the
    // fourth byte.
    const uint8_t types[4] = {CD::CT_A, CD::CT_R, CD::CT_G, CD::CT_B};
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_typeAndSign = types[i];
        format.m_channels[i].m_bits = 8;
    }
    format.m_numberFormat.m_packed = uint8_t(3 << 4);
    return format;
}
} // namespace

bool ImageToTex3(const Bytes& image, Bytes& tex3, std::string& error)
{
    // The pointer owns what the reader returns, so the decoded picture is freed on each way out,
    // and null means the bytes could not be read.
    DataPtr data(TextureFileFormat::FreeImageLib::Read(image.data(), uint32_t(image.size())));
    if (!data)
    {
        error = "not a picture the image reader takes";
        return false;
    }
    FileSystem_BasicMemFS scratch;
    File file(c_scratchName, FileOpenMode::Write | FileOpenMode::Truncate);
    // The order matters: the file has to be open before it is written, and TakeScratch closes it
    // before copying.
    if (!file.Open(&scratch) || !TextureWriter::WriteTex3Format(file, data.get()) ||
        !TakeScratch(scratch, file, tex3))
    {
        error = "the Tex3 writer failed";
        return false;
    }
    return true;
}

bool Tex3ToPng(const Bytes& tex3, Bytes& png, std::string& error)
{
    // Only Tex3 is taken: the loader's chain alone would also accept older files and pictures.
    if (!DataPtr(TextureFileFormat::Tex3Format::Read(tex3.data(), uint32_t(tex3.size()))))
    {
        error = "not a Tex3 file";
        return false;
    }
    // The check above parsed the bytes only to identify them and dropped the result at once; the
    // loader here reads them again. The converter wraps it and supplies the same pixels in the PNG
    // writer's layout.
    SmartPtr<TextureSource> loader(TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size())));
    SmartPtr<TextureSource> converter(new TextureConverter(loader, PngWriterFormat()));
    // The pixels belong to the locked data, so the lock has to last until the PNG has been
    // written. Declared after the converter, it is also released before it.
    TextureSource::AutoLock lock(converter);
    uint32_t size = 0;
    // The lock is tested before each use. A failed one leaves a null pointer and zero sizes, which
    // the single check below then catches.
    const uint8_t* pixels = lock ? lock->GetLayer(0, 0, size) : nullptr;
    const unsigned width = lock ? lock->m_dataInfo.m_width : 0;
    const unsigned height = lock ? lock->m_dataInfo.m_height : 0;
    // The product is worked out in 64 bits: 32768 by 32768 pixels at 4 bytes is 4294967296, which
    // would wrap to 0 in 32 bits and let a short buffer pass.
    if (pixels == nullptr || width == 0 || height == 0 || uint64_t(size) < uint64_t(width) * height * 4)
    {
        error = "the texture's pixel format cannot be written as PNG";
        return false;
    }
    FileSystem_BasicMemFS scratch;
    File file(c_scratchName, FileOpenMode::Write | FileOpenMode::Truncate);
    // Tex3 rows run top first, as the picture did before it was converted.
    if (!file.Open(&scratch) || !WritePNGFile(pixels, width, height, file, true) ||
        !TakeScratch(scratch, file, png))
    {
        error = "the PNG writer failed";
        return false;
    }
    return true;
}

bool Tex3ToNextPow2(const Bytes& tex3, Bytes& out, std::string& error)
{
    if (!DataPtr(TextureFileFormat::Tex3Format::Read(tex3.data(), uint32_t(tex3.size()))))
    {
        error = "not a Tex3 file";
        return false;
    }
    SmartPtr<TextureSource> loader(TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size())));
    SmartPtr<TextureSource> scaler(new TextureSourceScaler(loader, TextureSourceScaler::RESIZE_NEXT_POW2));
    FileSystem_BasicMemFS scratch;
    File file(c_scratchName, FileOpenMode::Write | FileOpenMode::Truncate);
    // The scaler goes to the writer as a source and is not locked here, so a failure to resample
    // shows up as a failed write; that is why one message covers both.
    if (!file.Open(&scratch) || !TextureWriter::WriteTex3Format(file, scaler) || !TakeScratch(scratch, file, out))
    {
        error = "the texture could not be resampled and written";
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, Bytes& bytes, std::string& error)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        error = path + ": cannot read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    if (input.bad())
    {
        error = path + ": read failed";
        return false;
    }
    // The engine's readers take 32-bit lengths.
    if (bytes.size() > 0xFFFFFFFFu)
    {
        // The converters cast the size to uint32_t, and this limit keeps the cast exact:
        // 4294967296 bytes would otherwise be handed on as length 0.
        error = path + ": too large";
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const Bytes& bytes, std::string& error)
{
    std::error_code code;
    // Made absolute so that there is a parent folder to open: a bare "out.tex" has none of its own
    // and resolves against the current folder. A path ending in a separator has no file name and
    // is refused below.
    const std::filesystem::path target = std::filesystem::absolute(path, code);
    if (code || !target.has_filename())
    {
        error = path + ": not a file path";
        return false;
    }
    // The engine's folder file system writes to a temporary name and renames on close.
    FileSystem_Direct folder;
    folder.Initialise(target.parent_path().string().c_str(), false);
    File file(target.filename().string().c_str(), FileOpenMode::Write | FileOpenMode::Truncate);
    if (!file.Open(&folder))
    {
        error = path + ": cannot create";
        return false;
    }
    // Empty content counts as written without a call to Write, which leaves an empty file.
    const bool written = bytes.empty() || file.Write(bytes.data(), unsigned(bytes.size()));
    // Close is called whether or not the write succeeded, and its result is kept apart. The rename
    // happens there, so a full write followed by a failed close is still reported as a failure.
    const bool closed = file.Close();
    if (!written || !closed)
    {
        error = path + ": write failed";
        return false;
    }
    return true;
}
} // namespace TextureConverterTool
