/*
 * Checks the stream classes against exact bytes, in memory and through a File. Most cases build a
 * stream with DataStreamWriter or a literal byte array, read it back with DataStreamReader and
 * then look at the values, the cursor and the overrun flag together. Damaged lengths, short data
 * and failing reads are covered as well as round trips, since callers rely on zeros and one
 * lasting flag instead of an error per read. The writer's capacity is checked too, which ties
 * these tests to its doubling rule.
 */
#include "engine/core/data_stream.h"

#include "engine/core/ascii_string.h"
#include "engine/core/boolean.h"
#include "engine/core/file.h"
#include "engine/core/stream_test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Plinth;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

using Bytes = std::vector<unsigned char>;

// Copies the bytes out, so the result stays valid after the writer grows or is destroyed. A writer
// without a buffer gives an empty vector.
Bytes WrittenBytes(const DataStreamWriter& writer)
{
    return Bytes(writer.GetData(), writer.GetData() + writer.GetSize());
}

// Writes one value in each byte order, checks the exact bytes (little-endian order given), and reads
// the value back from those bytes.
template <typename T>
void ExpectRoundTrip(T value, const Bytes& littleEndian)
{
    SCOPED_TRACE(::testing::Message() << "value of " << sizeof(T) << " bytes");
    // Reversing the whole array is right only because the stream holds a single value; two values
    // would each be reversed in place.
    Bytes bigEndian(littleEndian.rbegin(), littleEndian.rend());
    for (unsigned int marker :
         {static_cast<unsigned int>(Endian::Little), static_cast<unsigned int>(Endian::Big)})
    {
        const Bytes& expected = marker == Endian::Little ? littleEndian : bigEndian;
        DataStreamWriter writer(marker);
        ASSERT_TRUE(Write(writer, value));
        EXPECT_EQ(WrittenBytes(writer), expected);

        // Reads from the expected bytes and not from the writer's output, so a mistake shared by
        // writing and reading cannot cancel itself out.
        DataStreamReader reader(expected.data(), static_cast<unsigned int>(expected.size()), marker);
        T read{};
        reader >> read;
        EXPECT_EQ(read, value);
        EXPECT_FALSE(reader.HasOverrun());
        EXPECT_TRUE(reader.IsAtEnd());
    }
}

} // namespace

