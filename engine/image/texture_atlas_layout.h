#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_info.h"
#include "engine/image/texture_source.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The texture atlas without a renderer: the modes and keys, the packing tree, the pages' layout and
// pixels, and the atlas files' records. Offline tools pack and write atlases with this alone; the
// renderer's atlas derives from it and adds a texture to each page.
namespace Plinth
{
class DataStreamReader;
class DataStreamWriter;
class File;
class TextureAtlasLayout;
class TextureAtlasPageLayout;

// The pixel format of the pages an atlas packs, and with it the bytes per pixel of the images
// handed to AddTexture. Values outside the list behave as ABGR8888.
enum TextureAtlasTextureMode : uint32_t
{
    TextureAtlasTextureMode_A8 = 0,
    TextureAtlasTextureMode_AL88 = 1,
    TextureAtlasTextureMode_ABGR8888 = 2,
    TextureAtlasTextureMode_RGBA4444 = 3,
    TextureAtlasTextureMode_BGR888 = 4,
    TextureAtlasTextureMode_PVR4 = 5,
    TextureAtlasTextureMode_RGBA5551 = 6,
};

// The pixel format and bytes per pixel of a mode's packed pages.
TextureInfo::PixelFormat GetTextureAtlasPixelFormat(TextureAtlasTextureMode mode);
unsigned GetTextureAtlasBytesPerPixel(TextureAtlasTextureMode mode);

// The 12-byte key of an image: a 64-bit part followed by a 32-bit part, compared as raw bytes.
// All zero bytes mean "no key"; such a key is never stored.
struct TextureAtlasRecHashType
{
    uint8_t m_bytes[12] = {};

    static TextureAtlasRecHashType FromParts(uint64_t part64, uint32_t part32);
    // The key under which the UI looks up the image of that name: the StringHash of the name as a
    // little-endian u32, then eight zero bytes. Atlas files meant for the UI carry keys of this form.
    static TextureAtlasRecHashType FromImageName(const char* name);

    uint64_t GetPart64() const
    {
        uint64_t value;
        std::memcpy(&value, m_bytes, 8);
        return value;
    }
    uint32_t GetPart32() const
    {
        uint32_t value;
        std::memcpy(&value, m_bytes + 8, 4);
        return value;
    }
    bool IsZero() const;

    bool operator==(const TextureAtlasRecHashType& other) const
    {
        return std::memcmp(m_bytes, other.m_bytes, sizeof(m_bytes)) == 0;
    }
};
static_assert(sizeof(TextureAtlasRecHashType) == 12);

// The hash of a key in the key maps: its 64-bit part.
struct TextureAtlasRecHashTypeCompare
{
    size_t operator()(const TextureAtlasRecHashType& key) const { return size_t(key.GetPart64()); }
};

// Builds a key bit by bit: each Write appends the lowest n bits of the data (from the least
// significant bit of its first byte upward) at the next free bit positions of the key. Bits past
// the 96 of the key are dropped.
class TextureAtlasRecHashBuilder
{
public:
    void Write(const void* data, unsigned bitCount);

    const TextureAtlasRecHashType& GetKey() const { return m_key; }
    unsigned GetBitsWritten() const { return m_bitsWritten; }

private:
    uint32_t m_bitsWritten = 0;
    TextureAtlasRecHashType m_key;
};

// One node of a page's packing tree. A node that holds an image is also the record users read
// the image's place from.
class TextureAtlasRec
{
public:
    // A free leaf of exactly w x h in this subtree, splitting leaves as needed; null when none.
    TextureAtlasRec* Insert(unsigned width, unsigned height);

    bool HoldsImage() const { return !m_key.IsZero(); }

