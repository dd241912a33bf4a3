// Texture atlases: the packing tree and its pixels, the keys, and the atlas-file reader with its
// refusals of files whose indices or rectangles do not hold together.

#include "engine/core/data_stream.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_atlas_layout.h"
#include "engine/image/texture_atlas_layout_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Plinth::AsciiString;
using Plinth::DataStreamReader;
using Plinth::GetTextureAtlasBytesPerPixel;
using Plinth::TextureAtlasLayout;
using Plinth::TextureAtlasPageLayout;
using Plinth::TextureAtlasRec;
using Plinth::TextureAtlasRecHashBuilder;
using Plinth::TextureAtlasRecHashType;
using Plinth::TextureAtlasTextureMode;
using Plinth::TextureInfo;
using Plinth::Testing::AtlasFileBuilder;
using Key = TextureAtlasRecHashType;
using CD = TextureInfo::ChannelDescription;

// Gives tests distinct, repeatable keys without hashing a name. Callers number from 1 up, and the
// Refusals test shows that AddTexture turns a default-constructed Key away.
Key KeyOf(uint32_t n)
{
    return Key::FromParts(n, 0);
}

// The caller owns the atlas. Records that AddTexture returns are plain pointers which the tests
// never delete, so the atlas has to stay alive for as long as they are looked at.
std::unique_ptr<TextureAtlasLayout>
MakeAtlas(unsigned width, unsigned height, unsigned padding,
          TextureAtlasTextureMode mode = Plinth::TextureAtlasTextureMode_ABGR8888)
{
    return std::unique_ptr<TextureAtlasLayout>(
        new TextureAtlasLayout(width, height, padding, mode, false, 1));
}

// The page's pixel bytes, read through the source's edit lock.
std::vector<uint8_t> PagePixels(TextureAtlasPageLayout& page)
{
    // BeginUpdate and EndUpdate are called as a pair even when no pixels come back. The bytes are
    // copied before the lock ends, so callers never hold the page's own pointer. Rows lie back to
    // back, which is why callers find pixel (x, y) at (y * width + x) * bytes per pixel.
    uint8_t* pixels = page.BeginUpdate();
    std::vector<uint8_t> copy;
    if (pixels != nullptr)
        copy.assign(pixels, pixels + size_t(page.GetWidth()) * page.GetHeight() * page.GetBytesPerPixel());
    page.EndUpdate();
    return copy;
}

// The count is in bytes, not pixels: a 4 x 2 image in a four-byte mode needs Fill(4 * 2 * 4,
// value).
std::vector<uint8_t> Fill(unsigned count, uint8_t value)
{
    return std::vector<uint8_t>(count, value);
}

// Reads the bytes as little-endian, to match what the writers in these tests produce. The name is
// more than a label: its directory part is put in front of the page image paths.
bool Load(TextureAtlasLayout& atlas, const std::vector<uint8_t>& bytes, const char* name = "atlas")
{
    DataStreamReader reader(bytes.data(), unsigned(bytes.size()), Plinth::Endian::Little);
    return atlas.Load(reader, AsciiString(name), false);
}

// ---------------------------------------------------------------------------------------------
// Packing

TEST(TextureAtlasPacking, ExactFitFillsThePageAndTheNextImageOpensAnother)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 0);
    const std::vector<uint8_t> full = Fill(16 * 16 * 4, 7);
    TextureAtlasRec* first = atlas->AddTexture(full.data(), 16, 16, KeyOf(1));
    ASSERT_NE(first, nullptr);
    // An image whose cell is exactly as large as a free leaf takes that leaf without cutting it,
    // so the root itself becomes the image's record.
    EXPECT_EQ(first, atlas->GetPage(0)->GetRoot());
    EXPECT_EQ(first->m_cell, (Plinth::PlinthRectangleT<unsigned>{0, 0, 16, 16}));

    // Even 2 x 2 finds no room now, because the root of page 0 is taken as a whole.
    const std::vector<uint8_t> small = Fill(2 * 2 * 4, 9);
    TextureAtlasRec* second = atlas->AddTexture(small.data(), 2, 2, KeyOf(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(atlas->GetPageCount(), 2u);
    EXPECT_EQ(second->m_page, atlas->GetPage(1));
    EXPECT_EQ(atlas->FindItem(KeyOf(1)), first);
    EXPECT_EQ(atlas->FindItem(KeyOf(2)), second);
    EXPECT_EQ(atlas->FindItem(KeyOf(3)), nullptr);
}

TEST(TextureAtlasPacking, SplitsAlongTheLargerLeftoverAndFillsDepthFirst)
{
    // The first image leaves 4 columns and 6 rows over, so the page is cut at y = 2 into 8 x 2 and
    // 8 x 6. The 8 x 2 strip then leaves 4 columns and no rows, so it is cut at x = 4. The second
    // image matches the right half exactly and needs no cut.
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(8, 8, 0);
    const std::vector<uint8_t> pixels = Fill(4 * 2 * 4, 1);
    TextureAtlasRec* a = atlas->AddTexture(pixels.data(), 4, 2, KeyOf(1));
    TextureAtlasRec* b = atlas->AddTexture(pixels.data(), 4, 2, KeyOf(2));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_cell, (Plinth::PlinthRectangleT<unsigned>{0, 0, 4, 2}));
    EXPECT_EQ(b->m_cell, (Plinth::PlinthRectangleT<unsigned>{4, 0, 8, 2}));
    // dw 4 <= dh 6: the root is cut below the first row of images, then that row across.
    TextureAtlasRec* root = atlas->GetPage(0)->GetRoot();
    EXPECT_EQ(root->m_children[0]->m_cell, (Plinth::PlinthRectangleT<unsigned>{0, 0, 8, 2}));
    EXPECT_EQ(root->m_children[1]->m_cell, (Plinth::PlinthRectangleT<unsigned>{0, 2, 8, 8}));
    // One root plus two cuts of two nodes each. The second image adds none, since it takes a leaf
    // that was already there.
    EXPECT_EQ(atlas->GetPage(0)->GetNodeCount(), 5u);
    // Texture coordinates are pixel edges divided by the page side: 4 / 8 and 8 / 8 across, 0 / 8
    // and 2 / 8 down.
    EXPECT_FLOAT_EQ(b->m_uMin, 0.5f);
    EXPECT_FLOAT_EQ(b->m_uMax, 1.0f);
    EXPECT_FLOAT_EQ(b->m_vMin, 0.0f);
    EXPECT_FLOAT_EQ(b->m_vMax, 0.25f);
}

