#include "engine/image/texture_atlas_layout.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/image/downscale_texture_loader.h"
#include "engine/image/texture_loader.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace Plinth
{
namespace
{
using CD = TextureInfo::ChannelDescription;

TextureInfo::PixelFormat MakeRawFormat(unsigned groupCount, const uint8_t (&types)[4],
                                       const uint8_t (&bits)[4])
{
    TextureInfo::PixelFormat format;
    format.m_numberFormat.m_packed = uint8_t((groupCount - 1) << 4);
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_typeAndSign = types[i];
        format.m_channels[i].m_bits = bits[i];
    }
    return format;
}

// A node record as stored, before its children are resolved against the page.
struct NodeRecord
{
    int32_t m_firstChild = -1;
    int32_t m_secondChild = -1;
};

void ReadNodeRecord(DataStreamReader& reader, TextureAtlasRec& node, NodeRecord& links)
{
    reader.ReadValue(node.m_width);
    reader.ReadValue(node.m_height);
    Read<unsigned int>(reader, node.m_cell);
    reader.ReadValue(node.m_uMin);
    reader.ReadValue(node.m_vMin);
    reader.ReadValue(node.m_uMax);
    reader.ReadValue(node.m_vMax);
    reader.ReadValue(node.m_metrics[0].x);
    reader.ReadValue(node.m_metrics[0].y);
    reader.ReadValue(node.m_metrics[1].x);
    reader.ReadValue(node.m_metrics[1].y);
    node.m_metrics[2] = _Vector2<float>();
    reader.ReadValue(node.m_index);
    reader.ReadValue(node.m_padding.x);
    reader.ReadValue(node.m_padding.y);
    reader.ReadValue(links.m_firstChild);
    reader.ReadValue(links.m_secondChild);
}

unsigned DownscaleCoordinate(unsigned value, unsigned multiplier)
{
    // Values up to 2^32 times at most one half stay inside the unsigned range.
    return unsigned(float(value) * (1.0f / float(multiplier)));
}

constexpr size_t c_rememberedFailedSizes = 16;

// Every key entry takes at least its length byte and its node index.
constexpr unsigned c_minKeyEntrySize = 1 + 4;
// A page takes at least its node and key counts and, after all pages, its image entry's count.
constexpr unsigned c_minPageSize = 4 + 4 + 4;
// Texture descriptions hold 16-bit sides.
constexpr unsigned c_maxPageSide = 0xFFFF;
} // namespace

// ---------------------------------------------------------------------------------------------
// Modes and keys

TextureInfo::PixelFormat GetTextureAtlasPixelFormat(TextureAtlasTextureMode mode)
{
    switch (mode)
    {
    case TextureAtlasTextureMode_A8:
        return MakeRawFormat(1, {CD::CT_A, CD::CT_X, CD::CT_X, CD::CT_X}, {8, 0, 0, 0});
    case TextureAtlasTextureMode_AL88:
        return MakeRawFormat(2, {CD::CT_A, CD::CT_L, CD::CT_X, CD::CT_X}, {8, 8, 0, 0});
    case TextureAtlasTextureMode_RGBA4444:
        return MakeRawFormat(2, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {4, 4, 4, 4});
    case TextureAtlasTextureMode_BGR888:
        return MakeRawFormat(3, {CD::CT_B, CD::CT_G, CD::CT_R, CD::CT_X}, {8, 8, 8, 0});
    case TextureAtlasTextureMode_PVR4:
        return TextureInfo::PixelFormat::PF_PVR4_ALPHA;
    case TextureAtlasTextureMode_RGBA5551:
        return MakeRawFormat(2, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {5, 5, 5, 1});
    case TextureAtlasTextureMode_ABGR8888:
    default:
        return MakeRawFormat(4, {CD::CT_A, CD::CT_B, CD::CT_G, CD::CT_R}, {8, 8, 8, 8});
    }
}

unsigned GetTextureAtlasBytesPerPixel(TextureAtlasTextureMode mode)
{
    switch (mode)
    {
    case TextureAtlasTextureMode_A8:
        return 1;
    case TextureAtlasTextureMode_AL88:
    case TextureAtlasTextureMode_RGBA4444:
    case TextureAtlasTextureMode_RGBA5551:
        return 2;
    case TextureAtlasTextureMode_BGR888:
        return 3;
    default:
        return 4;
    }
}

TextureAtlasRecHashType TextureAtlasRecHashType::FromParts(uint64_t part64, uint32_t part32)
{
    TextureAtlasRecHashType key;
    std::memcpy(key.m_bytes, &part64, 8);
    std::memcpy(key.m_bytes + 8, &part32, 4);
    return key;
}

TextureAtlasRecHashType TextureAtlasRecHashType::FromImageName(const char* name)
{
    const uint32_t hash = name != nullptr ? StringHash(name, int(std::strlen(name))) : 0u;
    TextureAtlasRecHashType key;
    key.m_bytes[0] = uint8_t(hash);
    key.m_bytes[1] = uint8_t(hash >> 8);
    key.m_bytes[2] = uint8_t(hash >> 16);
    key.m_bytes[3] = uint8_t(hash >> 24);
    return key;
}