    // The image's size in pixels without padding; 0 in a node without an image.
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // The image's rectangle on the page in 0..1, u to the right, v downward from the first row.
    float m_uMin = 0.0f;
    float m_vMin = 0.0f;
    float m_uMax = 0.0f;
    float m_vMax = 0.0f;
    // Kept for the atlas's users and never interpreted (glyph placement, for instance). Atlas
    // files carry the first two pairs.
    _Vector2<float> m_metrics[3];
    // Padding around the image, horizontally and vertically, in pixels.
    _Vector2<float> m_padding;
    TextureAtlasRecHashType m_key;
    // The part of the page the node covers, padding included; right and bottom exclusive.
    PlinthRectangleT<unsigned> m_cell;
    TextureAtlasPageLayout* m_page = nullptr;
    // Position in the page's node list.
    uint32_t m_index = 0;
    // Both null in a leaf; a node with children holds no image.
    TextureAtlasRec* m_children[2] = {nullptr, nullptr};
};

// One page of an atlas: its packing tree and its pixels (a memory-block source). Pages are reached
// only through their atlas and run under its lock. A page that makes something from its pixels (the
// renderer's page makes a texture) drops it in _DropTexture, called whenever the pixels change or
// the page is released.
class TextureAtlasPageLayout
{
public:
    TextureAtlasPageLayout(unsigned width, unsigned height, CriticalSection& atlasLock,
                           TextureAtlasTextureMode mode, TextureAtlasLayout* atlas);
    virtual ~TextureAtlasPageLayout();
    TextureAtlasPageLayout(const TextureAtlasPageLayout&) = delete;
    TextureAtlasPageLayout& operator=(const TextureAtlasPageLayout&) = delete;

    // Packs an image (width x height pixels of the page's format, rows top to bottom, copied);
    // the node that holds it, or null when it does not fit or is refused.
    TextureAtlasRec* AddTexture(const void* pixels, unsigned width, unsigned height,
                                const TextureAtlasRecHashType& key, unsigned padding);
    TextureAtlasRec* FindItem(const TextureAtlasRecHashType& key);

    // Drops the texture and backs the page's pixels with the given source.
    void CopyTextureSource(const SmartPtr<TextureSource>& source);
    // Brings the pixels into RAM and holds them for editing; their address, or null when the page
    // has no editable pixels.
    uint8_t* BeginUpdate();
    // Ends the edit lock, letting texture uploads read the pixels again.
    void EndUpdate();
    // Gives the page a zero-filled pixel source of its size and format when it has none. False when
    // it cannot have one (sides above 16 bits, or a block beyond 32-bit sizes).
    bool CheckOrCreateSource();
    // Appends a node with the next index and nothing else set.
    TextureAtlasRec* AllocateNode();

    // Drops the texture and the edit lock; nodes and pixels stay.
    void Release();
    // Marks the page full and moves its pixels out to the engine cache.
    void Spill();

    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    unsigned GetBytesPerPixel() const { return m_bytesPerPixel; }
    TextureAtlasTextureMode GetMode() const { return m_mode; }
    TextureAtlasRec* GetRoot() const { return m_root; }
    unsigned GetNodeCount() const { return unsigned(m_nodes.size()); }
    TextureAtlasRec* GetNode(unsigned index) { return index < m_nodes.size() ? &m_nodes[index] : nullptr; }
    const TextureAtlasRec* GetNode(unsigned index) const
    {
        return index < m_nodes.size() ? &m_nodes[index] : nullptr;
    }
    unsigned GetKeyCount() const { return unsigned(m_keyMap.size()); }
    unsigned GetFileNodeCount() const { return m_fileNodeCount; }
    bool IsFull() const { return m_full; }
    const AsciiString& GetName() const { return m_name; }
    const SmartPtr<MemoryBlockTextureSource>& GetPixelSource() const { return m_pixelSource; }
    // The pixels while the page holds its edit lock, else null.
    uint8_t* GetEditPixels() const { return m_editLock.GetData(); }

protected:
    // What was made from the pixels is out of date or let go. Runs under the atlas's lock.
    virtual void _DropTexture() {}
    TextureAtlasLayout* _GetLayoutAtlas() const { return m_atlas; }
    CriticalSection& _GetLock() const { return m_lock; }
    // Ends the edit lock, which making something from the pixels needs first: its guard is not
    // recursive.
    void _ClearEditLock() { m_editLock.Clear(); }

private:
    friend bool Read(DataStreamReader& reader, TextureAtlasPageLayout& page);
    friend class TextureAtlasLayout;
    friend class TextureAtlasRec;