TEST(TextureAtlasPacking, PaddingAndBorders)
{
    // An image as wide as the page gets no horizontal padding and so no border.
    {
        std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(8, 8, 2);
        // The width equals the page's, so padding applies only downwards: the cell is 8 wide and 1
        // + 2 * 2 = 5 high, and the image starts at row 2.
        const std::vector<uint8_t> row = Fill(8 * 1 * 4, 5);
        TextureAtlasRec* node = atlas->AddTexture(row.data(), 8, 1, KeyOf(1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_padding.x, 0.0f);
        EXPECT_EQ(node->m_padding.y, 2.0f);
        EXPECT_EQ(node->m_uMin, 0.0f);
        EXPECT_EQ(node->m_uMax, 1.0f);
        EXPECT_FLOAT_EQ(node->m_vMin, 2.0f / 8.0f);
        const std::vector<uint8_t> pixels = PagePixels(*atlas->GetPage(0));
        // Rows 1 and 3 stay zero although there is vertical padding beside them, so losing the
        // padding on one axis drops the border on both.
        for (unsigned y = 0; y < 8; ++y)
            EXPECT_EQ(pixels[(y * 8) * 4], y == 2 ? 5 : 0) << "row " << y;
    }
    // A 1 x 1 image with padding 1 fills its whole 3 x 3 cell.
    {
        std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(8, 8, 1);
        const uint8_t pixel[4] = {10, 20, 30, 40};
        TextureAtlasRec* node = atlas->AddTexture(pixel, 1, 1, KeyOf(1));
        ASSERT_NE(node, nullptr);
        // 1 + 2 * 1 = 3 on each axis. With a padding of one pixel the border takes up the whole
        // padding, corners included.
        EXPECT_EQ(node->m_cell, (Plinth::PlinthRectangleT<unsigned>{0, 0, 3, 3}));
        const std::vector<uint8_t> pixels = PagePixels(*atlas->GetPage(0));
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
            {
                const uint8_t* p = &pixels[(y * 8 + x) * 4];
                const bool inCell = x < 3 && y < 3;
                // The temporary vector of zeros lives until the end of the full expression, so its
                // pointer is still valid while memcmp runs.
                EXPECT_EQ(std::memcmp(p, inCell ? pixel : std::vector<uint8_t>(4, 0).data(), 4), 0)
                    << x << "," << y;
            }
    }
    // A 2 x 2 image with padding 2: the one-pixel border repeats the edge, the rest stays zero.
    {
        std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(8, 8, 2, Plinth::TextureAtlasTextureMode_A8);
        const uint8_t image[4] = {1, 2, 3, 4};
        TextureAtlasRec* node = atlas->AddTexture(image, 2, 2, KeyOf(1));
        ASSERT_NE(node, nullptr);
        const std::vector<uint8_t> pixels = PagePixels(*atlas->GetPage(0));
        // The cell is 2 + 2 * 2 = 6 pixels a side and the image sits at columns and rows 2 to 3.
        // The border fills the ring from 1 to 4, each corner repeating the nearest image corner,
        // and the outermost ring is padding that is left unwritten.
        const uint8_t expected[6][6] = {
            {0, 0, 0, 0, 0, 0}, {0, 1, 1, 2, 2, 0}, {0, 1, 1, 2, 2, 0},
            {0, 3, 3, 4, 4, 0}, {0, 3, 3, 4, 4, 0}, {0, 0, 0, 0, 0, 0},
        };
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 6; ++x)
                EXPECT_EQ(pixels[y * 8 + x], expected[y][x]) << x << "," << y;
        // The coordinates span the image alone, from pixel 2 to pixel 4, and leave out the border
        // and the padding.
        EXPECT_FLOAT_EQ(node->m_uMin, 2.0f / 8.0f);
        EXPECT_FLOAT_EQ(node->m_uMax, 4.0f / 8.0f);
    }
}

// Two kinds of refusal are told apart by the page count: a bad size or key is turned away before a
// page is opened, while an image too large only with its padding costs a page. For the last call,
// 0x80000000 doubled is 2^32, which wraps to 0 in 32 bits and would make the 4 x 4 image seem to
// fit an unpadded cell.
TEST(TextureAtlasPacking, Refusals)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 2);
    // Large enough for the biggest size asked for below, so no call names more pixels than the
    // buffer holds.
    const std::vector<uint8_t> pixels = Fill(17 * 17 * 4, 1);
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 0, 4, KeyOf(1)), nullptr);
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 4, 0, KeyOf(1)), nullptr);
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 17, 4, KeyOf(1)), nullptr);
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 4, 4, Key()), nullptr);
    EXPECT_EQ(atlas->GetPageCount(), 0u);
    // Fits the page only without its padding: refused, with one new empty page left behind.
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 14, 4, KeyOf(1)), nullptr);
    EXPECT_EQ(atlas->GetPageCount(), 1u);
    // A refused image leaves no key behind: 14 + 2 * 2 = 18 exceeds 16, so the new page keeps
    // nothing but its free space.
    EXPECT_EQ(atlas->GetPage(0)->GetKeyCount(), 0u);
    // A padding so large that doubling it would wrap is refused, not packed.
    EXPECT_EQ(atlas->AddTexture(pixels.data(), 4, 4, KeyOf(2), 0x80000000u), nullptr);
}

TEST(TextureAtlasPacking, SameKeyPacksASecondCopyAndFindsTheFirst)
{
    // Adding does not look for an existing record under the key. A caller that wants one copy for
    // each key has to ask FindItem first.
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 0);
    const std::vector<uint8_t> pixels = Fill(4 * 4 * 4, 3);
    TextureAtlasRec* first = atlas->AddTexture(pixels.data(), 4, 4, KeyOf(5));
    TextureAtlasRec* second = atlas->AddTexture(pixels.data(), 4, 4, KeyOf(5));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(atlas->FindItem(KeyOf(5)), first);
}

// Look-ups answer the earliest page holding a key however adds and look-ups interleave, and a page
// that turned one size away still takes smaller images first.
TEST(TextureAtlasPacking, LookUpsAndRefusedSizesFollowThePagesInOrder)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 0);
    const std::vector<uint8_t> pixels = Fill(16 * 16 * 4, 5);
    // Leaves a free strip of 16 x 4 at the bottom of page 0, which the later steps rely on.
    TextureAtlasRec* wide = atlas->AddTexture(pixels.data(), 16, 12, KeyOf(1));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(atlas->FindItem(KeyOf(1)), wide);
    // The miss is asked for on purpose before key 2 is added. An atlas that remembered it would
    // fail the same look-up further down, once the key exists.
    EXPECT_EQ(atlas->FindItem(KeyOf(2)), nullptr);

    // 16 x 8 no longer fits the first page: it opens page 1, and 16 x 16 then opens page 2.
    TextureAtlasRec* second = atlas->AddTexture(pixels.data(), 16, 8, KeyOf(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_page, atlas->GetPage(1));
    EXPECT_EQ(atlas->FindItem(KeyOf(2)), second);
    TextureAtlasRec* whole = atlas->AddTexture(pixels.data(), 16, 16, KeyOf(3));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->m_page, atlas->GetPage(2));

    // The strip left on page 0 still takes what fits it, before any later page; the key packed
    // there again is then found on page 0, as the earliest page holding it.
    TextureAtlasRec* again = atlas->AddTexture(pixels.data(), 16, 4, KeyOf(2));
    ASSERT_NE(again, nullptr);
    // Page 0 refused 16 x 8 and 16 x 16 just before, yet a refusal says nothing about smaller
    // sizes: 16 x 4 fills its strip exactly.
    EXPECT_EQ(again->m_page, atlas->GetPage(0));
    EXPECT_EQ(atlas->FindItem(KeyOf(2)), again);
    // Page 0 is now full, and page 1 still has the 16 x 8 left under its first image, so the strip
    // goes there.
    TextureAtlasRec* strip = atlas->AddTexture(pixels.data(), 16, 4, KeyOf(4));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->m_page, atlas->GetPage(1));
    // Key 2 is left out because it now exists on two pages and has been checked above.
    for (uint32_t key : {1u, 3u, 4u})
        EXPECT_EQ(atlas->FindItem(KeyOf(key))->m_key, KeyOf(key));
}