bool TextureAtlasRecHashType::IsZero() const
{
    for (uint8_t byte : m_bytes)
    {
        if (byte != 0)
            return false;
    }
    return true;
}

void TextureAtlasRecHashBuilder::Write(const void* data, unsigned bitCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    constexpr unsigned keyBits = sizeof(m_key.m_bytes) * 8;
    for (unsigned bit = 0; bit < bitCount && m_bitsWritten < keyBits; ++bit, ++m_bitsWritten)
    {
        if ((bytes[bit / 8] >> (bit % 8)) & 1u)
            m_key.m_bytes[m_bitsWritten / 8] |= uint8_t(1u << (m_bitsWritten % 8));
    }
}

// ---------------------------------------------------------------------------------------------
// The packing tree

TextureAtlasRec* TextureAtlasRec::Insert(unsigned width, unsigned height)
{
    if (m_page == nullptr)
        return nullptr;
    TextureAtlasPageLayout& page = *m_page;
    ScopedLock lock(page.m_lock);
    if (m_index >= page.m_room.size() || &page.m_nodes[m_index] != this)
        return nullptr;
    // Depth first, first child before second, over the nodes' room alone until a leaf takes the
    // image. An explicit stack, because a tree read from a file may be as deep as it has nodes.
    std::vector<uint32_t>& pending = page.m_searchStack;
    pending.clear();
    pending.push_back(m_index);
    while (!pending.empty())
    {
        const uint32_t index = pending.back();
        pending.pop_back();
        // A subtree whose room cannot take the image has no leaf that does, so passing it by
        // leaves the first leaf that takes it where it was. Room never exceeds a node's cell, as
        // children lie inside their parent's (read trees are checked for it).
        const TextureAtlasPageLayout::FreeRoom& room = page.m_room[index];
        if (!room.Admits(width, height))
            continue;
        if (room.m_children[0] != TextureAtlasPageLayout::c_noNode ||
            room.m_children[1] != TextureAtlasPageLayout::c_noNode)
        {
            if (room.m_children[1] != TextureAtlasPageLayout::c_noNode)
                pending.push_back(room.m_children[1]);
            if (room.m_children[0] != TextureAtlasPageLayout::c_noNode)
                pending.push_back(room.m_children[0]);
            continue;
        }
        TextureAtlasRec* node = &page.m_nodes[index];
        const PlinthRectangleT<unsigned> cell = node->m_cell;
        const unsigned cellWidth = cell.right - cell.left;
        const unsigned cellHeight = cell.bottom - cell.top;
        if (node->HoldsImage() || cellWidth < width || cellHeight < height)
            continue;
        if (cellWidth == width && cellHeight == height)
            return node;

        const unsigned dw = cellWidth - width;
        const unsigned dh = cellHeight - height;
        PlinthRectangleT<unsigned> firstCell;
        PlinthRectangleT<unsigned> secondCell;
        if (dw > dh)
        {
            firstCell = {cell.left, cell.top, cell.left + width, cell.bottom};
            secondCell = {cell.left + width, cell.top, cell.right, cell.bottom};
        }
        else
        {
            firstCell = {cell.left, cell.top, cell.right, cell.top + height};
            secondCell = {cell.left, cell.top + height, cell.right, cell.bottom};
        }
        // Allocating may grow the node list, but nodes never move. The split leaf keeps the room
        // of its whole cell, more than its children have, until the image placed here takes it.
        TextureAtlasRec* first = page._AllocateChild(*node, 0, firstCell);
        page._AllocateChild(*node, 1, secondCell);
        // The first child always takes the image: it fits exactly or splits once more.
        pending.clear();
        pending.push_back(first->m_index);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pages

TextureAtlasPageLayout::TextureAtlasPageLayout(unsigned width, unsigned height, CriticalSection& atlasLock,
                                               TextureAtlasTextureMode mode, TextureAtlasLayout* atlas)
    : m_width(width), m_height(height), m_bytesPerPixel(uint8_t(GetTextureAtlasBytesPerPixel(mode))),
      m_mode(mode), m_atlas(atlas), m_lock(atlasLock)
{
    m_keyMap.max_load_factor(1.0f);
    m_root = AllocateNode();
    m_root->m_cell = {0, 0, width, height};
    m_room[0].SetSpace(FreeRoom::OfCell(m_root->m_cell));
}

TextureAtlasPageLayout::~TextureAtlasPageLayout()
{
    // The edit lock goes before the source it holds.
    m_editLock.Clear();
}

TextureAtlasRec* TextureAtlasPageLayout::AllocateNode()
{
    m_nodes.emplace_back();
    m_room.emplace_back();
    TextureAtlasRec* node = &m_nodes.back();
    node->m_index = uint32_t(m_nodes.size() - 1);
    node->m_page = this;
    return node;
}

TextureAtlasRec* TextureAtlasPageLayout::_AllocateChild(TextureAtlasRec& parent, unsigned slot,
                                                        const PlinthRectangleT<unsigned>& cell)
{
    TextureAtlasRec* child = AllocateNode();
    child->m_cell = cell;
    parent.m_children[slot] = child;
    FreeRoom& room = m_room[child->m_index];
    room = FreeRoom::OfCell(cell);
    room.m_parent = parent.m_index;
    m_room[parent.m_index].m_children[slot] = child->m_index;
    return child;
}

void TextureAtlasPageLayout::_NoteTaken(const TextureAtlasRec& node)
{
    if (node.m_index >= m_room.size())
        return;
    m_room[node.m_index].TakeAll();
    // Each ancestor has the room of its children together; once one keeps what it had, so do
    // those above it.
    for (uint32_t index = m_room[node.m_index].m_parent; index < m_room.size();
         index = m_room[index].m_parent)
    {
        FreeRoom& room = m_room[index];
        FreeRoom merged;
        for (uint32_t child : room.m_children)
        {
            if (child < m_room.size())
                merged.Merge(m_room[child]);
        }
        if (room.SameSpace(merged))
            break;
        room.SetSpace(merged);
    }
    _NoteRootRoom();
}

void TextureAtlasPageLayout::_NoteRootRoom()
{
    if (m_atlas != nullptr)
        m_atlas->_PageRoomChanged(*this);
}

void TextureAtlasPageLayout::_ComputeRoom()
{
    m_room.assign(m_nodes.size(), FreeRoom());
    // Children come after their parents, so walking back from the last node meets every child
    // before its parent.
    for (size_t k = m_nodes.size(); k-- > 0;)
    {
        const TextureAtlasRec& node = m_nodes[k];
        FreeRoom& room = m_room[k];
        if (node.m_children[0] != nullptr || node.m_children[1] != nullptr)
        {
            for (unsigned slot = 0; slot < 2; ++slot)
            {
                const TextureAtlasRec* child = node.m_children[slot];
                if (child == nullptr)
                    continue;
                room.m_children[slot] = child->m_index;
                room.Merge(m_room[child->m_index]);
                m_room[child->m_index].m_parent = uint32_t(k);
            }
        }
        else if (!node.HoldsImage())
        {
            room.SetSpace(FreeRoom::OfCell(node.m_cell));
        }
    }
}

TextureAtlasRec* TextureAtlasPageLayout::FindItem(const TextureAtlasRecHashType& key)
{
    ScopedLock lock(m_lock);
    auto found = m_keyMap.find(key);
    return found != m_keyMap.end() ? found->second : nullptr;
}

bool TextureAtlasPageLayout::CheckOrCreateSource()
{
    ScopedLock lock(m_lock);
    if (m_pixelSource)
        return true;
    const uint64_t size = uint64_t(m_width) * m_height * m_bytesPerPixel;
    // A block past 32-bit sizes would be allocated short of what the packer writes into it.
    if (m_width == 0 || m_height == 0 || m_width > c_maxPageSide || m_height > c_maxPageSide ||
        size > std::numeric_limits<uint32_t>::max())
        return false;

    TextureInfo::DataInfo info;
    info.m_pixelFormat = GetTextureAtlasPixelFormat(m_mode);
    info.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
    info.m_width = uint16_t(m_width);
    info.m_height = uint16_t(m_height);
    info.m_layers = 1;
    info.m_mipmaps = 1;
    info.m_imageWidth = m_width;
    info.m_imageHeight = m_height;
    m_pixelSource = SmartPtr<MemoryBlockTextureSource>(
        new MemoryBlockTextureSource(info, nullptr, uint32_t(size), true, "TextureAtlasPage"));
    _DropTexture();
    if (m_atlas != nullptr && m_atlas->AreChangesInProgress())
        m_pixelSource->CreateRAMCopy();
    return true;
}

uint8_t* TextureAtlasPageLayout::BeginUpdate()
{
    ScopedLock lock(m_lock);
    if (!m_pixelSource)
        return nullptr;
    if (m_editLock.GetData() == nullptr)
    {
        m_pixelSource->CreateRAMCopy();
        m_editLock = m_pixelSource->LockForEdit();
    }
    return m_editLock.GetData();
}

void TextureAtlasPageLayout::EndUpdate()
{
    ScopedLock lock(m_lock);
    m_editLock.Clear();
}

TextureAtlasRec* TextureAtlasPageLayout::AddTexture(const void* pixels, unsigned width, unsigned height,
                                                    const TextureAtlasRecHashType& key, unsigned padding)
{
    ScopedLock lock(m_lock);
    if (width > m_width || height > m_height || width == 0 || height == 0 || m_full || key.IsZero() ||
        m_root == nullptr)
        return nullptr;
    const unsigned px = width == m_width ? 0u : padding;
    const unsigned py = height == m_height ? 0u : padding;
    if (uint64_t(width) + 2ull * px > m_width || uint64_t(height) + 2ull * py > m_height)
        return nullptr;

    // Space is only ever split or taken, never given back, so a cell size that found no room once
    // never fits again, nor does one at least as wide and as tall.
    const unsigned cellWidth = width + 2 * px;
    const unsigned cellHeight = height + 2 * py;
    // The tree's room turns away most images a nearly full page cannot take without a search.
    if (!_MayHaveRoom(*m_root, cellWidth, cellHeight))
        return nullptr;
    for (const auto& failed : m_failedSizes)
    {
        if (cellWidth >= failed.first && cellHeight >= failed.second)
            return nullptr;
    }
    TextureAtlasRec* node = m_root->Insert(cellWidth, cellHeight);
    if (node == nullptr)
    {
        std::erase_if(m_failedSizes, [&](const std::pair<uint32_t, uint32_t>& failed)
                      { return failed.first >= cellWidth && failed.second >= cellHeight; });
        // A few sizes catch nearly every image a full page turns away; the oldest goes first.
        if (m_failedSizes.size() >= c_rememberedFailedSizes)
            m_failedSizes.erase(m_failedSizes.begin());
        m_failedSizes.emplace_back(cellWidth, cellHeight);
        return nullptr;
    }
    if (!CheckOrCreateSource())
        return nullptr;

    uint8_t* page = BeginUpdate();
    const unsigned bpp = m_bytesPerPixel;
    const uint64_t needed = uint64_t(m_width) * m_height * bpp;
    // A page whose pixels came from an image file holds that image's block, which need not be as
    // large as the page's size and mode say; writing into it would run past its end.
    if (page == nullptr || m_pixelSource->GetByteSize() < needed)
    {
        EndUpdate();
        return nullptr;
    }

    node->m_key = key;
    _NoteTaken(*node);
    node->m_width = width;
    node->m_height = height;
    node->m_padding = _Vector2<float>(float(px), float(py));
    const unsigned left = node->m_cell.left;
    const unsigned top = node->m_cell.top;
    const float pageWidth = float(m_width);
    const float pageHeight = float(m_height);
    node->m_uMin = float(left + px) / pageWidth;
    node->m_vMin = float(top + py) / pageHeight;
    node->m_uMax = node->m_uMin + float(width) / pageWidth;
    node->m_vMax = node->m_vMin + float(height) / pageHeight;

    const size_t stride = size_t(m_width) * bpp;
    const size_t rowBytes = size_t(width) * bpp;
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    auto pixelAt = [&](unsigned x, unsigned y) { return page + size_t(y) * stride + size_t(x) * bpp; };
    const unsigned imageLeft = left + px;
    const unsigned imageTop = top + py;
    if (source != nullptr)
    {
        for (unsigned row = 0; row < height; ++row)
            std::memcpy(pixelAt(imageLeft, imageTop + row), source + size_t(row) * rowBytes, rowBytes);
    }
    if (px != 0 && py != 0)
    {
        // A one-pixel border repeating the image's edge keeps filtering from pulling in neighbours.
        for (unsigned row = 0; row < height; ++row)
        {
            std::memcpy(pixelAt(imageLeft - 1, imageTop + row), pixelAt(imageLeft, imageTop + row), bpp);
            std::memcpy(pixelAt(imageLeft + width, imageTop + row),
                        pixelAt(imageLeft + width - 1, imageTop + row), bpp);
        }
        std::memcpy(pixelAt(imageLeft - 1, imageTop - 1), pixelAt(imageLeft - 1, imageTop),
                    rowBytes + 2 * bpp);
        std::memcpy(pixelAt(imageLeft - 1, imageTop + height), pixelAt(imageLeft - 1, imageTop + height - 1),
                    rowBytes + 2 * bpp);
    }

    EndUpdate();
    m_pixelSource->NotifyRegionChanged(TextureSource::c_wholeImage);
    _DropTexture();
    m_keyMap.emplace(key, node);
    if (m_atlas != nullptr)
        m_atlas->_IndexKey(key, node);
    return node;
}

void TextureAtlasPageLayout::CopyTextureSource(const SmartPtr<TextureSource>& source)
{
    ScopedLock lock(m_lock);
    _DropTexture();
    // The source's update takes its guard, which an edit lock of ours would already hold.
    m_editLock.Clear();
    if (m_pixelSource)
        m_pixelSource->UpdateData(source);
    else
        m_pixelSource = SmartPtr<MemoryBlockTextureSource>(new MemoryBlockTextureSource(source, true, ""));
}

void TextureAtlasPageLayout::Release()
{
    ScopedLock lock(m_lock);
    _DropTexture();
    m_editLock.Clear();
}

void TextureAtlasPageLayout::Spill()
{
    ScopedLock lock(m_lock);
    m_full = true;
    _NoteRootRoom();
    // Saving locks the pixels under the guard, so the edit lock goes first.
    m_editLock.Clear();
    if (m_pixelSource)
        m_pixelSource->SaveToDisk(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Atlas-file records

template <>
void Read<unsigned int>(DataStreamReader& reader, PlinthRectangleT<unsigned int>& rectangle)
{
    reader.ReadValue(rectangle.left);
    reader.ReadValue(rectangle.top);
    reader.ReadValue(rectangle.right);
    reader.ReadValue(rectangle.bottom);
}

bool Read(DataStreamReader& reader, TextureAtlasRec& node)
{
    NodeRecord links;
    ReadNodeRecord(reader, node, links);
    return !reader.HasOverrun();
}

bool Read(DataStreamReader& reader, TextureAtlasPageLayout& page)
{
    uint32_t nodeCount = 0;
    reader.ReadValue(nodeCount);
    // Counts are checked against the bytes left before anything is allocated for them.
    if (reader.HasOverrun() || nodeCount == 0 ||
        nodeCount > reader.GetRemaining() / TextureAtlasLayout::c_nodeRecordSize)
        return false;

    const unsigned multiplier = page.m_atlas != nullptr ? page.m_atlas->GetTextureDownscaleMultiplier() : 1u;
    std::vector<TextureAtlasRec> nodes(nodeCount);
    std::vector<NodeRecord> links(nodeCount);
    std::vector<uint8_t> hasParent(nodeCount, 0);
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        TextureAtlasRec& node = nodes[k];
        ReadNodeRecord(reader, node, links[k]);
        node.m_index = k;
        if (multiplier > 1)
        {
            node.m_width /= multiplier;
            node.m_height /= multiplier;
            node.m_cell.left = DownscaleCoordinate(node.m_cell.left, multiplier);
            node.m_cell.top = DownscaleCoordinate(node.m_cell.top, multiplier);
            node.m_cell.right = DownscaleCoordinate(node.m_cell.right, multiplier);
            node.m_cell.bottom = DownscaleCoordinate(node.m_cell.bottom, multiplier);
        }
        // Packing writes pixels anywhere inside a free cell, so every cell must lie on the page.
        const PlinthRectangleT<unsigned>& cell = node.m_cell;
        if (cell.left > cell.right || cell.top > cell.bottom || cell.right > page.m_width ||
            cell.bottom > page.m_height)
            return false;
        // Children come after their parent and have one parent each: the nodes form a tree, so no
        // walk over it loops or visits a node twice.
        for (int32_t child : {links[k].m_firstChild, links[k].m_secondChild})
        {
            if (child == -1)
                continue;
            if (child <= int32_t(k) || uint32_t(child) >= nodeCount || hasParent[uint32_t(child)] != 0)
                return false;
            hasParent[uint32_t(child)] = 1;
        }
    }
    // A child's cell lies inside its parent's, as packing makes them (downscaling truncates
    // every coordinate alike, which keeps them nested).
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        const PlinthRectangleT<unsigned>& outer = nodes[k].m_cell;
        for (int32_t child : {links[k].m_firstChild, links[k].m_secondChild})
        {
            if (child == -1)
                continue;
            const PlinthRectangleT<unsigned>& inner = nodes[uint32_t(child)].m_cell;
            if (inner.left < outer.left || inner.top < outer.top || inner.right > outer.right ||
                inner.bottom > outer.bottom)
                return false;
        }
    }

    uint32_t keyCount = 0;
    reader.ReadValue(keyCount);
    if (reader.HasOverrun() || keyCount > reader.GetRemaining() / c_minKeyEntrySize)
        return false;
    std::vector<std::pair<TextureAtlasRecHashType, uint32_t>> keys;
    keys.reserve(keyCount);
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        uint8_t length = 0;
        reader.ReadValue(length);
        TextureAtlasRecHashType key;
        const unsigned kept = std::min<unsigned>(length, sizeof(key.m_bytes));
        reader.ReadBytes(key.m_bytes, kept);
        // Bytes of a longer key than the 12 a key holds are skipped.
        uint8_t skipped[255];
        reader.ReadBytes(skipped, length - kept);
        uint32_t index = 0;
        reader.ReadValue(index);
        if (reader.HasOverrun() || index >= nodeCount)
            return false;
        keys.emplace_back(key, index);
    }

    page.m_nodes.clear();
    page.m_failedSizes.clear();
    if (page.m_atlas != nullptr)
        page.m_atlas->_DropKeyIndex();
    page.m_keyMap.clear();
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        page.m_nodes.push_back(nodes[k]);
        page.m_nodes.back().m_page = &page;
    }
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        TextureAtlasRec& node = page.m_nodes[k];
        node.m_children[0] =
            links[k].m_firstChild >= 0 ? &page.m_nodes[uint32_t(links[k].m_firstChild)] : nullptr;
        node.m_children[1] =
            links[k].m_secondChild >= 0 ? &page.m_nodes[uint32_t(links[k].m_secondChild)] : nullptr;
    }
    for (const auto& [key, index] : keys)
    {
        // The all-zero key means "no key" and is never stored.
        if (key.IsZero())
            continue;
        TextureAtlasRec& node = page.m_nodes[index];
        node.m_key = key;
        page.m_keyMap.emplace(key, &node);
    }
    page._ComputeRoom();
    page.m_fileNodeCount = nodeCount;
    page.m_root = &page.m_nodes[0];
    page._NoteRootRoom();
    return true;
}