    static constexpr uint32_t c_noNode = 0xFFFFFFFFu;
    // What a node's subtree still has room for, by four measures of its free leaves: the widest,
    // the tallest, the longest shorter side and the largest area. Never below the truth, so a
    // subtree they rule out has no leaf that fits and the search may pass it by without changing
    // where an image lands. Beside them the node's links, so the search reads nothing else until
    // it reaches a leaf.
    struct FreeRoom
    {
        // The room of one free leaf.
        static FreeRoom OfCell(const PlinthRectangleT<unsigned>& cell)
        {
            FreeRoom room;
            room.m_width = cell.right - cell.left;
            room.m_height = cell.bottom - cell.top;
            room.m_shortSide = std::min(room.m_width, room.m_height);
            room.m_area = uint64_t(room.m_width) * room.m_height;
            return room;
        }
        void Merge(const FreeRoom& other)
        {
            m_width = std::max(m_width, other.m_width);
            m_height = std::max(m_height, other.m_height);
            m_shortSide = std::max(m_shortSide, other.m_shortSide);
            m_area = std::max(m_area, other.m_area);
        }
        void SetSpace(const FreeRoom& other)
        {
            m_width = other.m_width;
            m_height = other.m_height;
            m_shortSide = other.m_shortSide;
            m_area = other.m_area;
        }
        void TakeAll() { SetSpace(FreeRoom()); }
        bool SameSpace(const FreeRoom& other) const
        {
            return m_width == other.m_width && m_height == other.m_height &&
                   m_shortSide == other.m_shortSide && m_area == other.m_area;
        }
        bool Admits(unsigned width, unsigned height) const
        {
            return m_width >= width && m_height >= height && m_shortSide >= std::min(width, height) &&
                   m_area >= uint64_t(width) * height;
        }

        uint64_t m_area = 0;
        uint32_t m_width = 0;
        uint32_t m_height = 0;
        uint32_t m_shortSide = 0;
        uint32_t m_parent = c_noNode;
        uint32_t m_children[2] = {c_noNode, c_noNode};
    };

    // Whether the subtree of the node may hold a free leaf of at least width x height.
    bool _MayHaveRoom(const TextureAtlasRec& node, unsigned width, unsigned height) const
    {
        return node.m_index >= m_room.size() || m_room[node.m_index].Admits(width, height);
    }
    // A new child of the node in the given slot, with the given cell and its room the whole cell.
    TextureAtlasRec* _AllocateChild(TextureAtlasRec& parent, unsigned slot,
                                    const PlinthRectangleT<unsigned>& cell);
    // The node took an image: it and its ancestors have that much less room.
    void _NoteTaken(const TextureAtlasRec& node);
    // The room of every node from the tree as it stands (children after their parents).
    void _ComputeRoom();
    // Tells the atlas the root's room changed, so its page index stays exact.
    void _NoteRootRoom();

