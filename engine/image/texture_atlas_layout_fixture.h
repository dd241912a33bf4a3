/*
 * Turns a description of an atlas held in plain structs into the little-endian bytes that
 * TextureAtlasLayout::Load reads. The constructor fixes the header values, AddPage supplies pages
 * to fill with nodes, keys and an image, and Bytes serialises the lot. Bytes is const and builds a
 * new buffer on each call, so a test can change a field and call it again. Values go out
 * unchecked, which lets a test describe trees and counts that break the format's rules.
 */
#pragma once

// For tests, fuzz seeds and benchmarks only: writes atlas files field by field, with knobs to
// spoil counts and lengths, independently of the reader.

#include "engine/image/texture_atlas_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
struct AtlasFileBuilder
{
    struct Node
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t cell[4] = {}; // left, top, right, bottom
        float uv[4] = {};      // uMin, vMin, uMax, vMax
        // Child positions in the page's node list. The default -1 is written as 0xFFFFFFFF and
        // stands for no child.
        int32_t first = -1;
        int32_t second = -1;
        float metrics[4] = {};
        float padding[2] = {};
    };
    struct KeyEntry
    {
        // Takes a key of any length, so a record can carry other than the usual 12 bytes. The
        // length is written as one byte and matches the data only up to 255.
        KeyEntry(std::vector<uint8_t> keyBytes, uint32_t nodeIndex)
            : bytes(std::move(keyBytes)), index(nodeIndex)
        {
        }
        KeyEntry(const TextureAtlasRecHashType& key, uint32_t nodeIndex)
            : bytes(key.m_bytes, key.m_bytes + sizeof(key.m_bytes)), index(nodeIndex)
        {
        }
        std::vector<uint8_t> bytes;
        uint32_t index;
    };
    struct Page
    {
        std::vector<Node> nodes;
        std::vector<KeyEntry> keys;
        // Only one of the two images is written, chosen by the builder's embedded flag.
        std::string image;
        std::vector<uint8_t> embeddedImage;
        // A negative override writes the real count. Zero or more replaces the number alone: 5 on
        // a page with two nodes writes 5, then two records.
        int64_t nodeCountOverride = -1;
        int64_t keyCountOverride = -1;
        int64_t imageLengthOverride = -1;
    };

    AtlasFileBuilder(uint32_t pageWidth, uint32_t pageHeight, uint32_t defaultPadding, uint32_t textureMode,
                     bool embeddedImages)
        : width(pageWidth), height(pageHeight), padding(defaultPadding), mode(textureMode),
          embedded(embeddedImages)
    {
    }

    // The reference lasts until the next AddPage, which may reallocate the list.
    Page& AddPage()
    {
        pages.emplace_back();
        return pages.back();
    }

    static TextureAtlasRecHashType NameKey(const char* name)
    {
        return TextureAtlasRecHashType::FromImageName(name);
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        U32(out, 0xFE000001u);
        U32(out, width);
        U32(out, height);
        U32(out, padding);
        U32(out, mode);
        out.push_back(embedded ? 1 : 0);
        U32(out, pageCountOverride >= 0 ? uint32_t(pageCountOverride) : uint32_t(pages.size()));
        for (const Page& page : pages)
        {
            U32(out,
                page.nodeCountOverride >= 0 ? uint32_t(page.nodeCountOverride) : uint32_t(page.nodes.size()));
            // Each record takes 8 + 16 + 16 + 16 + 4 + 8 + 8 = 76 bytes, matching
            // c_nodeRecordSize.
            for (size_t k = 0; k < page.nodes.size(); ++k)
            {
                const Node& node = page.nodes[k];
                U32(out, node.width);
                U32(out, node.height);
                for (uint32_t c : node.cell)
                    U32(out, c);
                for (float f : node.uv)
                    F32(out, f);
                for (float f : node.metrics)
                    F32(out, f);
                U32(out, uint32_t(k));
                F32(out, node.padding[0]);
                F32(out, node.padding[1]);
                U32(out, uint32_t(node.first));
                U32(out, uint32_t(node.second));
            }
            U32(out,
                page.keyCountOverride >= 0 ? uint32_t(page.keyCountOverride) : uint32_t(page.keys.size()));
            for (const KeyEntry& key : page.keys)
            {
                out.push_back(uint8_t(key.bytes.size()));
                out.insert(out.end(), key.bytes.begin(), key.bytes.end());
                U32(out, key.index);
            }
        }
        // Images follow the records of all pages, in page order.
        for (const Page& page : pages)
        {
            const size_t length = embedded ? page.embeddedImage.size() : page.image.size();
            U32(out, page.imageLengthOverride >= 0 ? uint32_t(page.imageLengthOverride) : uint32_t(length));
            if (embedded)
                out.insert(out.end(), page.embeddedImage.begin(), page.embeddedImage.end());
            else
                out.insert(out.end(), page.image.begin(), page.image.end());
        }
        // Capping the cut at the buffer's size keeps the subtraction from wrapping; a larger
        // truncateBy gives an empty file.
        out.resize(out.size() - std::min<size_t>(truncateBy, out.size()));
        return out;
    }

    static void U32(std::vector<uint8_t>& out, uint32_t value)
    {
        // Shifting gives low byte first on any host: 0xFE000001 becomes 01 00 00 FE.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }
    static void F32(std::vector<uint8_t>& out, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(out, bits);
    }

    uint32_t width;
    uint32_t height;
    uint32_t padding;
    uint32_t mode;
    bool embedded;
    std::vector<Page> pages;
    int64_t pageCountOverride = -1;
    size_t truncateBy = 0;
};
} // namespace Testing
} // namespace Plinth