void Write(DataStreamWriter& writer, const TextureAtlasPageLayout& page)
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

// ---------------------------------------------------------------------------------------------
// The atlas

TextureAtlasLayout::TextureAtlasLayout(unsigned pageWidth, unsigned pageHeight, unsigned defaultPadding,
                                       TextureAtlasTextureMode mode, bool spillFullPages,
                                       unsigned textureDownscaleMultiplier)
    : m_pageWidth(pageWidth), m_pageHeight(pageHeight), m_defaultPadding(defaultPadding), m_mode(mode),
      m_spillFullPages(spillFullPages), m_textureDownscaleMultiplier(textureDownscaleMultiplier)
{
    if (textureDownscaleMultiplier > 1)
    {
        m_pageWidth /= textureDownscaleMultiplier;
        m_pageHeight /= textureDownscaleMultiplier;
    }
}

TextureAtlasLayout::TextureAtlasLayout(unsigned textureDownscaleMultiplier)
    : m_textureDownscaleMultiplier(textureDownscaleMultiplier)
{
}

TextureAtlasLayout::~TextureAtlasLayout()
{
    Delete();
}

std::unique_ptr<TextureAtlasPageLayout> TextureAtlasLayout::_CreatePage(unsigned width, unsigned height,
                                                                        TextureAtlasTextureMode mode)
{
    return std::make_unique<TextureAtlasPageLayout>(width, height, m_lock, mode, this);
}

