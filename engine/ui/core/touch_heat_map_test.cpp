// The heat-map grid, its picture and its file: where a segment's weight lands, and what the reader
// accepts and refuses.

#include "engine/ui/core/touch_heat_map.h"

#include "engine/core/data_stream.h"
#include "engine/ui/core/heat_map_texture_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::Lattice::Analytics::HeatMapTextureContainer;
using Plinth::Lattice::Analytics::TouchHeatMap;
using Plinth::Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile;

_Vector2<float> At(float x, float y)
{
    return _Vector2<float>(x, y);
}

// Writes the file big-endian, as Loads reads it; with another order in either one the magic word
// would come out reversed. The bytes are copied out because the writer, which holds them, ends
// with the call. A failed Save is reported but does not stop the caller, which then works on
// whatever was written.
std::vector<unsigned char> Saved(const SerializedTouchHeatMapsFile& file)
{
    DataStreamWriter writer(Endian::Big);
    EXPECT_TRUE(SerializedTouchHeatMapsFile::Save(writer, file, SerializedTouchHeatMapsFile::c_version));
    return std::vector<unsigned char>(writer.GetData(), writer.GetData() + writer.GetSize());
}

// Hands back the reader's verdict without checking it, so a test can expect a refusal as well as a
// success.
bool Loads(const std::vector<unsigned char>& bytes, SerializedTouchHeatMapsFile& file)
{
    DataStreamReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()), Endian::Big);
    return SerializedTouchHeatMapsFile::Load(reader, file);
}

TEST(TouchHeatMap, SidesBecomePowersOfTwoBetweenOneAnd256)
{
    // The height stays 2, so the cell count shows that the grid was allocated with the rounded
    // side: 100 becomes 128 and gives 256 cells. The pair 128 and 129 tells a side that is already
    // a power of two, which is kept, from the next one up, which doubles. The largest unsigned
    // value has to be cut to 256 before any rounding up could overflow.
    const struct
    {
        unsigned int requested;
        unsigned int side;
    } cases[] = {{0, 128}, {1, 1}, {3, 4}, {100, 128}, {128, 128}, {129, 256}, {256, 256}, {300, 256}, {~0u, 256}};
    for (const auto& c : cases)
    {
        const TouchHeatMap map(AsciiString("m"), c.requested, 2);
        EXPECT_EQ(map.GetWidth(), c.side) << c.requested;
        EXPECT_EQ(map.GetValues().size(), static_cast<size_t>(c.side) * 2u) << c.requested;
    }
}

TEST(TouchHeatMap, ASegmentSharesItsWeightAlongTheCellsItCrosses)
{
    // With four rows, y = 0.3 falls at 0.3 x 4 = 1.2, which is row 1. The segment crosses all
    // eight columns, so each gets 0.8 / 8 = 0.1, and the end at x = 1 counts for column 7.
    TouchHeatMap map(AsciiString("m"), 8, 4);
    // Along the second row, left edge to right edge: all eight cells, an eighth each.
    map.AddLineToScreenValue(At(0.0f, 0.3f), At(1.0f, 0.3f), 0.8f);
    for (unsigned int x = 0; x < 8; ++x)
        EXPECT_FLOAT_EQ(map.GetValue(x, 1), 0.1f) << x;
    EXPECT_NEAR(map.GetTotal(), 0.8, 1e-6);

    // A touch held still puts all its weight in one cell; the bottom right corner is a cell of
    // the grid, not one past it.
    TouchHeatMap still(AsciiString("s"), 8, 4);
    still.AddScreenValue(At(1.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(still.GetValue(7, 3), 0.5f);

    // Ends off the screen are brought to its edge; the weight all stays on the grid.
    TouchHeatMap off(AsciiString("o"), 8, 4);
    // Each end is moved by itself: (-5, -5) becomes (0, 0) and (40, 0.1) becomes (1, 0.1), both in
    // the top row, since 0.1 x 4 = 0.4. The line as given never meets the screen, being still at y
    // of about -4.3 where x reaches 1, so cutting it at the border would lose the whole weight.
    off.AddLineToScreenValue(At(-5.0f, -5.0f), At(40.0f, 0.1f), 1.0f);
    EXPECT_NEAR(off.GetTotal(), 1.0, 1e-6);
    EXPECT_GT(off.GetValue(0, 0), 0.0f);
    EXPECT_GT(off.GetValue(7, 0), 0.0f);
}

TEST(TouchHeatMap, NonFiniteOrNonPositiveInputAddsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One map takes all five calls, so a single one that added something would show in the total.
    // The comparison can be exact because nothing is summed but untouched zeros, and a NaN that
    // slipped in would make it fail too.
    TouchHeatMap map(AsciiString("m"), 4, 4);
    map.AddLineToScreenValue(At(nan, 0.5f), At(0.5f, 0.5f), 1.0f);
    map.AddLineToScreenValue(At(0.5f, 0.5f), At(0.5f, inf), 1.0f);
    map.AddLineToScreenValue(At(0.1f, 0.1f), At(0.9f, 0.9f), nan);
    map.AddLineToScreenValue(At(0.1f, 0.1f), At(0.9f, 0.9f), -1.0f);
    map.AddLineToScreenValue(At(0.1f, 0.1f), At(0.9f, 0.9f), 0.0f);
    EXPECT_EQ(map.GetTotal(), 0.0);
}

TEST(TouchHeatMap, ThePictureRunsFromClearToRedAtTheBusiestCell)
{
    // In a 2 x 2 grid 0.9 x 2 = 1.8 is index 1 and 0.1 x 2 = 0.2 is index 0. Colours are relative
    // to the busiest cell: 2.0 gets the full red, while 0.2, a tenth of it, stays nearer to blue
    // and more transparent.
    TouchHeatMap map(AsciiString("m"), 2, 2);
    map.AddScreenValue(At(0.9f, 0.1f), 2.0f); // cell (1, 0): the busiest
    map.AddScreenValue(At(0.1f, 0.9f), 0.2f); // cell (0, 1): quiet
    std::vector<uint8_t> pixels;
    HeatMapTextureContainer::BuildPixels(map, pixels);
    // Four bytes a pixel for four cells. It has to hold before the pointers below are taken: row
    // by row, cell (1, 0) starts at byte 4 and cell (0, 1) at byte 8, with the opacity in the
    // fourth byte of each.
    ASSERT_EQ(pixels.size(), 16u);
    const uint8_t* untouched = &pixels[0];
    const uint8_t* busiest = &pixels[4];
    const uint8_t* quiet = &pixels[8];
    EXPECT_EQ(untouched[3], 0);
    EXPECT_EQ(busiest[0], 255);
    EXPECT_EQ(busiest[2], 0);
    EXPECT_EQ(busiest[3], 224);
    EXPECT_GT(quiet[2], quiet[0]);
    EXPECT_GT(quiet[3], 0);
    EXPECT_LT(quiet[3], busiest[3]);

    // An empty map is clear everywhere rather than divided by zero.
    TouchHeatMap empty(AsciiString("e"), 2, 2);
    // The vector still holds the picture before, so this also shows that BuildPixels replaces its
    // contents instead of adding to them.
    HeatMapTextureContainer::BuildPixels(empty, pixels);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0));
}