    // Stable addresses: children point into the list, and it only ever grows at the back.
    std::deque<TextureAtlasRec> m_nodes;
    // By node index, beside the nodes.
    std::vector<FreeRoom> m_room;
    // The tree search's pending node indices, kept to spare an allocation per image.
    std::vector<uint32_t> m_searchStack;
    std::unordered_map<TextureAtlasRecHashType, TextureAtlasRec*, TextureAtlasRecHashTypeCompare> m_keyMap;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_bytesPerPixel = 4;
    TextureAtlasTextureMode m_mode = TextureAtlasTextureMode_ABGR8888;
    TextureAtlasLayout* m_atlas = nullptr;
    SmartPtr<MemoryBlockTextureSource> m_pixelSource;
    // Held while pixels are written; it excludes uploads of the texture meanwhile.
    MemoryBlockTextureSource::EditLock m_editLock;
    uint32_t m_fileNodeCount = 0;
    TextureAtlasRec* m_root = nullptr;
    // Cell sizes that found no room, none of them at least as wide and as tall as another: a full
    // page then turns an image away without walking its tree.
    std::vector<std::pair<uint32_t, uint32_t>> m_failedSizes;
    CriticalSection& m_lock;
    // The page's position in its atlas's list, kept by the atlas; c_noNode while outside it.
    uint32_t m_atlasSlot = c_noNode;
    bool m_full = false;
    AsciiString m_name;
};

// Images packed into pages at run time, or pages read from a prepared atlas file. Every operation
// runs under the atlas's recursive lock. The pages are made by _CreatePage, which the renderer's
// atlas overrides to make pages with textures.
class TextureAtlasLayout
{
public:
    // An atlas for packing, with no pages yet. A multiplier above 1 divides the page size.
    TextureAtlasLayout(unsigned pageWidth, unsigned pageHeight, unsigned defaultPadding,
                       TextureAtlasTextureMode mode, bool spillFullPages,
                       unsigned textureDownscaleMultiplier);
    // An empty atlas to be loaded from a file.
    explicit TextureAtlasLayout(unsigned textureDownscaleMultiplier);
    virtual ~TextureAtlasLayout();
    TextureAtlasLayout(const TextureAtlasLayout&) = delete;
    TextureAtlasLayout& operator=(const TextureAtlasLayout&) = delete;

    // Clears the page size and the changes-in-progress state.
    void Init();
    void SetTextureDownscaleMultiplier(unsigned multiplier);

    // Packs an image with the default padding, or the given one; the node holding it, or null.
    // The pixels (width x height in the pages' format, rows without gaps) are copied.
    TextureAtlasRec* AddTexture(const void* pixels, unsigned width, unsigned height,
                                const TextureAtlasRecHashType& key);
    TextureAtlasRec* AddTexture(const void* pixels, unsigned width, unsigned height,
                                const TextureAtlasRecHashType& key, unsigned padding);
    // The image of that key on the first page that has it; null when none has.
    TextureAtlasRec* FindItem(const TextureAtlasRecHashType& key);
    // Ends the pages' edit locks and the changes in progress; an atlas whose pages make textures
    // makes every missing one here as well.
    virtual void BuildPendingTextures();
    // Holds the atlas's lock and every page's pixels for editing across a batch of additions.
    void BeginTextureChanges();
    void EndTextureChanges();

    // Replaces the content with an atlas file (open, or opened here). False when the file is not an
    // atlas file or is refused; the atlas is then released with its pages kept.
    bool Load(File& file, bool loadTextures);
    // The same over any stream; `fileName` places the page images of separate-file atlases.
    bool Load(DataStreamReader& reader, const AsciiString& fileName, bool loadTextures);

    TextureInfo::PixelFormat GetPixelFormat() const;

    // Drops every page's texture and edit lock, keeping the pixels.
    void Release();
    // Release, then deletes every page.
    void Delete();

    unsigned GetPageCount() const { return unsigned(m_pages.size()); }
    TextureAtlasPageLayout* GetPage(unsigned index) const
    {
        return index < m_pages.size() ? m_pages[index].get() : nullptr;
    }
    unsigned GetPageWidth() const { return m_pageWidth; }
    unsigned GetPageHeight() const { return m_pageHeight; }
    unsigned GetDefaultPadding() const { return m_defaultPadding; }
    const AsciiString& GetName() const { return m_name; }
    TextureAtlasTextureMode GetMode() const { return m_mode; }
    CriticalSection& GetLock() { return m_lock; }
    bool AreChangesInProgress() const { return m_changesInProgress; }
    unsigned GetTextureDownscaleMultiplier() const { return m_textureDownscaleMultiplier; }