void TextureAtlasLayout::Init()
{
    ScopedLock lock(m_lock);
    m_pageWidth = 0;
    m_pageHeight = 0;
    m_changesInProgress = false;
    _RebuildPageIndex();
}

void TextureAtlasLayout::SetTextureDownscaleMultiplier(unsigned multiplier)
{
    ScopedLock lock(m_lock);
    m_textureDownscaleMultiplier = multiplier;
}

TextureAtlasRec* TextureAtlasLayout::AddTexture(const void* pixels, unsigned width, unsigned height,
                                                const TextureAtlasRecHashType& key)
{
    return AddTexture(pixels, width, height, key, m_defaultPadding);
}

TextureAtlasRec* TextureAtlasLayout::AddTexture(const void* pixels, unsigned width, unsigned height,
                                                const TextureAtlasRecHashType& key, unsigned padding)
{
    ScopedLock lock(m_lock);
    if (width > m_pageWidth || height > m_pageHeight || width == 0 || height == 0 || key.IsZero())
        return nullptr;
    // The cell as every page of the atlas's size pads it; one too large for a page goes straight
    // to the new page, which turns it away as every other page would.
    const uint64_t cellWidth = width + 2ull * (width == m_pageWidth ? 0u : padding);
    const uint64_t cellHeight = height + 2ull * (height == m_pageHeight ? 0u : padding);
    if (cellWidth <= m_pageWidth && cellHeight <= m_pageHeight)
    {
        const unsigned w = unsigned(cellWidth);
        const unsigned h = unsigned(cellHeight);
        // Only pages whose room admits the cell are asked, still in page order; one may yet turn
        // it away (its room is a bound, not a search).
        for (size_t slot = _NextPageWithRoom(0, w, h); slot < m_pages.size();
             slot = _NextPageWithRoom(slot + 1, w, h))
        {
            if (TextureAtlasRec* node = m_pages[slot]->AddTexture(pixels, width, height, key, padding))
                return node;
        }
    }
    if (m_spillFullPages)
    {
        for (const auto& page : m_pages)
            page->Spill();
    }
    m_pages.push_back(_CreatePage(m_pageWidth, m_pageHeight, m_mode));
    if (m_pages.size() <= m_pageIndexLeaves)
    {
        m_pages.back()->m_atlasSlot = uint32_t(m_pages.size() - 1);
        _PageRoomChanged(*m_pages.back());
    }
    else
    {
        _RebuildPageIndex();
    }
    return m_pages.back()->AddTexture(pixels, width, height, key, padding);
}