// A full page whose records are read anew has the room of its new tree, and the next image that
// fits it lands there rather than on a page opened after it.
TEST(TextureAtlasPacking, PageReadAnewIsOfferedImagesAgain)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 0);
    const std::vector<uint8_t> pixels = Fill(16 * 16 * 4, 6);
    // Each image is as large as a page, so both pages end up full, and any memory of that must be
    // dropped when page 0 is read again.
    for (uint32_t key : {1u, 2u})
        ASSERT_NE(atlas->AddTexture(pixels.data(), 16, 16, KeyOf(key)), nullptr);
    ASSERT_EQ(atlas->GetPageCount(), 2u);

    std::unique_ptr<TextureAtlasLayout> sparse = MakeAtlas(16, 16, 0);
    // One 4 x 4 image cuts the page at y = 4, which leaves a free part of 16 x 12 below it. That
    // is where the 8 x 8 image can go later.
    ASSERT_NE(sparse->AddTexture(pixels.data(), 4, 4, KeyOf(9)), nullptr);
    Plinth::DataStreamWriter writer(Plinth::Endian::Little);
    Write(writer, *sparse->GetPage(0));
    DataStreamReader reader(writer.GetData(), writer.GetSize(), Plinth::Endian::Little);
    // Reads straight into a page the atlas already owns, so the atlas gets no call of its own to
    // tell it that the page's tree has changed.
    ASSERT_TRUE(Read(reader, *atlas->GetPage(0)));

    TextureAtlasRec* node = atlas->AddTexture(pixels.data(), 8, 8, KeyOf(3));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_page, atlas->GetPage(0));
    // Had page 0 still been passed over as full, the image would have opened a third page, as page
    // 1 has no room either.
    EXPECT_EQ(atlas->GetPageCount(), 2u);
}

// Whatever the order of sizes, images never overlap, stay on their page and carry their pixels.
TEST(TextureAtlasPacking, RandomImagesNeverOverlapAndKeepTheirPixels)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(128, 128, 1, Plinth::TextureAtlasTextureMode_A8);
    // A fixed seed, and a plain remainder in place of a standard distribution, give the same
    // images with each library, since the generator's output is set by the C++ standard and a
    // distribution's is not.
    std::mt19937 random(12345);
    struct Placed
    {
        TextureAtlasRec* node;
        uint8_t value;
    };
    std::vector<Placed> placed;
    for (uint32_t i = 1; i <= 400; ++i)
    {
        const unsigned w = 1 + random() % 24;
        const unsigned h = 1 + random() % 24;
        // The values run from 1 to 250 and are never 0, the value of untouched pixels. They repeat
        // after 250 images, so images 1 and 251 share the value 2.
        const uint8_t value = uint8_t(1 + i % 250);
        const std::vector<uint8_t> pixels = Fill(w * h, value);
        TextureAtlasRec* node = atlas->AddTexture(pixels.data(), w, h, KeyOf(i));
        ASSERT_NE(node, nullptr) << i;
        // The record keeps the size of the image itself, while the cell also covers the padding.
        ASSERT_EQ(node->m_width, w);
        placed.push_back({node, value});
    }
    // Without a second page the same-page test in the loops below would never be put to use.
    EXPECT_GT(atlas->GetPageCount(), 1u);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const auto& a = placed[i].node->m_cell;
        EXPECT_LE(a.right, 128u);
        EXPECT_LE(a.bottom, 128u);
        for (size_t j = i + 1; j < placed.size(); ++j)
        {
            if (placed[i].node->m_page != placed[j].node->m_page)
                continue;
            const auto& b = placed[j].node->m_cell;
            // Right and bottom are exclusive, so cells that merely touch count as apart: a cell
            // ending at 10 and one starting at 10 share no pixel.
            const bool apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    for (unsigned p = 0; p < atlas->GetPageCount(); ++p)
    {
        TextureAtlasPageLayout& page = *atlas->GetPage(p);
        const std::vector<uint8_t> pixels = PagePixels(page);
        for (const Placed& item : placed)
        {
            if (item.node->m_page != &page)
                continue;
            // The image starts one padding in from its cell's corner. The padding is read from the
            // record, since it can be 0 on an axis and is stored as a float.
            const unsigned x0 = item.node->m_cell.left + unsigned(item.node->m_padding.x);
            const unsigned y0 = item.node->m_cell.top + unsigned(item.node->m_padding.y);
            for (unsigned y = 0; y < item.node->m_height; ++y)
                for (unsigned x = 0; x < item.node->m_width; ++x)
                    ASSERT_EQ(pixels[(y0 + y) * 128 + x0 + x], item.value);
        }
    }
}

// The packing rule searched exhaustively, with nothing passed by: a plain tree per page, tried in
// page order, giving where every image must land.
class ReferencePacker
{
public:
    // A page of -1 means the image was refused, and the cell then says nothing.
    struct Place
    {
        int page = -1;
        Plinth::PlinthRectangleT<unsigned> cell;
    };

    // Starts without pages, as the atlas does, so that page counts can be compared from the first
    // image on.
    ReferencePacker(unsigned width, unsigned height, unsigned padding)
        : m_width(width), m_height(height), m_padding(padding)
    {
    }

    // Follows the atlas's rules step by step, including the page a refused image leaves behind. On
    // a 48 x 32 page with padding 2, a 47 x 4 image needs 47 + 4 = 51 columns: no page is
    // searched, an empty page is added and the result is a refusal.
    Place Add(unsigned width, unsigned height)
    {
        // Leaves before a page can be added. A side equal to the page's is allowed through, since
        // it goes without padding.
        if (width == 0 || height == 0 || width > m_width || height > m_height)
            return {};
        // A side as long as the page's takes no padding: 48 on a 48-pixel page stays 48, while 47
        // with padding 2 grows to 51 and no longer fits.
        const unsigned cellWidth = width + 2 * (width == m_width ? 0 : m_padding);
        const unsigned cellHeight = height + 2 * (height == m_height ? 0 : m_padding);
        // Pages are all the same size, so one answer serves for the whole search. It also guards
        // the insert into the new page below.
        const bool fits = cellWidth <= m_width && cellHeight <= m_height;
        for (size_t p = 0; fits && p < m_pages.size(); ++p)
        {
            // The first page with room wins, even if a later one would be a closer fit.
            if (const int leaf = Insert(m_pages[p], 0, cellWidth, cellHeight); leaf >= 0)
                return Take(p, leaf);
        }
        // A new page is a single free node covering all of it. It is added before fits is looked
        // at, because the atlas opens a page in that case too.
        m_pages.push_back({Node{{0, 0, m_width, m_height}}});
        if (const int leaf = fits ? Insert(m_pages.back(), 0, cellWidth, cellHeight) : -1; leaf >= 0)
            return Take(m_pages.size() - 1, leaf);
        return {};
    }

    size_t PageCount() const { return m_pages.size(); }
    // Counting nodes shows whether both trees were cut alike, down to free parts that hold no
    // image yet.
    size_t NodeCount(size_t page) const { return m_pages[page].size(); }

private:
    // A node is a leaf while its children are -1, and both children are set together. They are
    // indices into the page's vector rather than pointers, because growing the vector moves the
    // nodes.
    struct Node
    {
        Plinth::PlinthRectangleT<unsigned> cell;
        int children[2] = {-1, -1};
        bool taken = false;
    };
    using Page = std::vector<Node>;