// Gives each test a fresh, valid file of two maps, both as the maps themselves and as saved bytes.
// The bytes come to 635: 12 of header, 541 - 12 = 529 for the first map, 79 for the second, and 15
// for the metadata with its length word.
class HeatMapsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        first.AddLineToScreenValue(At(0.1f, 0.2f), At(0.7f, 0.9f), 0.25f);
        second.AddScreenValue(At(0.5f, 0.5f), 3.0f);
        // The null entry must be skipped and not counted: the round trip expects two maps, not
        // three.
        file.m_heatMaps = {&first, nullptr, &second};
        file.m_metadata = "{\"build\":7}";
        // Saved last, because the bytes are a snapshot: a later change to the maps or the metadata
        // does not reach them.
        bytes = Saved(file);
    }

    TouchHeatMap first{AsciiString("Menus"), 16, 8};
    TouchHeatMap second{AsciiString("Run"), 4, 4};
    SerializedTouchHeatMapsFile file;
    std::vector<unsigned char> bytes;
};

TEST_F(HeatMapsFile, RoundTripKeepsNamesSizesCellsAndMetadata)
{
    SerializedTouchHeatMapsFile loaded;
    // These two stop the test on failure, since the loop below indexes the loaded maps.
    ASSERT_TRUE(Loads(bytes, loaded));
    ASSERT_EQ(loaded.m_loadedHeatMaps.size(), 2u);
    const TouchHeatMap* originals[] = {&first, &second};
    for (size_t i = 0; i < 2; ++i)
    {
        const TouchHeatMap& map = *loaded.m_loadedHeatMaps[i];
        EXPECT_STREQ(map.GetName().c_str(), originals[i]->GetName().c_str());
        EXPECT_EQ(map.GetWidth(), originals[i]->GetWidth());
        EXPECT_EQ(map.GetHeight(), originals[i]->GetHeight());
        // Compared exactly, not nearly: a cell travels as its 32 bits, so no rounding is allowed
        // for.
        EXPECT_EQ(map.GetValues(), originals[i]->GetValues());
    }
    EXPECT_EQ(loaded.m_metadata, file.m_metadata);
    // Big-endian throughout: the magic word reads "HMAP".
    EXPECT_EQ(std::memcmp(bytes.data(), "HMAP", 4), 0);

    // The versions on either side of 2 are refused, although the maps themselves are fit to write.
    DataStreamWriter writer(Endian::Big);
    EXPECT_FALSE(SerializedTouchHeatMapsFile::Save(writer, file, 1));
    EXPECT_FALSE(SerializedTouchHeatMapsFile::Save(writer, file, 3));
}