TEST(DataStream, EveryValueTypeInBothByteOrders)
{
    ExpectRoundTrip<unsigned char>(0xAB, {0xAB});
    // Negative values show that the two's complement bytes survive at each width: -2 is FE in one
    // byte and FE FF in two.
    ExpectRoundTrip<signed char>(-2, {0xFE});
    ExpectRoundTrip<char>('z', {'z'});
    ExpectRoundTrip<unsigned short>(0x0102, {0x02, 0x01});
    ExpectRoundTrip<short>(-2, {0xFE, 0xFF});
    ExpectRoundTrip<unsigned int>(0x01020304u, {0x04, 0x03, 0x02, 0x01});
    ExpectRoundTrip<int>(-5, {0xFB, 0xFF, 0xFF, 0xFF});
    ExpectRoundTrip<std::uint64_t>(0x0102030405060708ull, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
    ExpectRoundTrip<std::int64_t>(-3, {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // 1.5f has the bit pattern 0x3FC00000, stored lowest byte first.
    ExpectRoundTrip<float>(1.5f, {0x00, 0x00, 0xC0, 0x3F});
    // -0.0f compares equal to 0.0f, so the read-back check would miss a lost sign; the 0x80 in the
    // byte check catches it.
    ExpectRoundTrip<float>(-0.0f, {0x00, 0x00, 0x00, 0x80});
}

TEST(DataStream, MarkerDecidesWhetherValuesAreReversed)
{
    const unsigned char bytes[] = {0x00, 0x00, 0x01, 0x02};
    unsigned int value = 0;

    // Highest byte first, 00 00 01 02 is 0x00000102, which is 258.
    DataStreamReader big(bytes, sizeof(bytes), Endian::Big);
    Read(big, value);
    EXPECT_EQ(value, 258u);

    // Lowest byte first, the same four bytes are 0x02010000.
    DataStreamReader little(bytes, sizeof(bytes), Endian::Little);
    Read(little, value);
    EXPECT_EQ(value, 0x02010000u);

    // Only the exact "as stored" marker keeps the bytes; any other value reverses them.
    DataStreamReader other(bytes, sizeof(bytes), 0x12345678u);
    Read(other, value);
    EXPECT_EQ(value, 258u);
}

TEST(DataStream, OverrunYieldsZerosMovesToTheEndAndStays)
{
    // The first read takes four of the six bytes, which leaves two for a second read that needs
    // four.
    const unsigned char bytes[] = {1, 0, 0, 0, 0xAA, 0xBB};
    DataStreamReader reader(bytes, sizeof(bytes), Endian::Little);

    unsigned int first = 0;
    reader >> first;
    EXPECT_EQ(first, 1u);
    EXPECT_FALSE(reader.HasOverrun());

    // Starts at a value other than 0 to prove that the failed read writes the zero itself.
    unsigned int second = 99;
    reader >> second;
    EXPECT_EQ(second, 0u);
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_EQ(reader.GetPosition(), 6u);
    EXPECT_EQ(reader.GetCursor(), bytes + 6);

    // The two bytes that were left are gone: the failed read moved to the end.
    unsigned short third = 99;
    reader >> third;
    EXPECT_EQ(third, 0u);
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(DataStream, ReadingExactlyToTheEndIsNotAnOverrun)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    DataStreamReader reader(bytes, sizeof(bytes), Endian::Big);
    unsigned short a = 0;
    unsigned int b = 0;
    // Two bytes and then four use up all six. The chain also shows that operator>> hands back the
    // same reader.
    reader >> a >> b;
    EXPECT_EQ(a, 0x0102);
    EXPECT_EQ(b, 0x03040506u);
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_FALSE(reader.HasOverrun());

    // A zero-length read succeeds even at the end, because it never needs more than the 0 bytes
    // that remain.
    unsigned char none[1] = {0x77};
    EXPECT_TRUE(reader.ReadBytes(none, 0));
    EXPECT_FALSE(reader.HasOverrun());

    unsigned char one = 0x77;
    reader >> one;
    EXPECT_EQ(one, 0);
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(DataStream, RawBlocksAreNeverReversedAndAShortBlockLeavesTheBufferAlone)
{
    const unsigned char block[] = {1, 2, 3, 4, 5};
    DataStreamWriter writer(Endian::Big);
    ASSERT_TRUE(writer.WriteBytes(block, sizeof(block)));
    EXPECT_THAT(WrittenBytes(writer), ElementsAreArray(block));

    DataStreamReader reader(writer.GetData(), writer.GetSize(), Endian::Big);
    unsigned char out[4] = {};
    ASSERT_TRUE(reader.ReadBytes(out, 4));
    EXPECT_THAT(out, ElementsAre(1, 2, 3, 4));

    // After four of the five bytes one is left, so this read fails. ReadBytes leaves its buffer
    // alone, unlike ReadValue, which stores 0.
    unsigned char untouched[4] = {9, 9, 9, 9};
    EXPECT_FALSE(reader.ReadBytes(untouched, 4));
    EXPECT_THAT(untouched, ElementsAre(9, 9, 9, 9));
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(DataStream, StringsRoundTripWithTheirLengthInTheStreamsOrder)
{
    // The explicit length of 8 keeps the embedded zero byte, which shows that strings travel by
    // length and not up to a terminator.
    const std::string text("a\0b-text", 8);
    const AsciiString longText("a string long enough to live on the heap");

    DataStreamWriter writer(Endian::Big);
    ASSERT_TRUE(Write(writer, text));
    ASSERT_TRUE(Write(writer, longText));
    ASSERT_TRUE(Write(writer, AsciiString("")));
    const Bytes bytes = WrittenBytes(writer);
    // Three 4-byte length words plus the characters; the empty string adds only its length word.
    ASSERT_EQ(bytes.size(), 4 + 8 + 4 + longText.GetLength() + 4);
    EXPECT_THAT(Bytes(bytes.begin(), bytes.begin() + 5), ElementsAre(0, 0, 0, 8, 'a'));

    DataStreamReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()), Endian::Big);
    std::string readText;
    // Old contents make it visible that a read replaces the string, also when the stored length is
    // 0.
    AsciiString readLong("previous contents");
    AsciiString readEmpty("previous contents");
    reader >> readText >> readLong >> readEmpty;
    EXPECT_EQ(readText, text);
    EXPECT_TRUE(readLong.Equals(longText));
    EXPECT_TRUE(readEmpty.IsEmpty());
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(DataStream, StringLongerThanTheDataIsRefusedBeforeAnyAllocation)
{
    struct Case
    {
        const char* name;
        unsigned int length;
    };
    // 10 is the plain short case; the others are damaged lengths that must not become allocations.
    for (const Case& c : {Case{"ten", 10}, Case{"huge", 0xFFFFFFF0u}, Case{"max", 0xFFFFFFFFu}})
    {
        SCOPED_TRACE(c.name);
        DataStreamWriter writer(Endian::Little);
        Write(writer, c.length);
        // Four bytes follow the length word, fewer than any of the three lengths claims.
        writer.WriteBytes("abcd", 4);

        DataStreamReader stdReader(writer.GetData(), writer.GetSize(), Endian::Little);
        std::string text;
        Read(stdReader, text);
        EXPECT_TRUE(text.empty());
        // A small capacity shows that the string was never resized to the claimed length.
        EXPECT_LT(text.capacity(), 64u);
        EXPECT_TRUE(stdReader.HasOverrun());
        EXPECT_TRUE(stdReader.IsAtEnd());

        DataStreamReader engineReader(writer.GetData(), writer.GetSize(), Endian::Little);
        AsciiString engineText("previous");
        Read(engineReader, engineText);
        EXPECT_TRUE(engineText.IsEmpty());
        // Still using its in-place storage, so the refused length brought no heap buffer with it.
        EXPECT_TRUE(engineText.IsInPlace());
        EXPECT_TRUE(engineReader.HasOverrun());
        EXPECT_TRUE(engineReader.IsAtEnd());
    }

    // A stream that ends inside the length word itself.
    const unsigned char partial[] = {5, 0};
    // The length needs four bytes and finds two, so it reads as 0 and raises the flag. The string
    // is then resized to 0, which removes the previous text.
    DataStreamReader reader(partial, sizeof(partial), Endian::Little);
    std::string text = "previous";
    Read(reader, text);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(DataStream, BooleanTravelsAsOneWordKeptAsStored)
{
    DataStreamWriter writer(Endian::Big);
    ASSERT_TRUE(Write(writer, Boolean(true)));
    ASSERT_TRUE(Write(writer, Boolean(false)));
    EXPECT_THAT(WrittenBytes(writer), ElementsAre(0, 0, 0, 1, 0, 0, 0, 0));

    // The first four bytes are the word 7, which counts as true and must not be normalised to 1.
    // The single byte after it is too short for a second word, so that read gives 0, which is
    // false.
    const unsigned char bytes[] = {0, 0, 0, 7, 0xFF};
    DataStreamReader reader(bytes, sizeof(bytes), Endian::Big);
    Boolean value;
    reader >> value;
    EXPECT_TRUE(value);
    EXPECT_EQ(value.GetWord(), 7u);
    reader >> value;
    EXPECT_FALSE(value);
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(DataStream, ShortVectorKeepsTheValuesReadBeforeTheDataRanOut)
{
    DataStreamWriter writer(Endian::Big);
    // Claims ten values although three and a half follow. The reader reserves for min(10, 7 / 2) =
    // 3 elements, and its fourth read overruns and is not stored.
    Write(writer, 10u);
    // The unsigned short loop variable selects the two-byte Write; plain int literals would be
    // written as four bytes each.
    for (unsigned short v : {7, 8, 9})
    {
        Write(writer, v);
    }
    writer.WriteBytes("x", 1); // half of a fourth value
    DataStreamReader reader(writer.GetData(), writer.GetSize(), Endian::Big);
    std::vector<unsigned short> values;
    reader >> values;
    EXPECT_THAT(values, ElementsAre(7, 8, 9));
    EXPECT_TRUE(reader.HasOverrun());

    const std::vector<unsigned short> full = {1, 0xFFFF, 0x1234};
    DataStreamWriter roundTrip(Endian::Little);
    ASSERT_TRUE(Write(roundTrip, full));
    DataStreamReader back(roundTrip.GetData(), roundTrip.GetSize(), Endian::Little);
    std::vector<unsigned short> read;
    back >> read;
    EXPECT_EQ(read, full);
    EXPECT_FALSE(back.HasOverrun());
}

TEST(DataStream, WriterGrowsByDoublingUntilTheValueFits)
{
    DataStreamWriter writer(Endian::Little);
    ASSERT_TRUE(writer.Reserve(4));
    EXPECT_EQ(writer.GetCapacity(), 4u);
    // Four bytes fill the reservation exactly, and an exact fit must not trigger growth.
    Write(writer, 1u);
    EXPECT_EQ(writer.GetCapacity(), 4u);
    // 4 doubled to 8 leaves 4 free bytes, not enough for 8; doubled again.
    Write(writer, std::uint64_t{2});
    EXPECT_EQ(writer.GetCapacity(), 16u);
    EXPECT_EQ(writer.GetSize(), 12u);

    // Reserve adds to the capacity and keeps what was written.
    ASSERT_TRUE(writer.Reserve(10));
    EXPECT_EQ(writer.GetCapacity(), 26u);
    ASSERT_TRUE(writer.Reserve(0));
    EXPECT_EQ(writer.GetCapacity(), 26u);
    EXPECT_THAT(WrittenBytes(writer), ElementsAre(1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0));
}

TEST(DataStream, WriterWithoutCapacityStillGrows)
{
    DataStreamWriter writer(Endian::Big);
    EXPECT_EQ(writer.GetCapacity(), 0u);
    EXPECT_EQ(writer.GetData(), nullptr);

    Bytes expected;
    for (unsigned int i = 0; i < 1000; ++i)
    {
        // The cast makes each value two bytes, 2000 in all, so the capacity passes through several
        // doublings from 16 up to 2048.
        ASSERT_TRUE(Write(writer, static_cast<unsigned short>(i)));
        // Big-endian order, so the high byte is expected first.
        expected.push_back(static_cast<unsigned char>(i >> 8));
        expected.push_back(static_cast<unsigned char>(i));
    }
    EXPECT_FALSE(writer.HasFailed());
    EXPECT_EQ(WrittenBytes(writer), expected);
    EXPECT_GE(writer.GetCapacity(), 2000u);

    // A single block far larger than the starting size lands in one growth step.
    DataStreamWriter big(Endian::Little);
    const std::string block(100000, 'q');
    // From the starting 16 the size is doubled to 131072, the first step that holds 100000 bytes,
    // before anything is allocated.
    ASSERT_TRUE(big.WriteBytes(block.data(), static_cast<unsigned int>(block.size())));
    EXPECT_EQ(big.GetSize(), block.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(big.GetData()), big.GetSize()), block);
}

TEST(DataStream, WriterHandsOverItsBuffer)
{
    DataStreamWriter writer(Endian::Little);
    Write(writer, 0x01020304u);
    // Copied before the buffer is taken, so the check further down can tell whether the copy
    // really has separate bytes.
    DataStreamWriter copy(writer);

    unsigned char* taken = writer.TakeData();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[0], 0x04);
    // The buffer came from array new and now belongs to the test, so array delete releases it.
    delete[] taken;
    EXPECT_EQ(writer.GetSize(), 0u);
    EXPECT_EQ(writer.GetCapacity(), 0u);

    // The copy owns bytes of its own, and the emptied writer is usable again.
    EXPECT_THAT(WrittenBytes(copy), ElementsAre(4, 3, 2, 1));
    Write(writer, static_cast<unsigned char>(5));
    EXPECT_THAT(WrittenBytes(writer), ElementsAre(5));
}

TEST(DataStream, FileBackedReaderFollowsTheSameRules)
{
    StreamTest::MemoryFiles files;
    DataStreamWriter writer(Endian::Big);
    Write(writer, 0x01020304u);
    Write(writer, std::string("file text"));
    Write(writer, AsciiString("engine text"));
    // Only four bytes follow this length, so the reader has to refuse it from the file's size
    // alone.
    Write(writer, 1000000u); // a damaged string length
    writer.WriteBytes("tail", 4);
    files.files["data.bin"] = std::string(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize());

    File file("data.bin", 0);
    ASSERT_TRUE(file.Open(&files));
    DataStreamReader reader(file, Endian::Big);
    // There is no memory block behind a file reader, so both pointer accessors return null while
    // position and size still work.
    EXPECT_EQ(reader.GetBegin(), nullptr);
    EXPECT_EQ(reader.GetCursor(), nullptr);
    EXPECT_EQ(reader.GetFile(), &file);
    EXPECT_EQ(reader.GetSize(), writer.GetSize());

    unsigned int word = 0;
    std::string text;
    AsciiString engineText;
    reader >> word >> text >> engineText;
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(text, "file text");
    EXPECT_TRUE(engineText.Equals(AsciiString("engine text")));
    EXPECT_FALSE(reader.HasOverrun());

    // Taken after the good reads, so the difference below counts only what the damaged string
    // asked of the file.
    const int readsBefore = files.reads;
    std::string damaged;
    reader >> damaged;
    EXPECT_TRUE(damaged.empty());
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_TRUE(reader.IsAtEnd());
    // The length word was read; the refused string asked the file for nothing more.
    EXPECT_EQ(files.reads, readsBefore + 1);
}

TEST(DataStream, FailingFileReadCountsAsAnOverrun)
{
    StreamTest::MemoryFiles files;
    // The length of 8 is passed explicitly because the text contains zero bytes. They form two
    // little-endian words, 1 and 2.
    files.files["f"] = std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    // The first read succeeds and the next one fails. All eight bytes count towards the stream's
    // size, so the length check passes and the overrun can come only from the failed File read.
    files.failReadsAfter = 1;
    File file("f", 0);
    ASSERT_TRUE(file.Open(&files));
    DataStreamReader reader(file, Endian::Little);
    unsigned int a = 0;
    // Starts at 7 so that the 0 checked below must come from the failed read.
    unsigned int b = 7;
    reader >> a >> b;
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_TRUE(reader.IsAtEnd());
}