    // The magic word that opens every atlas file (the bytes 01 00 00 FE).
    static constexpr uint32_t c_fileMagic = 0xFE000001u;
    // Bytes of one node record in an atlas file.
    static constexpr unsigned c_nodeRecordSize = 76;

protected:
    // A new, empty page of the atlas's size and mode.
    virtual std::unique_ptr<TextureAtlasPageLayout> _CreatePage(unsigned width, unsigned height,
                                                                TextureAtlasTextureMode mode);

private:
    friend class TextureAtlasPageLayout;
    friend bool Read(DataStreamReader& reader, TextureAtlasPageLayout& page);

    // FindItem answers from one index of every page's keys instead of asking page after page. It is
    // built on the first look-up, kept up to date as pages take images, and dropped whenever a
    // page's records are replaced; as the pages would, it names the earliest page holding a key.
    void _IndexKey(const TextureAtlasRecHashType& key, TextureAtlasRec* node);
    void _DropKeyIndex();
    size_t _PageOrder(const TextureAtlasPageLayout* page) const;

    // Adding an image asks the pages in order, and most of them, nearly full, cannot take it. The
    // page index answers which can without touching them: a tree over the pages in list order,
    // leaves holding each page's root room and every inner entry the merge of its two halves, so
    // a run of pages none of which has room is passed by at once. Every leaf is exact: pages
    // report each change of their root's room.
    using PageRoom = TextureAtlasPageLayout::FreeRoom;
    // Renumbers the pages and rebuilds the index from their rooms.
    void _RebuildPageIndex();
    // What the index holds for a page: its root's room, none once full, and room for anything
    // when its size is not the atlas's, whose padding rule the index's cell sizes follow.
    PageRoom _IndexedRoom(const TextureAtlasPageLayout& page) const;
    void _PageRoomChanged(const TextureAtlasPageLayout& page);
    // The first page from `first` on whose room admits a cell of that size, or the page count.
    size_t _NextPageWithRoom(size_t first, unsigned cellWidth, unsigned cellHeight) const;

    std::vector<std::unique_ptr<TextureAtlasPageLayout>> m_pages;
    std::unordered_map<TextureAtlasRecHashType, TextureAtlasRec*, TextureAtlasRecHashTypeCompare> m_keyIndex;
    bool m_keyIndexBuilt = false;
    // The page index: leaf k (page k) at m_pageIndexLeaves + k, entry 1 the root; leaves past the
    // last page hold no room.
    std::vector<PageRoom> m_pageIndex;
    size_t m_pageIndexLeaves = 0;
    uint32_t m_pageWidth = 0;
    uint32_t m_pageHeight = 0;
    uint32_t m_defaultPadding = 0;
    AsciiString m_name;
    TextureAtlasTextureMode m_mode = TextureAtlasTextureMode_ABGR8888;
    CriticalSection m_lock;
    bool m_spillFullPages = false;
    bool m_changesInProgress = false;
    uint32_t m_textureDownscaleMultiplier = 1;
    // Batches open on the thread holding the lock (BeginTextureChanges keeps it entered).
    uint32_t m_batchDepth = 0;
};

// The atlas-file records. Read of a page reads its node records and key entries and checks them:
// false (and the page's tree untouched by the bad record) for a count beyond the stream, a child or
// key index outside the node list, a child that is not a later node or has two parents, or a cell
// outside the page. Read of a node record leaves its children to the page.
bool Read(DataStreamReader& reader, TextureAtlasRec& node);
bool Read(DataStreamReader& reader, TextureAtlasPageLayout& page);
template <typename T>
void Read(DataStreamReader& reader, PlinthRectangleT<T>& rectangle);
template <>
void Read<unsigned int>(DataStreamReader& reader, PlinthRectangleT<unsigned int>& rectangle);
// Writes a page's records as Read takes them: every node in list order, then a key entry for each
// node that holds an image.
void Write(DataStreamWriter& writer, const TextureAtlasPageLayout& page);
} // namespace Plinth