    // Kept apart from Insert, which only finds a leaf. Unless the leaf is marked here, the next
    // image of the same size would be given the same cell.
    Place Take(size_t page, int leaf)
    {
        m_pages[page][size_t(leaf)].taken = true;
        return {int(page), m_pages[page][size_t(leaf)].cell};
    }

    // Returns the index of a free leaf of exactly w by h, cutting a larger one if needed, or -1. A
    // leaf is cut only once it is known to be large enough, so a search that fails leaves the page
    // as it was.
    static int Insert(Page& page, int index, unsigned w, unsigned h)
    {
        // A copy, not a reference: the push_back calls below may move the vector's storage and
        // would leave a reference dangling.
        const Node node = page[size_t(index)];
        if (node.children[0] >= 0)
        {
            const int found = Insert(page, node.children[0], w, h);
            // The second child is tried only after everything under the first has failed, which
            // fills the tree depth first.
            return found >= 0 ? found : Insert(page, node.children[1], w, h);
        }
        const unsigned cw = node.cell.right - node.cell.left;
        const unsigned ch = node.cell.bottom - node.cell.top;
        // Passing this check also means that cw - w and ch - h below cannot wrap around, as both
        // are unsigned.
        if (node.taken || cw < w || ch < h)
            return -1;
        if (cw == w && ch == h)
            return index;
        const auto [l, t, r, b] =
            std::array<unsigned, 4>{node.cell.left, node.cell.top, node.cell.right, node.cell.bottom};
        // The index the first child is about to get; the second one follows directly after it.
        const int first = int(page.size());
        // The cut runs along the axis with more left over, and a tie goes to the cut across the
        // page. A 4 x 2 image in an 8 x 8 leaf leaves 4 and 6, so the cut is at y = 2; in the 8 x
        // 2 strip it leaves 4 and 0, so the cut is at x = 4.
        if (cw - w > ch - h)
        {
            // The first child has the exact width and the leaf's full height; the rest goes to the
            // second.
            page.push_back({{l, t, l + w, b}});
            page.push_back({{l + w, t, r, b}});
        }
        else
        {
            // Here the first child keeps the full width and gets the exact height.
            page.push_back({{l, t, r, t + h}});
            page.push_back({{l, t + h, r, b}});
        }
        // Looked up again by index, since the parent may have moved when its children were added.
        page[size_t(index)].children[0] = first;
        page[size_t(index)].children[1] = first + 1;
        // The first child already matches on one axis, so at most one more cut follows before the
        // exact match. An image therefore adds 0, 2 or 4 nodes.
        return Insert(page, first, w, h);
    }

    unsigned m_width;
    unsigned m_height;
    unsigned m_padding;
    // A page's position here is its page number in the atlas, which is what Place::page is
    // compared by.
    std::vector<Page> m_pages;
};