TextureAtlasLayout::PageRoom TextureAtlasLayout::_IndexedRoom(const TextureAtlasPageLayout& page) const
{
    PageRoom room;
    if (page.m_full || page.m_room.empty())
        return room;
    if (page.m_width != m_pageWidth || page.m_height != m_pageHeight)
    {
        const uint32_t any = std::numeric_limits<uint32_t>::max();
        room.m_width = any;
        room.m_height = any;
        room.m_shortSide = any;
        room.m_area = std::numeric_limits<uint64_t>::max();
        return room;
    }
    room.SetSpace(page.m_room[0]);
    return room;
}

void TextureAtlasLayout::_PageRoomChanged(const TextureAtlasPageLayout& page)
{
    const size_t slot = page.m_atlasSlot;
    // Pages still being read by Load are not in the list yet; the index is rebuilt once they are.
    if (slot >= m_pages.size() || slot >= m_pageIndexLeaves || m_pages[slot].get() != &page)
        return;
    size_t entry = m_pageIndexLeaves + slot;
    const PageRoom room = _IndexedRoom(page);
    if (m_pageIndex[entry].SameSpace(room))
        return;
    m_pageIndex[entry].SetSpace(room);
    for (entry /= 2; entry >= 1; entry /= 2)
    {
        PageRoom merged;
        merged.Merge(m_pageIndex[2 * entry]);
        merged.Merge(m_pageIndex[2 * entry + 1]);
        if (m_pageIndex[entry].SameSpace(merged))
            break;
        m_pageIndex[entry].SetSpace(merged);
    }
}