TEST_F(HeatMapsFile, EveryShortenedFileIsRefused)
{
    // Cuts at each length from 0 to one byte short of the whole, so the end falls inside each
    // field in turn. In cuts beyond byte 541 the first map is complete, and the loaded list must
    // still come back empty.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        SerializedTouchHeatMapsFile loaded;
        EXPECT_FALSE(Loads(cut, loaded)) << length;
        EXPECT_TRUE(loaded.m_loadedHeatMaps.empty());
    }
}

// Offsets into the file SetUp writes: the header is 12 bytes, then "Menus" (4 + 5), its width
// and height, then its 128 cells.
constexpr size_t c_countAt = 8;
constexpr size_t c_firstNameLengthAt = 12;
// 12 + 4 for the length word + 5 for "Menus"; a first map with a name of another length would
// shift this and the cells.
constexpr size_t c_firstWidthAt = 21;
// 21 + 4 + 4. The 128 cells take 512 bytes, so the second map begins at 541.
constexpr size_t c_firstCellsAt = 29;

// Overwrites four bytes, highest first, whatever the byte order of the machine: 3 becomes 0, 0, 0,
// 3. Nothing checks the range, so at + 4 must not exceed the size.
void PutWord(std::vector<unsigned char>& bytes, size_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(word >> (24 - 8 * i));
}

// Copies the bits instead of converting the value, so NaN and infinity can be planted as well as
// ordinary numbers.
void PutFloat(std::vector<unsigned char>& bytes, size_t at, float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    PutWord(bytes, at, word);
}

TEST_F(HeatMapsFile, FieldsOutOfRangeAreRefused)
{
    // Each case spoils one field and leaves the rest valid. With a count of 3 the metadata's
    // length, 11, is taken for a third name's length and no bytes remain for a width; with a count
    // of 1 the second map's name is taken for metadata and 87 bytes are left over. A height of 256
    // asks for 16 x 256 x 4 = 16384 bytes where 606 remain. The metadata's length word lies 15
    // bytes from the end, before its 11 bytes.
    const struct
    {
        const char* what;
        // A plain function pointer, which the lambdas convert to only because they capture
        // nothing; the offsets and helpers they use are at namespace scope.
        void (*change)(std::vector<unsigned char>&);
    } cases[] = {
        {"magic", [](std::vector<unsigned char>& b) { b[0] = 'X'; }},
        {"older version", [](std::vector<unsigned char>& b) { PutWord(b, 4, 1); }},
        {"newer version", [](std::vector<unsigned char>& b) { PutWord(b, 4, 3); }},
        {"more maps than there are", [](std::vector<unsigned char>& b) { PutWord(b, c_countAt, 3); }},
        {"too many maps", [](std::vector<unsigned char>& b) { PutWord(b, c_countAt, 65); }},
        {"fewer maps than there are", [](std::vector<unsigned char>& b) { PutWord(b, c_countAt, 1); }},
        {"empty name", [](std::vector<unsigned char>& b) { PutWord(b, c_firstNameLengthAt, 0); }},
        {"name past the end", [](std::vector<unsigned char>& b) { PutWord(b, c_firstNameLengthAt, 0x7FFFFFFFu); }},
        {"width not a power of two", [](std::vector<unsigned char>& b) { PutWord(b, c_firstWidthAt, 12); }},
        {"width above 256", [](std::vector<unsigned char>& b) { PutWord(b, c_firstWidthAt, 512); }},
        {"zero height", [](std::vector<unsigned char>& b) { PutWord(b, c_firstWidthAt + 4, 0); }},
        {"cells past the end", [](std::vector<unsigned char>& b) { PutWord(b, c_firstWidthAt + 4, 256); }},
        {"NaN cell", [](std::vector<unsigned char>& b) { PutFloat(b, c_firstCellsAt + 8, std::nanf("")); }},
        {"negative cell", [](std::vector<unsigned char>& b) { PutFloat(b, c_firstCellsAt, -1.0f); }},
        {"infinite cell",
         [](std::vector<unsigned char>& b) { PutFloat(b, c_firstCellsAt, std::numeric_limits<float>::infinity()); }},
        {"metadata past the end", [](std::vector<unsigned char>& b) { PutWord(b, b.size() - 15, 12); }},
        {"a byte left over", [](std::vector<unsigned char>& b) { b.push_back(0); }},
    };
    for (const auto& c : cases)
    {
        // A new copy for each case, so that changes do not pile up and hide which one was refused.
        std::vector<unsigned char> changed = bytes;
        c.change(changed);
        SerializedTouchHeatMapsFile loaded;
        EXPECT_FALSE(Loads(changed, loaded)) << c.what;
        EXPECT_TRUE(loaded.m_loadedHeatMaps.empty()) << c.what;
    }

    // Names are unique ignoring case, as the manager keeps them.
    TouchHeatMap twin(AsciiString("MENUS"), 2, 2);
    // Both maps are valid on their own, and Saved expects writing them to succeed, so the refusal
    // comes from the reader comparing the names.
    file.m_heatMaps = {&first, &twin};
    SerializedTouchHeatMapsFile loaded;
    EXPECT_FALSE(Loads(Saved(file), loaded));
}
} // namespace