// The atlas as a file of separate page images, each page's records as packed.
std::vector<uint8_t> WriteAtlasFile(const TextureAtlasLayout& atlas)
{
    Plinth::DataStreamWriter writer(Plinth::Endian::Little);
    writer.WriteValue(TextureAtlasLayout::c_fileMagic);
    // Width, height, padding and mode, each as 32 bits. The order must be the one the reader
    // expects, as nothing in the file labels the values.
    for (uint32_t value :
         {atlas.GetPageWidth(), atlas.GetPageHeight(), atlas.GetDefaultPadding(), uint32_t(atlas.GetMode())})
        writer.WriteValue(value);
    // The flag for embedded images: 0 means that each page gives a path rather than image bytes.
    writer.WriteValue(uint8_t(0));
    writer.WriteValue(uint32_t(atlas.GetPageCount()));
    for (unsigned p = 0; p < atlas.GetPageCount(); ++p)
        Write(writer, *atlas.GetPage(p));
    // Paths come in a second pass, after the records of the last page. Each is a 32-bit length and
    // its characters, without a terminating zero. All pages can share one path here, as only their
    // records matter to the caller.
    for (unsigned p = 0; p < atlas.GetPageCount(); ++p)
    {
        writer.WriteValue(uint32_t(1));
        writer.WriteValue(uint8_t('a'));
    }
    // Copied out because the writer and its buffer end with this function.
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

// However the free space is scattered, the packer puts every image on the page and in the cell
// where the exhaustive search of the packing rule does, refuses the same images and grows its
// trees alike; so does an atlas read back from its file halfway and packed on from there.
TEST(TextureAtlasPacking, PlacesEveryImageWhereTheExhaustiveSearchDoes)
{
    enum class Sizes
    {
        Mixed,     // both sides at random
        Strips,    // wide and low, narrow and tall, and squares between them, taking turns
        PageSides, // sides of the page's own length, sides too long for the padding, and misfits
    };
    // The PageSides sizes come from the page's own sides and take no notice of maxSide. The count
    // also goes into the random seed, so changing it changes the images as well as their number.
    struct Case
    {
        const char* name;
        unsigned pageWidth;
        unsigned pageHeight;
        unsigned padding;
        unsigned maxSide;
        unsigned count;
        Sizes sizes;
    };
    const Case cases[] = {
        {"small pages, no padding", 64, 64, 0, 40, 600, Sizes::Mixed},
        {"oblong pages, padding 1", 256, 128, 1, 64, 1200, Sizes::Mixed},
        {"large page, padding 2", 1024, 1024, 2, 48, 1500, Sizes::Mixed},
        {"strips", 256, 256, 1, 120, 1500, Sizes::Strips},
        {"page sides and misfits", 48, 32, 2, 48, 500, Sizes::PageSides},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has its own fixed seed, so a failure comes back with the same image number on
        // the next run.
        std::mt19937 random(c.count * 31 + c.pageWidth);
        // Gives 1 up to and including most, never 0. Each call moves the shared generator on, so
        // adding or moving a call changes the sizes that follow.
        auto side = [&](unsigned most) { return 1 + unsigned(random() % most); };
        // Drawn up before packing begins, so that the reference and both atlases see the same
        // list.
        std::vector<std::pair<unsigned, unsigned>> sizes(c.count);
        for (unsigned i = 0; i < c.count; ++i)
        {
            switch (c.sizes)
            {
            case Sizes::Mixed:
                // Values in a braced list are evaluated from left to right, so width is always
                // drawn before height.
                sizes[i] = {side(c.maxSide), side(c.maxSide)};
                break;
            case Sizes::Strips:
            {
                // Both numbers are drawn whichever shape is chosen, so the shape does not alter
                // the sequence. The squares are three times the thin side, 3 to 18 pixels.
                const unsigned thin = side(6);
                const unsigned wide = side(c.maxSide);
                sizes[i] = i % 3 == 0   ? std::pair{wide, thin}
                           : i % 3 == 1 ? std::pair{thin, wide}
                                        : std::pair{thin * 3, thin * 3};
                break;
            }
            case Sizes::PageSides:
            {
                // With a 48 x 32 page and padding 2, pick 2 asks for a width of 47, which needs 51
                // and leaves an empty page. Pick 3 gives widths of 0 to 2 and heights up to 36, so
                // it covers both the refusals that open no page and those that do.
                const unsigned pick = unsigned(random() % 6);
                sizes[i] = pick == 0   ? std::pair{c.pageWidth, side(c.pageHeight)}
                           : pick == 1 ? std::pair{side(c.pageWidth), c.pageHeight}
                           : pick == 2 ? std::pair{c.pageWidth - 1, side(8)}
                           : pick == 3 ? std::pair{unsigned(random() % 3), side(c.pageHeight + 4)}
                                       : std::pair{side(12), side(12)};
                break;
            }
            }
        }

        // One byte per pixel over a whole page is enough for any image the atlas can accept,
        // whatever its shape.
        const std::vector<uint8_t> pixels = Fill(c.pageWidth * c.pageHeight, 1);
        ReferencePacker reference(c.pageWidth, c.pageHeight, c.padding);
        std::unique_ptr<TextureAtlasLayout> packed =
            MakeAtlas(c.pageWidth, c.pageHeight, c.padding, Plinth::TextureAtlasTextureMode_A8);
        std::unique_ptr<TextureAtlasLayout> reread;
        for (unsigned i = 0; i < c.count; ++i)
        {
            // At 600 images the file is written just before image 300 is added, so it holds images
            // 0 to 299. From then on both atlases take each image, and the one read back has to go
            // on as if it had never been saved.
            if (i == c.count / 2)
            {
                reread.reset(new TextureAtlasLayout(1));
                ASSERT_TRUE(Load(*reread, WriteAtlasFile(*packed)));
            }
            const auto [w, h] = sizes[i];
            // Asked once for each image, outside the loop over atlases. A second call would pack
            // the image twice in the reference.
            const ReferencePacker::Place expected = reference.Add(w, h);
            for (TextureAtlasLayout* atlas : {packed.get(), reread.get()})
            {
                // There is no second atlas until the halfway point.
                if (atlas == nullptr)
                    continue;
                const TextureAtlasRec* node = atlas->AddTexture(pixels.data(), w, h, KeyOf(i + 1), c.padding);
                // Refusals have to agree too. Stopping at the first difference matters, because
                // once one image lands elsewhere the ones after it no longer compare.
                ASSERT_EQ(node != nullptr, expected.page >= 0)
                    << "image " << i << " of " << w << " x " << h
                    << (atlas == reread.get() ? ", read back" : "");
                if (node == nullptr)
                    continue;
                ASSERT_EQ(node->m_page, atlas->GetPage(unsigned(expected.page))) << "image " << i;
                ASSERT_EQ(node->m_cell, expected.cell) << "image " << i << " of " << w << " x " << h;
            }
        }
        for (TextureAtlasLayout* atlas : {packed.get(), reread.get()})
        {
            // Includes the empty pages that refused images left behind, so the counts differ if
            // either side opens one too many.
            ASSERT_EQ(atlas->GetPageCount(), reference.PageCount());
            // Equal cells for the images do not prove that the free space was cut the same way;
            // equal node counts would show a cut too many or too few.
            for (unsigned p = 0; p < atlas->GetPageCount(); ++p)
                EXPECT_EQ(atlas->GetPage(p)->GetNodeCount(), reference.NodeCount(p)) << "page " << p;
        }
    }
}

TEST(TextureAtlasPacking, BatchHoldsPagesForEditingUntilItEnds)
{
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(16, 16, 0);
    const std::vector<uint8_t> pixels = Fill(4 * 4 * 4, 3);
    // Puts a page in place before the batch starts, so that there is one for it to lock.
    ASSERT_NE(atlas->AddTexture(pixels.data(), 4, 4, KeyOf(1)), nullptr);
    atlas->BeginTextureChanges();
    EXPECT_TRUE(atlas->AreChangesInProgress());
    // Beginning the batch already gives the existing page its edit pixels, before anything is
    // added.
    EXPECT_NE(atlas->GetPage(0)->GetEditPixels(), nullptr);
    // Each addition ends its page's edit lock once written.
    ASSERT_NE(atlas->AddTexture(pixels.data(), 4, 4, KeyOf(2)), nullptr);
    EXPECT_EQ(atlas->GetPage(0)->GetEditPixels(), nullptr);
    atlas->EndTextureChanges();
    // The answer is still true after the batch has ended, and the test holds it to that, so true
    // does not mean that a batch is open at this moment.
    EXPECT_TRUE(atlas->AreChangesInProgress());
    // An end without a batch has no lock to leave.
    atlas->EndTextureChanges();
    // The count is back to 0 after one begin, an addition and two ends, so the additional end has
    // not taken it below zero.
    EXPECT_EQ(atlas->GetPage(0)->GetPixelSource()->GetEditCount(), 0u);
}

// Threads adding to one atlas all get their own place.
TEST(TextureAtlasPacking, ConcurrentAdditionsAllLand)
{
    // Each image takes a cell of 7 x 5 = 35 pixels. The 300 of them come to 10500, more than two
    // pages of 4096, so new pages are opened while both threads may be adding.
    std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(64, 64, 1, Plinth::TextureAtlasTextureMode_A8);
    // Has to stay below 1000, the distance between the two starting keys, or the threads' keys
    // would overlap. They run from 1000 to 1149 and from 2000 to 2149.
    constexpr unsigned c_perThread = 150;
    auto worker = [&](uint32_t base)
    {
        const std::vector<uint8_t> pixels = Fill(5 * 3, uint8_t(base));
        for (uint32_t i = 0; i < c_perThread; ++i)
        {
            // One addition in ten goes through a batch of its own, so batches on one thread run
            // against single additions on the other.
            if (i % 10 == 0)
            {
                atlas->BeginTextureChanges();
                atlas->AddTexture(pixels.data(), 5, 3, KeyOf(base + i));
                atlas->EndTextureChanges();
            }
            else
            {
                atlas->AddTexture(pixels.data(), 5, 3, KeyOf(base + i));
            }
        }
    };
    std::thread a(worker, 1000u);
    std::thread b(worker, 2000u);
    // Both threads use the atlas and the lambda's captures by reference, so they must be finished
    // before anything is checked or goes out of scope.
    a.join();
    b.join();
    // Results are checked here rather than in the workers: looking up each key finds an addition
    // that was lost in either thread.
    for (uint32_t base : {1000u, 2000u})
        for (uint32_t i = 0; i < c_perThread; ++i)
        {
            TextureAtlasRec* node = atlas->FindItem(KeyOf(base + i));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->m_width, 5u);
        }
}

// ---------------------------------------------------------------------------------------------
// Modes and keys

