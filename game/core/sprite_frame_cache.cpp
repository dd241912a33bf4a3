#include "game/core/sprite_frame_cache.h"

#include "engine/core/colour.h"
#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"

#include <algorithm>
#include <cstring>

using Plinth::AsciiString;
using Plinth::SmartPtr;
using Plinth::Texture2D;

namespace Kelm
{
namespace
{
// One frame record as the file gives it.
struct FrameRecord
{
    std::string name;
    SpriteFrame::Rect texturePixels;
    _Vector2<float> offset;
    bool rotated = false;
    SpriteFrame::Rect rect;
    _Vector2<float> sourceSize;
};

struct SheetFile
{
    std::string textureName;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FrameRecord> frames;
};

// The bytes of a record after its name, up to the kind of the next record.
constexpr unsigned c_recordFieldBytes = 72;

// A name of `length` bytes, the length already checked against the limit and the bytes left;
// false when it holds a NUL byte, where its hash and its path would stop.
bool ReadName(Plinth::DataStreamReader& reader, uint32_t length, std::string& name)
{
    name.resize(length);
    return reader.ReadBytes(name.data(), length) && name.find('\0') == std::string::npos;
}

void ReadRect(Plinth::DataStreamReader& reader, SpriteFrame::Rect& rect)
{
    reader.ReadValue(rect.x0);
    reader.ReadValue(rect.y0);
    reader.ReadValue(rect.x1);
    reader.ReadValue(rect.y1);
}

void Skip(Plinth::DataStreamReader& reader)
{
    uint32_t ignored = 0;
    reader.ReadValue(ignored);
}

// Reads the whole file before anything is loaded, so a refused file changes nothing. Every read
// is checked against the bytes left; a file that ends before its closing kind keeps the records
// it completed.
bool ParseSheet(const void* bytes, unsigned size, uint32_t version, SheetFile& sheet)
{
    Plinth::DataStreamReader reader(bytes, size, Plinth::Endian::Little);
    uint32_t fileVersion = 0;
    reader.ReadValue(fileVersion);
    if (reader.HasOverrun() || fileVersion != version)
        return false;
    uint32_t length = 0;
    reader.ReadValue(length);
    if (reader.HasOverrun() || length == 0 || length > SpriteFrameCache::c_longestName ||
        length > reader.GetRemaining() || !ReadName(reader, length, sheet.textureName))
        return false;
    reader.ReadValue(sheet.width);
    reader.ReadValue(sheet.height);
    if (reader.HasOverrun() || sheet.width <= 0 || sheet.height <= 0)
        return false;

    uint32_t kind = SpriteFrameCache::c_lastRecordKind;
    reader.ReadValue(kind);
    // Every record takes at least 80 bytes, so the loop ends with the data.
    while (!reader.HasOverrun() && kind != SpriteFrameCache::c_lastRecordKind)
    {
        if (reader.GetRemaining() < 4)
            break;
        FrameRecord record;
        reader.ReadValue(length);
        if (length > SpriteFrameCache::c_longestName)
            return false;
        // A record cut short is dropped with the rest of the data.
        if (uint64_t(reader.GetRemaining()) < uint64_t(length) + c_recordFieldBytes)
            break;
        if (!ReadName(reader, length, record.name))
            return false;
        Skip(reader);
        ReadRect(reader, record.texturePixels);
        Skip(reader);
        reader.ReadValue(record.offset.x);
        reader.ReadValue(record.offset.y);
        Skip(reader);
        uint32_t rotated = 0;
        reader.ReadValue(rotated);
        record.rotated = rotated != 0;
        Skip(reader);
        ReadRect(reader, record.rect);
        Skip(reader);
        reader.ReadValue(record.sourceSize.x);
        reader.ReadValue(record.sourceSize.y);
        sheet.frames.push_back(std::move(record));
        if (reader.GetRemaining() < 4)
            break;
        reader.ReadValue(kind);
    }
    return true;
}

// Where the texture a sheet names is found: the name itself, the name with ".tex" for its
// extension, or that under "textures/". A name from the file becomes a path only when it stays
// inside its mount.
bool ResolveTextureName(const std::string& stored, AsciiString& resolved)
{
    if (!Plinth::IsMountRelativePath(stored.c_str()))
        return false;
    if (Plinth::File::Exists(stored.c_str()))
    {
        resolved = stored.c_str();
        return true;
    }
    std::string name = stored;
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    name += ".tex";
    if (!Plinth::File::Exists(name.c_str()))
        name = "textures/" + name;
    if (!Plinth::IsMountRelativePath(name.c_str()))
        return false;
    resolved = name.c_str();
    return true;
}

SmartPtr<Texture2D> LoadSheetTexture(const AsciiString& path)
{
    SmartPtr<Plinth::Texture> texture;
    {
        Plinth::TextureDefaultsScope defaults;
        defaults.SetMagFilter(Plinth::TextureSamplerSettings::TEXTURE_FILTER_LINEAR);
        texture = LoadArtTexture(path._GetPtr());
    }
    // The texture manager hands out 2D textures only.
    if (!texture || texture->m_dataInfo.m_textureType != Plinth::TextureInfo::TEXTURE_TYPE_2D)
        return SmartPtr<Texture2D>();
    return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture.GetPtr()));
}

