#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate_event.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class Batch;

namespace Plinth
{
class Texture2D;
}

namespace Kelm
{
// One image of a sprite sheet: where it lies in the sheet's texture and how large it is drawn.
class SpriteFrame : public virtual Plinth::ReferenceCounter
{
public:
    struct Rect
    {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
    };

    SpriteFrame() = default;
    // A copy is a new frame with every field of the original (the "@" variants start as one).
    SpriteFrame(const SpriteFrame&) = default;
    ~SpriteFrame() override;

    // Queues the named frame on the batch at the position, white, unrotated, with ordinary
    // transparency; nothing when there is no such frame or no batch.
    static void AddToBatch(const std::string& name, const _Vector2<float>& position, Batch* batch, int layer);

    // The frame's place in its texture, 0 to 1.
    float m_uFrom = 0.0f;
    float m_vFrom = 0.0f;
    float m_uTo = 1.0f;
    float m_vTo = 1.0f;
    // The sheet's texture; null when it did not load, and cleared when the sheet is removed.
    Plinth::SmartPtr<Plinth::Texture2D> m_texture;
    bool m_rotated = false;
    _Vector2<float> m_sourceSize;
    // The sheet's texture in pixels.
    _Vector2<float> m_textureSize;
    // Its extent is the frame's drawn size in game units.
    Rect m_rect;
    _Vector2<float> m_offset;
    // With the prefix given when the sheet was loaded.
    std::string m_name;
    uint32_t m_sheetHandle = 0;
};

// "spritesheets/ui_gifts_hd.plist" (".plist" in any letter case) is read from
// "binaries/ui_gifts_hd.bin"; any other name is the file's own, and an empty name stays empty.
Plinth::AsciiString NormalizeSpriteSheetFilePath(const Plinth::AsciiString& name);

// Every loaded sprite sheet's frames by name, and the variants of them asked for by name. Made on
// first use as a Singleton. A screen built on the loading worker reads the sheets it names while
// the main thread looks frames up, so every member keeps the cache's lock; a frame handed out is
// shared, and only removing its sheet changes it (its texture), which the main thread alone does.
//
// A sheet file (little-endian, integers 32 bits):
//   version (3), texture name length N (1 to 255), N bytes of texture name, texture width and
//   height in pixels (signed), kind of the first record (5: no more records);
//   each record: name length M (at most 255), M bytes of name, a skipped word, x0 y0 x1 y1 in the
//   texture in pixels, a skipped word, offset x y, a skipped word, rotated (not 0: rotated), a
//   skipped word, rect x0 y0 x1 y1, a skipped word, source width and height, kind of the next
//   record; 80 + M bytes in all.
class SpriteFrameCache
{
public:
    static constexpr uint32_t c_fileVersion = 3;
    static constexpr uint32_t c_lastRecordKind = 5;
    static constexpr uint32_t c_longestName = 255;

    SpriteFrameCache() = default;
    virtual ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Loads a sheet by the name of its description, with the texture given or, when null, the one
    // the file names; every frame's name begins with the prefix when there is one. The sheet's
    // handle, or 0 when nothing was loaded.
    uint32_t addSpriteFramesWithFile(const Plinth::AsciiString& name, Plinth::Texture2D* texture = nullptr,
                                     const char* prefix = nullptr);
    // The sheet's handle, or 0 (and the cache unchanged) when the sheet is already loaded, the
    // file does not open, has another version, is cut short before its first record, or names
    // its texture with no name, a name over 255 bytes or a name that leaves its mount; when a
    // record's name is over 255 bytes; or when the texture's size is not positive. A file that
    // ends without its closing record kind keeps the whole records read before the end.
    uint32_t readSpriteFramesFromBinaryFile(const Plinth::AsciiString& path, const Plinth::AsciiString& name,
                                            uint32_t version, Plinth::Texture2D* texture, const char* prefix);
    // The handle a load of that name without a prefix gives.
    uint32_t getSpriteSheetHandle(const Plinth::AsciiString& name) const;

    // The frame of that name, or null. "name@flipx,2x" asks for a variant of the frame "name":
    // "flipx" and "flipy" mirror it, "2x" and "0.5x" double or halve its drawn size. A plain name
    // also finds a frame stored under the name with ".png" or ".tga". Every answer, null included,
    // is remembered under the name asked for; loading a sheet forgets the nulls. The first time a
    // name finds nothing, the log names it.
    Plinth::SmartPtr<SpriteFrame> spriteFrameByName(const std::string& name);
    // The same look-up for a reader on any thread: `read` is called with the frame while the cache
    // is locked, so a sheet removed meanwhile cannot clear the texture half read. False, without a
    // call, when there is no such frame.
    template <typename Read>
    bool ReadSpriteFrame(const std::string& name, Read&& read)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const Plinth::SmartPtr<SpriteFrame> frame = FindFrameLocked(name);
        if (!frame)
            return false;
        read(static_cast<const SpriteFrame&>(*frame));
        return true;
    }

    // Unloads that sheet's frames, variants included, clearing their texture, and forgets the
    // sheet. Frames of other sheets stay, even those on the same texture.
    void removeSpritesheet(uint32_t handle);

    // Appends the loaded sheets' names, then sorts the whole list.
    void GetSpriteSheetNames(std::vector<Plinth::AsciiString>& names) const;
    // Replaces the list with the sorted names of every frame held.
    void GetSpriteFrameNames(std::vector<Plinth::AsciiString>& names) const;
    // The UI's custom drop-down lists: "SpriteSheetNames" and "SpriteFrameNames" in any letter
    // case; any other list is left alone.
    void GetDropDownSource(const Plinth::AsciiString& listName,
                           std::vector<Plinth::AsciiString>& items) const;

    bool IsSheetLoaded(uint32_t handle) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sheetTextures.count(handle) != 0;
    }
    size_t GetFrameEntryCount() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_frames.size();
    }

    // Raised after every sheet read with a list holding the sheet's file path, on the thread that
    // read it and outside the cache's lock, so a listener may use the cache.
    Plinth::DelegateEvent<void(const std::vector<Plinth::AsciiString>&)> m_sheetRead;

private:
    Plinth::SmartPtr<SpriteFrame> FindFrameLocked(const std::string& name);

    mutable std::mutex m_lock;
    // Sheets read on two threads are told one at a time, as the event's own bookkeeping is not
    // shared across threads; recursive, since a listener may read a sheet itself.
    std::recursive_mutex m_tellLock;
    // By FileStringHash of the frame's full name (or the name asked for); may hold null.
    std::map<uint32_t, Plinth::SmartPtr<SpriteFrame>> m_frames;
    // A handle here means the sheet is loaded; its texture may be null.
    std::map<uint32_t, Plinth::SmartPtr<Plinth::Texture2D>> m_sheetTextures;
    std::map<uint32_t, Plinth::AsciiString> m_sheetNames;
    // By the hash of the name asked for: the names already told missing in the log.
    std::set<uint32_t> m_reportedMissing;
};

// Points the interface's texture components at this cache: the sheets they name are read into it,
// and their frames are found in it.
void InstallSpriteFrameSource();
} // namespace Kelm