void TextureAtlasLayout::_RebuildPageIndex()
{
    m_pageIndexLeaves = std::bit_ceil(std::max<size_t>(m_pages.size(), 1));
    m_pageIndex.assign(2 * m_pageIndexLeaves, PageRoom());
    for (size_t slot = 0; slot < m_pages.size(); ++slot)
    {
        m_pages[slot]->m_atlasSlot = uint32_t(slot);
        m_pageIndex[m_pageIndexLeaves + slot] = _IndexedRoom(*m_pages[slot]);
    }
    for (size_t entry = m_pageIndexLeaves; entry-- > 1;)
    {
        m_pageIndex[entry].Merge(m_pageIndex[2 * entry]);
        m_pageIndex[entry].Merge(m_pageIndex[2 * entry + 1]);
    }
}

size_t TextureAtlasLayout::_NextPageWithRoom(size_t first, unsigned cellWidth, unsigned cellHeight) const
{
    const size_t count = m_pages.size();
    if (first >= count)
        return count;
    // Left to right over the subtrees that cover the pages from `first` on: one whose merged room
    // admits the cell is entered, one that does not is passed by whole. Entries past the last page
    // have no room, so a leaf reached is a page.
    size_t entry = m_pageIndexLeaves + first;
    for (;;)
    {
        if (m_pageIndex[entry].Admits(cellWidth, cellHeight))
        {
            if (entry >= m_pageIndexLeaves)
                return entry - m_pageIndexLeaves;
            entry *= 2;
            continue;
        }
        // To the next subtree on the right: up past every right child, then across.
        while ((entry & 1) != 0)
        {
            if (entry == 1)
                return count;
            entry /= 2;
        }
        ++entry;
    }
}