uint32_t HandleOf(const AsciiString& path, const char* prefix)
{
    std::string key = path._GetPtr();
    if (prefix != nullptr)
        key += prefix;
    return FileStringHash(key.c_str());
}

// Alphabetical, byte by byte: AsciiString's own order puts shorter texts first, which is no order
// for a list a person reads.
void SortAlphabetically(std::vector<AsciiString>& names)
{
    std::sort(names.begin(), names.end(),
              [](const AsciiString& a, const AsciiString& b)
              { return std::strcmp(a._GetPtr(), b._GetPtr()) < 0; });
}

std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// A copy of the frame changed by the modifiers after the "@", applied in a fixed order whatever
// their order in the text; unknown ones are ignored.
SmartPtr<SpriteFrame> MakeVariant(const SpriteFrame& found, const std::string& modifiers)
{
    bool flipX = false;
    bool flipY = false;
    bool doubled = false;
    bool halved = false;
    const std::string lowered = Lowered(modifiers);
    size_t start = 0;
    while (start <= lowered.size())
    {
        size_t end = lowered.find(',', start);
        if (end == std::string::npos)
            end = lowered.size();
        const std::string token = lowered.substr(start, end - start);
        flipX |= token == "flipx";
        flipY |= token == "flipy";
        doubled |= token == "2x";
        halved |= token == "0.5x";
        start = end + 1;
    }
    SmartPtr<SpriteFrame> variant(new SpriteFrame(found));
    SpriteFrame::Rect& rect = variant->m_rect;
    if (flipX)
        std::swap(variant->m_uFrom, variant->m_uTo);
    if (flipY)
        std::swap(variant->m_vFrom, variant->m_vTo);
    if (doubled)
    {
        rect.x1 = rect.x0 + 2.0f * (rect.x1 - rect.x0);
        rect.y1 = rect.y0 + 2.0f * (rect.y1 - rect.y0);
    }
    if (halved)
    {
        rect.x1 = rect.x0 + 0.5f * (rect.x1 - rect.x0);
        rect.y1 = rect.y0 + 0.5f * (rect.y1 - rect.y0);
    }
    return variant;
}
} // namespace

SpriteFrame::~SpriteFrame() = default;