TEST(TextureAtlasModes, FormatsAndBytesPerPixel)
{
    struct Case
    {
        uint32_t mode;
        unsigned bytes;
        uint8_t kind;
        uint8_t groups;
        uint8_t types[4];
        uint8_t bits[4];
    };
    // In each row the channel bits add up to eight times the bytes: mode 6 has 5 + 5 + 5 + 1 = 16
    // bits in 2 bytes. The number of groups is a separate matter, as mode 5 has 4 bytes but one
    // group. The last row is no listed mode and must give the same format as mode 2.
    const Case cases[] = {
        {0, 1, 0, 1, {CD::CT_A, 0, 0, 0}, {8, 0, 0, 0}},
        {1, 2, 0, 2, {CD::CT_A, CD::CT_L, 0, 0}, {8, 8, 0, 0}},
        {2, 4, 0, 4, {CD::CT_A, CD::CT_B, CD::CT_G, CD::CT_R}, {8, 8, 8, 8}},
        {3, 2, 0, 2, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {4, 4, 4, 4}},
        {4, 3, 0, 3, {CD::CT_B, CD::CT_G, CD::CT_R, 0}, {8, 8, 8, 0}},
        {5, 4, 2, 1, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {8, 8, 8, 8}},
        {6, 2, 0, 2, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {5, 5, 5, 1}},
        {99, 4, 0, 4, {CD::CT_A, CD::CT_B, CD::CT_G, CD::CT_R}, {8, 8, 8, 8}},
    };
    for (const Case& c : cases)
    {
        const auto mode = TextureAtlasTextureMode(c.mode);
        std::unique_ptr<TextureAtlasLayout> atlas = MakeAtlas(4, 4, 0, mode);
        const TextureInfo::PixelFormat format = atlas->GetPixelFormat();
        EXPECT_EQ(GetTextureAtlasBytesPerPixel(mode), c.bytes) << c.mode;
        EXPECT_EQ(format.m_compression.m_kind, c.kind) << c.mode;
        EXPECT_EQ(format.m_numberFormat.GetEndianGroupCount(), c.groups) << c.mode;
        for (unsigned i = 0; i < 4; ++i)
        {
            EXPECT_EQ(format.m_channels[i].m_bits, c.bits[i]) << c.mode << " channel " << i;
            // A channel without bits is not in use. Its 0 in the table only fills the space, so
            // its type is not compared.
            if (c.bits[i] != 0)
            {
                EXPECT_EQ(format.m_channels[i].GetType(), c.types[i]) << c.mode << " channel " << i;
            }
        }
        // A packed page's block is its size times the mode's bytes per pixel.
        const std::vector<uint8_t> pixels = Fill(c.bytes, 1);
        // The page comes into being with the first addition, so this has to run before GetPage(0).
        // A 4 x 4 page has 16 pixels, which makes 48 bytes in mode 4.
        ASSERT_NE(atlas->AddTexture(pixels.data(), 1, 1, KeyOf(1)), nullptr);
        EXPECT_EQ(atlas->GetPage(0)->GetPixelSource()->GetByteSize(), 16u * c.bytes);
    }
}

TEST(TextureAtlasKeys, BuilderFillsBitsFromTheLowestUpAndStopsAt96)
{
    TextureAtlasRecHashBuilder builder;
    const uint8_t three = 0x5;  // 101
    const uint16_t ten = 0x3FF; // ten ones
    builder.Write(&three, 3);
    builder.Write(&ten, 10);
    EXPECT_EQ(builder.GetBitsWritten(), 13u);
    // The three bits 101 take places 0 to 2 and five ones fill places 3 to 7: 0x05 + 0xF8 = 0xFD.
    // The five ones left over start the next byte, giving 0x1F.
    EXPECT_EQ(builder.GetKey().m_bytes[0], 0xFD); // 101 then five ones
    EXPECT_EQ(builder.GetKey().m_bytes[1], 0x1F); // the other five ones
    const uint8_t ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Only 96 - 13 = 83 of these 128 bits have room. The rest are dropped without disturbing those
    // already written.
    builder.Write(ones, 128);
    EXPECT_EQ(builder.GetBitsWritten(), 96u);
    for (unsigned i = 2; i < 12; ++i)
        EXPECT_EQ(builder.GetKey().m_bytes[i], 0xFF);
}

TEST(TextureAtlasKeys, ImageNameKeyIsTheLittleEndianStringHash)
{
    const Key key = Key::FromImageName("button");
    // The length is 6, so the terminating zero is not hashed.
    const uint32_t hash = StringHash("button", 6);
    // Lowest byte first. The eight elements not listed are zero, and the comparison over 12 bytes
    // requires the key to be zero there too.
    const uint8_t expected[12] = {uint8_t(hash), uint8_t(hash >> 8), uint8_t(hash >> 16),
                                  uint8_t(hash >> 24)};
    EXPECT_EQ(std::memcmp(key.m_bytes, expected, 12), 0);
    // Used as a hash function, the comparer returns the number held in the first four bytes, here
    // the string hash itself.
    EXPECT_EQ(Plinth::TextureAtlasRecHashTypeCompare()(key), size_t(hash));
}

// ---------------------------------------------------------------------------------------------
// The atlas-file reader

// A page of 32 x 32 cut once: a 32 x 8 strip holding "button" above the free rest.
AtlasFileBuilder OnePageFile(bool embedded = false)
{
    AtlasFileBuilder file(32, 32, 1, 2, embedded);
    AtlasFileBuilder::Page& page = file.AddPage();
    // Each entry gives size, cell, texture coordinates and the two child indices, with -1 for
    // none. Node 1 is a 30 x 6 image which one pixel of padding on each side brings to 32 x 8. A
    // size of 0 x 0 marks a node without an image.
    page.nodes = {
        {0, 0, {0, 0, 32, 32}, {}, 1, 2},
        {30, 6, {0, 0, 32, 8}, {1.0f / 32, 1.0f / 32, 31.0f / 32, 7.0f / 32}, -1, -1},
        {0, 0, {0, 8, 32, 32}, {}, -1, -1},
    };
    page.nodes[1].padding[0] = page.nodes[1].padding[1] = 1;
    page.nodes[1].metrics[0] = 3.5f;
    // The key points at its record by index, here node 1. It is stored apart from the node list.
    page.keys.push_back({AtlasFileBuilder::NameKey("button"), 1});
    page.image = "\\page0.tex";
    return file;
}