TextureAtlasRec* TextureAtlasLayout::FindItem(const TextureAtlasRecHashType& key)
{
    ScopedLock lock(m_lock);
    if (!m_keyIndexBuilt)
    {
        m_keyIndex.clear();
        for (const auto& page : m_pages)
        {
            for (const auto& entry : page->m_keyMap)
                m_keyIndex.emplace(entry.first, entry.second);
        }
        m_keyIndexBuilt = true;
    }
    const auto found = m_keyIndex.find(key);
    return found != m_keyIndex.end() ? found->second : nullptr;
}

void TextureAtlasLayout::_IndexKey(const TextureAtlasRecHashType& key, TextureAtlasRec* node)
{
    if (!m_keyIndexBuilt)
        return;
    const auto [entry, added] = m_keyIndex.emplace(key, node);
    if (!added && _PageOrder(node->m_page) < _PageOrder(entry->second->m_page))
        entry->second = node;
}

void TextureAtlasLayout::_DropKeyIndex()
{
    m_keyIndex.clear();
    m_keyIndexBuilt = false;
}

size_t TextureAtlasLayout::_PageOrder(const TextureAtlasPageLayout* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        if (m_pages[i].get() == page)
            return i;
    }
    return m_pages.size();
}

void TextureAtlasLayout::BuildPendingTextures()
{
    ScopedLock lock(m_lock);
    for (const auto& page : m_pages)
        page->EndUpdate();
    m_changesInProgress = false;
}

void TextureAtlasLayout::BeginTextureChanges()
{
    m_lock.Enter();
    ++m_batchDepth;
    m_changesInProgress = true;
    for (const auto& page : m_pages)
        page->BeginUpdate();
}

void TextureAtlasLayout::EndTextureChanges()
{
    ScopedLock lock(m_lock);
    // Only a thread inside a batch holds the lock it keeps; an unmatched end has nothing to leave.
    if (m_batchDepth == 0)
        return;
    for (const auto& page : m_pages)
        page->EndUpdate();
    --m_batchDepth;
    m_lock.Leave();
}