void SpriteFrame::AddToBatch(const std::string& name, const _Vector2<float>& position, Batch* batch,
                             int layer)
{
    if (batch == nullptr)
        return;
    const SmartPtr<SpriteFrame> frame = Singleton<SpriteFrameCache>::Create()->spriteFrameByName(name);
    if (!frame)
        return;
    batch->Add(layer, frame->m_texture, position, Colour::White, frame->m_rect.x1 - frame->m_rect.x0,
               frame->m_rect.y1 - frame->m_rect.y0, frame->m_uFrom, frame->m_uTo, frame->m_vFrom,
               frame->m_vTo, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
               Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

AsciiString NormalizeSpriteSheetFilePath(const AsciiString& name)
{
    static const char c_description[] = ".plist";
    if (name.IsEmpty() || !name.EndsWithI(c_description, sizeof(c_description) - 1))
        return name;
    std::string base = name._GetPtr();
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    base.resize(base.rfind('.'));
    return AsciiString(("binaries/" + base + ".bin").c_str());
}

SpriteFrameCache::~SpriteFrameCache() = default;

uint32_t SpriteFrameCache::addSpriteFramesWithFile(const AsciiString& name, Texture2D* texture,
                                                   const char* prefix)
{
    if (name.IsEmpty())
        return 0;
    return readSpriteFramesFromBinaryFile(NormalizeSpriteSheetFilePath(name), name, c_fileVersion, texture,
                                          prefix);
}

uint32_t SpriteFrameCache::readSpriteFramesFromBinaryFile(const AsciiString& path, const AsciiString& name,
                                                          uint32_t version, Texture2D* texture,
                                                          const char* prefix)
{
    const uint32_t handle = HandleOf(path, prefix);
    // The file and its texture are read unlocked: a texture's load is long, and the main thread
    // looks frames up meanwhile.
    if (IsSheetLoaded(handle))
        return 0;

    SheetFile sheet;
    {
        Plinth::File file(path._GetPtr(), Plinth::FileOpenMode::Read, 0u);
        if (!file.Load())
            return 0;
        const bool parsed = ParseSheet(file.Data(), file.Size(), version, sheet);
        file.Unload();
        if (!parsed)
            return 0;
    }
    AsciiString textureName;
    if (!ResolveTextureName(sheet.textureName, textureName))
        return 0;

    SmartPtr<Texture2D> sheetTexture =
        texture != nullptr ? SmartPtr<Texture2D>(texture) : LoadSheetTexture(textureName);
    const float width = float(sheet.width);
    const float height = float(sheet.height);
    const std::string namePrefix = prefix != nullptr ? prefix : "";
    std::vector<SmartPtr<SpriteFrame>> frames;
    frames.reserve(sheet.frames.size());
    for (const FrameRecord& record : sheet.frames)
    {
        SmartPtr<SpriteFrame> frame(new SpriteFrame());
        frame->m_texture = sheetTexture;
        frame->m_textureSize = _Vector2<float>(width, height);
        frame->m_sheetHandle = handle;
        frame->m_name = namePrefix + record.name;
        frame->m_uFrom = record.texturePixels.x0 / width;
        frame->m_vFrom = record.texturePixels.y0 / height;
        frame->m_uTo = record.texturePixels.x1 / width;
        frame->m_vTo = record.texturePixels.y1 / height;
        frame->m_offset = record.offset;
        frame->m_rotated = record.rotated;
        frame->m_rect = record.rect;
        frame->m_sourceSize = record.sourceSize;
        if (record.rotated)
        {
            const SpriteFrame::Rect& r = record.rect;
            frame->m_rect.x1 = r.x0 + (r.y1 - r.y0);
            frame->m_rect.y1 = r.y0 + (r.x1 - r.x0);
        }
        frames.push_back(std::move(frame));
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Another thread read the same sheet meanwhile: its frames stand, as a second read's would.
        if (m_sheetTextures.count(handle) != 0)
            return 0;
        for (SmartPtr<SpriteFrame>& frame : frames)
            m_frames[FileStringHash(frame->m_name.c_str())] = std::move(frame);
        // A name asked for before its sheet was loaded would otherwise stay unknown for good.
        for (auto entry = m_frames.begin(); entry != m_frames.end();)
            entry = entry->second ? std::next(entry) : m_frames.erase(entry);
        m_sheetTextures[handle] = sheetTexture;
        m_sheetNames[handle] = name;
    }
    const std::vector<AsciiString> paths = {path};
    {
        std::lock_guard<std::recursive_mutex> telling(m_tellLock);
        m_sheetRead.Dispatch(paths);
    }
    return handle;
}

uint32_t SpriteFrameCache::getSpriteSheetHandle(const AsciiString& name) const
{
    return HandleOf(NormalizeSpriteSheetFilePath(name), nullptr);
}

SmartPtr<SpriteFrame> SpriteFrameCache::spriteFrameByName(const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return FindFrameLocked(name);
}

SmartPtr<SpriteFrame> SpriteFrameCache::FindFrameLocked(const std::string& name)
{
    const uint32_t hash = FileStringHash(name.c_str());
    const auto known = m_frames.find(hash);
    if (known != m_frames.end())
        return known->second;

    const size_t at = name.find('@');
    const std::string base = name.substr(0, at);
    const std::string stem = base.substr(0, base.find('.'));
    SmartPtr<SpriteFrame> found;
    for (const std::string& candidate : {base, stem + ".png", stem + ".tga"})
    {
        const auto entry = m_frames.find(FileStringHash(candidate.c_str()));
        if (entry != m_frames.end() && entry->second)
        {
            found = entry->second;
            break;
        }
    }
    if (found && at != std::string::npos)
        found = MakeVariant(*found, name.substr(at + 1));
    // Whoever asks draws nothing in its place, which no picture shows as a fault; the name is told
    // once, as a sheet read later forgets the miss and the next draw asks again.
    if (!found && m_reportedMissing.insert(hash).second)
        Plinth::PlatformLog(("Sprite frames: no loaded sheet holds the frame " + name).c_str());
    m_frames[hash] = found;
    return found;
}

void SpriteFrameCache::removeSpritesheet(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // By handle rather than by texture: two sheets may share one texture, and each keeps its own
    // frames until it is removed itself. Variants copy the handle of the frame they came from.
    for (auto entry = m_frames.begin(); entry != m_frames.end();)
    {
        SpriteFrame* frame = entry->second.GetPtr();
        if (frame != nullptr && frame->m_sheetHandle == handle)
        {
            frame->m_texture.Clear();
            entry = m_frames.erase(entry);
        }
        else
            ++entry;
    }
    m_sheetTextures.erase(handle);
    m_sheetNames.erase(handle);
}

void SpriteFrameCache::GetSpriteSheetNames(std::vector<AsciiString>& names) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [handle, name] : m_sheetNames)
        names.push_back(name);
    SortAlphabetically(names);
}