TEST(TextureAtlasFile, ReadsNodesKeysAndPagePaths)
{
    // No page size is given: the size, padding and mode come from the file. The 1 is the
    // multiplier, which leaves the sizes as they stand in the file.
    std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
    ASSERT_TRUE(Load(*atlas, OnePageFile().Bytes(), "ui\\atlas_a"));
    EXPECT_STREQ(atlas->GetName()._GetPtr(), "ui\\atlas_a");
    EXPECT_EQ(atlas->GetPageWidth(), 32u);
    EXPECT_EQ(atlas->GetDefaultPadding(), 1u);
    ASSERT_EQ(atlas->GetPageCount(), 1u);
    TextureAtlasPageLayout& page = *atlas->GetPage(0);
    // The atlas name up to its last separator is put in front of the image path, whose own leading
    // separator is dropped so that it does not appear twice.
    EXPECT_STREQ(page.GetName()._GetPtr(), "ui\\page0.tex");
    EXPECT_EQ(page.GetFileNodeCount(), 3u);

    TextureAtlasRec* button = atlas->FindItem(Key::FromImageName("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_index, 1u);
    EXPECT_EQ(button->m_width, 30u);
    EXPECT_EQ(button->m_page, &page);
    EXPECT_FLOAT_EQ(button->m_uMax, 31.0f / 32);
    EXPECT_FLOAT_EQ(button->m_metrics[0].x, 3.5f);
    EXPECT_EQ(button->m_padding.x, 1.0f);
    // Indices in the file become pointers within the page, so the root's child and the record
    // found by key are one and the same object.
    EXPECT_EQ(page.GetRoot()->m_children[0], button);

    // The free part of the read tree takes new images.
    const std::vector<uint8_t> pixels = Fill(8 * 8 * 4, 1);
    // The 32 x 8 strip is taken, so the search goes on to the second child, whose cell starts at
    // row 8. The padding of 0 is given here in place of the file's default of 1.
    TextureAtlasRec* added = atlas->AddTexture(pixels.data(), 8, 8, KeyOf(9), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_cell.top, 8u);
    EXPECT_EQ(added->m_page, &page);
}

// The writer puts down a page's records byte for byte as the independent file builder does, and a
// packed atlas written page by page reads back node for node.
TEST(TextureAtlasFile, WrittenPageRecordsMatchTheFileAndReadBackAsPacked)
{
    {
        const AtlasFileBuilder file = OnePageFile();
        const std::vector<uint8_t> bytes = file.Bytes();
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
        ASSERT_TRUE(Load(*atlas, bytes));
        Plinth::DataStreamWriter writer(Plinth::Endian::Little);
        Write(writer, *atlas->GetPage(0));
        ASSERT_FALSE(writer.HasFailed());
        // The file header (magic, sides, padding, mode, embedded flag, page count) comes first.
        constexpr size_t c_headerSize = 4 * 5 + 1 + 4;
        // Checked first so that the comparison below cannot run past the end of the file's bytes.
        // The header is 25 bytes, and the image path follows the records.
        ASSERT_GE(bytes.size(), c_headerSize + writer.GetSize());
        EXPECT_TRUE(
            std::equal(writer.GetData(), writer.GetData() + writer.GetSize(), bytes.begin() + c_headerSize));
    }

    std::unique_ptr<TextureAtlasLayout> packed(
        new TextureAtlasLayout(32, 32, 1, Plinth::TextureAtlasTextureMode_A8, false, 1));
    const std::vector<uint8_t> pixels = Fill(32 * 32, 7);
    // A side as long as the page's goes without padding, so the two paddings differ.
    const unsigned sizes[][2] = {{32, 32}, {10, 6}, {5, 12}, {32, 5}, {7, 7}, {3, 20}, {12, 4}};
    for (uint32_t i = 0; i < std::size(sizes); ++i)
        ASSERT_NE(packed->AddTexture(pixels.data(), sizes[i][0], sizes[i][1], KeyOf(i + 1)), nullptr) << i;
    // Image 2 is the one of 10 x 6. Its metrics are set by hand after packing, so that there are
    // values other than zero to carry through the file.
    TextureAtlasRec* withMetrics = packed->FindItem(KeyOf(2));
    withMetrics->m_metrics[0] = {1.5f, -2.0f};
    withMetrics->m_metrics[1] = {0.25f, 8.0f};
    withMetrics->m_metrics[2] = {9.0f, 9.0f};
    // The 32 x 32 image fills page 0 alone, so the others need at least one more.
    ASSERT_GE(packed->GetPageCount(), 2u);

    Plinth::DataStreamWriter writer(Plinth::Endian::Little);
    writer.WriteValue(TextureAtlasLayout::c_fileMagic);
    for (uint32_t value : {32u, 32u, 1u, uint32_t(Plinth::TextureAtlasTextureMode_A8)})
        writer.WriteValue(value);
    writer.WriteValue(uint8_t(0));
    writer.WriteValue(uint32_t(packed->GetPageCount()));
    for (unsigned p = 0; p < packed->GetPageCount(); ++p)
        Write(writer, *packed->GetPage(p));
    for (unsigned p = 0; p < packed->GetPageCount(); ++p)
    {
        // Unlike in WriteAtlasFile, each page has a name of its own, so paths given to the wrong
        // pages would show. One digit is enough, as seven images open at most seven pages.
        writer.WriteValue(uint32_t(1));
        writer.WriteValue(uint8_t('0' + p));
    }
    ASSERT_FALSE(writer.HasFailed());

    std::unique_ptr<TextureAtlasLayout> read(new TextureAtlasLayout(1));
    ASSERT_TRUE(Load(*read, std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize())));
    ASSERT_EQ(read->GetPageCount(), packed->GetPageCount());
    for (unsigned p = 0; p < packed->GetPageCount(); ++p)
    {
        const TextureAtlasPageLayout& from = *packed->GetPage(p);
        const TextureAtlasPageLayout& to = *read->GetPage(p);
        ASSERT_EQ(to.GetNodeCount(), from.GetNodeCount()) << p;
        EXPECT_EQ(to.GetKeyCount(), from.GetKeyCount()) << p;
        // The atlas was loaded under a name without a directory, so the path stays the bare digit.
        EXPECT_EQ(std::string(to.GetName()._GetPtr()), std::string(1, char('0' + p)));
        // Pointers differ between the two atlases, so children are compared by their index, with
        // -1 for a missing child. The wide signed type keeps that apart from any real index.
        auto indexOf = [](const TextureAtlasRec* node)
        { return node != nullptr ? int64_t(node->m_index) : -1; };
        for (unsigned k = 0; k < from.GetNodeCount(); ++k)
        {
            const TextureAtlasRec& a = *from.GetNode(k);
            const TextureAtlasRec& b = *to.GetNode(k);
            EXPECT_EQ(b.m_index, a.m_index);
            EXPECT_EQ(b.m_width, a.m_width);
            EXPECT_EQ(b.m_height, a.m_height);
            EXPECT_EQ(b.m_cell.left, a.m_cell.left);
            EXPECT_EQ(b.m_cell.top, a.m_cell.top);
            EXPECT_EQ(b.m_cell.right, a.m_cell.right);
            EXPECT_EQ(b.m_cell.bottom, a.m_cell.bottom);
            // Compared exactly rather than within a tolerance: the file must carry the floats
            // unchanged, not values worked out again.
            EXPECT_EQ(b.m_uMin, a.m_uMin);
            EXPECT_EQ(b.m_vMin, a.m_vMin);
            EXPECT_EQ(b.m_uMax, a.m_uMax);
            EXPECT_EQ(b.m_vMax, a.m_vMax);
            EXPECT_EQ(b.m_padding.x, a.m_padding.x);
            EXPECT_EQ(b.m_padding.y, a.m_padding.y);
            for (unsigned pair = 0; pair < 2; ++pair)
            {
                EXPECT_EQ(b.m_metrics[pair].x, a.m_metrics[pair].x);
                EXPECT_EQ(b.m_metrics[pair].y, a.m_metrics[pair].y);
            }
            EXPECT_TRUE(b.m_key == a.m_key) << "page " << p << " node " << k;
            EXPECT_EQ(indexOf(b.m_children[0]), indexOf(a.m_children[0]));
            EXPECT_EQ(indexOf(b.m_children[1]), indexOf(a.m_children[1]));
        }
    }
    // The third metrics pair is not part of the file.
    const TextureAtlasRec* readBack = read->FindItem(KeyOf(2));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->m_metrics[1].y, 8.0f);
    // It was 9 before writing, so 0 shows that the reader leaves the pair at its starting value.
    EXPECT_EQ(readBack->m_metrics[2].x, 0.0f);
}