bool TextureAtlasLayout::Load(File& file, bool loadTextures)
{
    ScopedLock lock(m_lock);
    const bool openedHere = !file.IsOpen();
    if (openedHere && !file.Open())
    {
        Release();
        m_name = file.FileName();
        return false;
    }
    DataStreamReader reader(file, Endian::Little);
    const bool loaded = Load(reader, file.FileName(), loadTextures);
    if (openedHere)
        file.Close();
    return loaded;
}

bool TextureAtlasLayout::Load(DataStreamReader& reader, const AsciiString& fileName, bool loadTextures)
{
    ScopedLock lock(m_lock);
    Release();
    m_name = fileName;

    uint32_t magic = 0;
    reader.ReadValue(magic);
    if (reader.HasOverrun() || magic != c_fileMagic)
        return false;

    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    uint32_t defaultPadding = 0;
    uint32_t mode = 0;
    uint8_t embedded = 0;
    uint32_t pageCount = 0;
    reader.ReadValue(pageWidth);
    reader.ReadValue(pageHeight);
    reader.ReadValue(defaultPadding);
    reader.ReadValue(mode);
    reader.ReadValue(embedded);
    reader.ReadValue(pageCount);
    const unsigned multiplier = m_textureDownscaleMultiplier;
    if (multiplier > 1)
    {
        pageWidth /= multiplier;
        pageHeight /= multiplier;
    }
    // A file is read whole before it replaces anything, so a refused file leaves the pages that
    // were loaded before.
    if (reader.HasOverrun() || pageWidth > c_maxPageSide || pageHeight > c_maxPageSide ||
        pageCount > reader.GetRemaining() / c_minPageSize)
        return false;

    std::vector<std::unique_ptr<TextureAtlasPageLayout>> pages;
    pages.reserve(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        pages.push_back(_CreatePage(pageWidth, pageHeight, TextureAtlasTextureMode(mode)));
        if (!Read(reader, *pages.back()))
            return false;
    }

    // Embedded page images, owned here until a loader takes them.
    std::vector<std::unique_ptr<uint8_t[]>> images(embedded != 0 ? pageCount : 0);
    std::vector<uint32_t> imageSizes(images.size(), 0);
    std::vector<AsciiString> pagePaths(embedded != 0 ? 0 : pageCount);
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        uint32_t length = 0;
        reader.ReadValue(length);
        if (reader.HasOverrun() || length > reader.GetRemaining())
            return false;
        if (embedded != 0)
        {
            images[i].reset(new uint8_t[length == 0 ? 1 : length]);
            imageSizes[i] = length;
            reader.ReadBytes(images[i].get(), length);
        }
        else
        {
            std::vector<char> text(length);
            reader.ReadBytes(text.data(), length);
            pagePaths[i] = AsciiString(text.data(), length);
        }
        if (reader.HasOverrun())
            return false;
    }

    m_pages = std::move(pages);
    _DropKeyIndex();
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    _RebuildPageIndex();
    m_defaultPadding = defaultPadding;
    m_mode = TextureAtlasTextureMode(mode);

    if (embedded != 0)
    {
        // Embedded images are taken as they are, never downscaled.
        for (uint32_t i = 0; i < pageCount; ++i)
        {
            SmartPtr<TextureSource> source(
                TextureLoader::CreateLoaderAutoDelete(images[i].release(), imageSizes[i]));
            m_pages[i]->CopyTextureSource(source);
        }
    }
    else
    {
        const int slash = fileName.LastIndexOf('/');
        const int backslash = fileName.LastIndexOf('\\');
        const int folderEnd = std::max(slash, backslash);
        const AsciiString prefix =
            folderEnd >= 0 ? fileName.Substring(0, unsigned(folderEnd + 1)) : AsciiString();
        for (uint32_t i = 0; i < pageCount; ++i)
        {
            AsciiString name(prefix);
            const AsciiString& path = pagePaths[i];
            if (!path.IsEmpty() && (path._GetPtr()[0] == '/' || path._GetPtr()[0] == '\\'))
                name.Append(path._GetPtr() + 1, path.GetLength() - 1);
            else
                name.Append(path);
            m_pages[i]->m_name = name;
            if (!loadTextures)
                continue;
            SmartPtr<TextureSource> source;
            if (multiplier < 2)
                source = SmartPtr<TextureSource>(TextureLoader::CreateLoader(name._GetPtr(), nullptr));
            else
                source = DownScaleTextureLoader::CreateLoader(name._GetPtr(), true, multiplier);
            m_pages[i]->CopyTextureSource(source);
        }
    }

    BuildPendingTextures();
    return true;
}

TextureInfo::PixelFormat TextureAtlasLayout::GetPixelFormat() const
{
    return GetTextureAtlasPixelFormat(m_mode);
}

void TextureAtlasLayout::Release()
{
    ScopedLock lock(m_lock);
    for (const auto& page : m_pages)
        page->Release();
}

void TextureAtlasLayout::Delete()
{
    ScopedLock lock(m_lock);
    Release();
    m_pages.clear();
    _DropKeyIndex();
    _RebuildPageIndex();
}
} // namespace Plinth