void SpriteFrameCache::GetSpriteFrameNames(std::vector<AsciiString>& names) const
{
    std::vector<AsciiString> collected;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [hash, frame] : m_frames)
    {
        if (frame)
            collected.emplace_back(frame->m_name.c_str());
    }
    SortAlphabetically(collected);
    names = std::move(collected);
}

void SpriteFrameCache::GetDropDownSource(const AsciiString& listName, std::vector<AsciiString>& items) const
{
    if (listName.EqualsI(AsciiString("SpriteSheetNames")))
        GetSpriteSheetNames(items);
    else if (listName.EqualsI(AsciiString("SpriteFrameNames")))
        GetSpriteFrameNames(items);
}

void InstallSpriteFrameSource()
{
    Plinth::Lattice::SpriteFrameSource frames;
    frames.ReadSheet = [](const Plinth::AsciiString& sheet)
    { Singleton<SpriteFrameCache>::Create()->addSpriteFramesWithFile(sheet); };
    frames.FindFrame = [](const Plinth::AsciiString& name, Plinth::Lattice::SpriteFrameInfo& out)
    {
        return Singleton<SpriteFrameCache>::Create()->ReadSpriteFrame(name._GetPtr(),
                                                                      [&out](const SpriteFrame& frame)
                                                                      {
                                                                          out.uMin = frame.m_uFrom;
                                                                          out.vMin = frame.m_vFrom;
                                                                          out.uMax = frame.m_uTo;
                                                                          out.vMax = frame.m_vTo;
                                                                          out.xMin = frame.m_rect.x0;
                                                                          out.yMin = frame.m_rect.y0;
                                                                          out.xMax = frame.m_rect.x1;
                                                                          out.yMax = frame.m_rect.y1;
                                                                          out.offset = frame.m_offset;
                                                                          out.rotated = frame.m_rotated;
                                                                          out.texture = frame.m_texture;
                                                                      });
    };
    Plinth::Lattice::SetSpriteFrameSource(frames);
}
} // namespace Kelm