TEST(TextureAtlasFile, PathsKeyLengthsAndDownscale)
{
    struct PathCase
    {
        const char* atlas;
        const char* image;
        const char* expected;
    };
    // Either kind of slash ends the directory part, and it is kept as written: "a\\b/atlas" gives
    // "a\\b/". One slash at the start of the image path is dropped, and an atlas name without a
    // directory adds nothing.
    const PathCase paths[] = {
        {"ui\\atlas_a", "\\p.tex", "ui\\p.tex"},
        {"ui/sub\\atlas", "/p.tex", "ui/sub\\p.tex"},
        {"a\\b/atlas", "p.tex", "a\\b/p.tex"},
        {"atlas", "\\p.tex", "p.tex"},
    };
    for (const PathCase& c : paths)
    {
        AtlasFileBuilder file = OnePageFile();
        file.pages[0].image = c.image;
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
        ASSERT_TRUE(Load(*atlas, file.Bytes(), c.atlas));
        EXPECT_STREQ(atlas->GetPage(0)->GetName()._GetPtr(), c.expected) << c.atlas;
    }

    // Keys shorter than 12 bytes fill the first bytes; longer ones keep their first 12.
    {
        AtlasFileBuilder file = OnePageFile();
        // Node 2 holds no image, yet a key may still name it: the index only has to lie within the
        // node list.
        file.pages[0].keys = {{std::vector<uint8_t>{0xAB, 0xCD}, 1}, {std::vector<uint8_t>(20, 0x11), 2}};
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
        ASSERT_TRUE(Load(*atlas, file.Bytes()));
        // Only two bytes are set; the other ten stay as a new Key has them, which the look-up must
        // match as well.
        Key shortKey;
        shortKey.m_bytes[0] = 0xAB;
        shortKey.m_bytes[1] = 0xCD;
        Key longKey;
        std::memset(longKey.m_bytes, 0x11, 12);
        ASSERT_NE(atlas->FindItem(shortKey), nullptr);
        EXPECT_EQ(atlas->FindItem(shortKey)->m_index, 1u);
        ASSERT_NE(atlas->FindItem(longKey), nullptr);
        EXPECT_EQ(atlas->FindItem(longKey)->m_index, 2u);
    }

    // A multiplier of 2 halves the page and the records' sizes and cells.
    {
        AtlasFileBuilder file(66, 66, 0, 2, false);
        AtlasFileBuilder::Page& page = file.AddPage();
        page.nodes = {{0, 0, {0, 0, 66, 66}, {}, 1, 2},
                      {33, 33, {0, 0, 33, 66}, {0.1f, 0.2f, 0.3f, 0.4f}, -1, -1},
                      {0, 0, {33, 0, 66, 66}, {}, -1, -1}};
        page.keys.push_back({AtlasFileBuilder::NameKey("a"), 1});
        page.image = "p.tex";
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(2));
        ASSERT_TRUE(Load(*atlas, file.Bytes()));
        EXPECT_EQ(atlas->GetPageWidth(), 33u);
        TextureAtlasRec* node = atlas->FindItem(AtlasFileBuilder::NameKey("a"));
        ASSERT_NE(node, nullptr);
        // Whole-number halving rounds down: 33 becomes 16, while 66 becomes 33. The odd sizes were
        // picked to make the rounding show.
        EXPECT_EQ(node->m_width, 16u);
        EXPECT_EQ(node->m_cell.right, 16u);
        EXPECT_EQ(node->m_cell.bottom, 33u);
        // Texture coordinates are fractions of the page and so stay the same when it shrinks.
        EXPECT_FLOAT_EQ(node->m_uMin, 0.1f);
    }
}

// Files whose indices or rectangles do not form a tree on the page are refused whole, and what
// was loaded before stays.
TEST(TextureAtlasFile, RefusesBadIndicesRectanglesAndCounts)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        void (*spoil)(AtlasFileBuilder& file);
    };
    // Each entry spoils one thing in a file that otherwise loads. With three nodes the valid
    // indices are 0 to 2, so 3 is the first one out of range, and a cell edge of 33 is one past
    // the 32-pixel page.
    const Case cases[] = {
        {"child beyond the node list", [](AtlasFileBuilder& f) { f.pages[0].nodes[0].second = 3; }},
        {"child before its parent", [](AtlasFileBuilder& f) { f.pages[0].nodes[1].first = 0; }},
        {"child is its own node", [](AtlasFileBuilder& f) { f.pages[0].nodes[2].first = 2; }},
        {"one child with two parents", [](AtlasFileBuilder& f) { f.pages[0].nodes[0].second = 1; }},
        {"negative child other than -1", [](AtlasFileBuilder& f) { f.pages[0].nodes[0].first = -5; }},
        {"key naming no node", [](AtlasFileBuilder& f) { f.pages[0].keys[0].index = 3; }},
        {"cell right of the page", [](AtlasFileBuilder& f) { f.pages[0].nodes[2].cell[2] = 33; }},
        {"cell below the page", [](AtlasFileBuilder& f) { f.pages[0].nodes[1].cell[3] = 40; }},
        {"child cell outside its parent", [](AtlasFileBuilder& f) { f.pages[0].nodes[0].cell[2] = 16; }},
        {"cell turned inside out", [](AtlasFileBuilder& f) { f.pages[0].nodes[2].cell[0] = 33; }},
        {"page without nodes",
         [](AtlasFileBuilder& f)
         {
             f.pages[0].nodes.clear();
             // The keys go as well, or the file would also have a key naming a missing node and
             // the refusal could come from that.
             f.pages[0].keys.clear();
         }},
        {"node count beyond the file", [](AtlasFileBuilder& f) { f.pages[0].nodeCountOverride = 1000; }},
        {"key count beyond the file", [](AtlasFileBuilder& f) { f.pages[0].keyCountOverride = 0x40000000; }},
        {"page count beyond the file", [](AtlasFileBuilder& f) { f.pageCountOverride = 0xFFFFFFFF; }},
        {"image path beyond the file", [](AtlasFileBuilder& f) { f.pages[0].imageLengthOverride = 5000; }},
        {"page wider than a texture", [](AtlasFileBuilder& f) { f.width = 70000; }},
        {"truncated file", [](AtlasFileBuilder& f) { f.truncateBy = 3; }},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
        // Each case starts from an atlas that has loaded a good file, so there is something for a
        // failed load to damage.
        ASSERT_TRUE(Load(*atlas, OnePageFile().Bytes(), "good"));
        TextureAtlasRec* before = atlas->FindItem(Key::FromImageName("button"));
        ASSERT_NE(before, nullptr);

        AtlasFileBuilder file = OnePageFile();
        c.spoil(file);
        EXPECT_FALSE(Load(*atlas, file.Bytes(), "bad")) << c.what;
        EXPECT_EQ(atlas->GetPageCount(), 1u) << c.what;
        // The same record at the same address, not an equal one: a refused file must not cause the
        // old contents to be built again.
        EXPECT_EQ(atlas->FindItem(Key::FromImageName("button")), before) << c.what;
        EXPECT_EQ(atlas->GetPageWidth(), 32u) << c.what;
    }
    // Another magic is not an atlas file at all.
    std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
    ASSERT_TRUE(Load(*atlas, OnePageFile().Bytes()));
    std::vector<uint8_t> bytes = OnePageFile().Bytes();
    // Changes the last byte of the four-byte magic and leaves the rest valid, so nothing else can
    // be the reason for the refusal.
    bytes[3] = 0xFD;
    EXPECT_FALSE(Load(*atlas, bytes));
    EXPECT_EQ(atlas->GetPageCount(), 1u);
}

// Without the resources library's loaders an embedded page has a source that yields nothing, and
// the reader still consumes exactly the image bytes.
TEST(TextureAtlasFile, EmbeddedImagesAreReadByCount)
{
    AtlasFileBuilder file = OnePageFile(true);
    file.pages[0].embeddedImage = {1, 2, 3, 4, 5};
    std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(1));
    ASSERT_TRUE(Load(*atlas, file.Bytes()));
    ASSERT_EQ(atlas->GetPageCount(), 1u);
    // An embedded page has no path to take a name from, so its name stays empty, yet it still gets
    // a pixel source.
    EXPECT_TRUE(atlas->GetPage(0)->GetName().IsEmpty());
    EXPECT_TRUE(atlas->GetPage(0)->GetPixelSource());

    // The image is the last thing in the file, so a stated length of 6 over 5 bytes runs past the
    // end and the load is refused.
    file.pages[0].imageLengthOverride = 6;
    EXPECT_FALSE(Load(*atlas, file.Bytes()));
}
} // namespace
