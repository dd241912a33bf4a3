/*
 * Checks the Base64 and LZW codecs against known vectors, against zlib called directly, and by
 * round trips. The helpers wrap the raw buffer and stream interfaces so that a test can compare
 * whole strings or byte vectors. The two stream helpers build a new little-endian reader and
 * writer on each call, so nothing carries over between cases. For the LZW calls, 0 is success, -1
 * a reader that has failed and -3 a refused stream, the value of zlib's Z_DATA_ERROR.
 */
#include "engine/core/base64.h"
#include "engine/core/data_stream.h"
#include "engine/core/lzw.h"
#include "engine/core/stream_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

using namespace Plinth;

namespace
{

using Bytes = std::vector<unsigned char>;

// Sizes the buffer exactly as the codec asks, so a size reported too small makes the encode fail
// here. The last byte must be the terminator, which is then dropped so the result compares with
// plain text. Empty input still gives a one-byte buffer, so back() stays valid.
std::string Encode(const std::string& data)
{
    std::string out(Base64::GetRequiredEncodeBufferSize(data.size()), '#');
    EXPECT_TRUE(Base64::Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
                               out.size()));
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// Decodes into a buffer of exactly `room` bytes; returns the decoded bytes, or "<-1>" for a refusal.
std::string Decode(const char* text, unsigned long room = 64)
{
    std::string out(room, '#');
    const long written = Base64::Decode(text, reinterpret_cast<unsigned char*>(out.data()), room);
    if (written < 0)
    {
        return "<-1>";
    }
    // Cuts off the unused filler. A count of 0 becomes an empty string, which stays distinct from
    // the refusal marker.
    out.resize(static_cast<size_t>(written));
    return out;
}

// Deterministic filler: `compressible` repeats short words, otherwise the bytes come from a
// linear congruential generator and barely compress.
Bytes MakeData(size_t size, bool compressible, std::uint32_t seed = 1)
{
    Bytes data(size);
    std::uint32_t state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same sequence on each run. The
        // code below takes the high bits because the low bits of such a generator repeat after
        // short periods.
        state = state * 1664525u + 1013904223u;
        // The literal has 13 characters, so % 13 keeps the index off its terminating zero, and the
        // top four state bits shift the index by 0 to 15. Compressible data therefore holds no
        // more than eight distinct byte values, while noise may hold any.
        data[i] = compressible ? static_cast<unsigned char>("grave runner "[(i + (state >> 28)) % 13])
                               : static_cast<unsigned char>(state >> 24);
    }
    return data;
}

// Copies the bytes out, so the result outlives the local writer of the helper that calls it.
Bytes Taken(const DataStreamWriter& writer)
{
    return Bytes(writer.GetData(), writer.GetData() + writer.GetSize());
}

int DeflateBytes(const Bytes& input, Bytes& output, LZW::CompressionLevel::Type level)
{
    DataStreamReader reader(input.data(), static_cast<unsigned int>(input.size()), Endian::Little);
    DataStreamWriter writer(Endian::Little);
    const int result = LZW::Deflate(reader, writer, level);
    // Filled whatever the result, so after an error output holds what the writer had received up
    // to then.
    output = Taken(writer);
    return result;
}

int InflateBytes(const Bytes& input, Bytes& output)
{
    DataStreamReader reader(input.data(), static_cast<unsigned int>(input.size()), Endian::Little);
    DataStreamWriter writer(Endian::Little);
    const int result = LZW::Inflate(reader, writer);
    output = Taken(writer);
    return result;
}

} // namespace

TEST(Base64, EncodesTheStandardVectors)
{
    const struct
    {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Encode(c.plain), c.encoded);
        EXPECT_EQ(Decode(c.encoded), c.plain);
    }
    // No data still needs one byte, for the terminator.
    EXPECT_EQ(Base64::GetRequiredEncodeBufferSize(0), 1u);
    // Covers the last two symbols of the alphabet: FB FF BF splits into the six-bit values 62, 63,
    // 62, 63, which are "+/+/".
    EXPECT_EQ(Encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");
}

TEST(Base64, EncodeRefusesAShortBufferWithoutWriting)
{
    const unsigned char data[] = {1, 2, 3, 4};
    char out[9];
    std::memset(out, '#', sizeof(out));
    // Four bytes make two groups of four symbols, plus the terminator: 9. A buffer of 8 would hold
    // the symbols alone and must still be refused, with the '#' filler untouched.
    ASSERT_EQ(Base64::GetRequiredEncodeBufferSize(4), 9u);
    EXPECT_FALSE(Base64::Encode(data, 4, out, 8));
    EXPECT_EQ(std::string(out, 9), std::string(9, '#'));
    EXPECT_TRUE(Base64::Encode(data, 4, out, 9));
    EXPECT_STREQ(out, "AQIDBA==");
}

TEST(Base64, DecodeSkipsForeignCharactersAndStopsAtTheFirstShortGroup)
{
    const struct
    {
        const char* encoded;
        std::string plain;
    } cases[] = {
        {"Zm8", "fo"},                 // padding left off
        {"Zg", "f"},                   // two padding characters left off
        {"Zm 9v\r\nYmFy\t", "foobar"}, // whitespace and line breaks ignored
        {"Z*m-9.v", "foo"},            // any other foreign character too
        {"Zg==Zm9v", "f"},             // one byte, then three: decoding ends at the padded group
        {"Zm9vZ=9v", "foo"},           // data after padding inside a group: that group gives nothing
        {"", ""},
        {"====", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Decode(c.encoded), c.plain);
    }
    // Null text counts as empty: the result is 0 bytes written, not a refusal.
    EXPECT_EQ(Decode(nullptr), "");
}

TEST(Base64, DecodeRefusesWhenTheNextGroupDoesNotFit)
{
    // "foobar" needs 6 bytes: with 5, the first group is written and the second does not fit.
    unsigned char out[5] = {};
    EXPECT_EQ(Base64::Decode("Zm9vYmFy", out, 5), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "foo");
    EXPECT_EQ(Decode("Zm9vYg==", 3), "<-1>");
    // A padded group is measured by the bytes it really yields: "Zm9v" gives 3 and "Yg==" gives 1,
    // so 4 is enough although a full second group would need 6.
    EXPECT_EQ(Decode("Zm9vYg==", 4), "foob");
    EXPECT_EQ(Decode("Zg==", 0), "<-1>");
}

TEST(Base64, RoundTripsEveryLengthAndByteValue)
{
    // A step of 7 leaves remainder 1 when divided by 3, so successive lengths 0, 7, 14 have
    // remainders 0, 1, 2 and meet each padding form in turn.
    for (size_t length = 0; length < 300; length += 7)
    {
        Bytes data = MakeData(length, false, static_cast<std::uint32_t>(length));
        const std::string plain(data.begin(), data.end());
        const std::string encoded = Encode(plain);
        // Rounds up to whole groups: length 7 gives 9 / 3 * 4 = 12 symbols.
        EXPECT_EQ(encoded.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(
            encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        // The room is exactly the plain length, so this also shows that the decoder asks for no
        // spare bytes.
        EXPECT_EQ(Decode(encoded.c_str(), length), plain) << "length " << length;
    }
}

// Long texts decode group by group however foreign characters break the runs of plain symbols, and
// an output that runs out mid-way keeps every whole group that fitted.
TEST(Base64, LongTextsDecodeThroughLineBreaksAndStopWhereTheOutputEnds)
{
    Bytes data = MakeData(3000, false, 99u);
    const std::string plain(data.begin(), data.end());
    const std::string encoded = Encode(plain);
    // Lines of 1 and 3 symbols break inside groups of four, so a group must survive being split.
    // Lines of 64 and 76 are multiples of 4 and break between groups.
    for (const size_t line : {size_t(1), size_t(3), size_t(64), size_t(76)})
    {
        std::string wrapped;
        for (size_t i = 0; i < encoded.size(); i += line)
            wrapped += encoded.substr(i, line) + "\r\n";
        EXPECT_EQ(Decode(wrapped.c_str(), plain.size()), plain) << "lines of " << line;
    }
    for (const size_t room : {size_t(0), size_t(2), size_t(1500), size_t(2999)})
    {
        // One byte beyond the stated room acts as a guard; it must still be 0xEE afterwards.
        std::vector<unsigned char> out(room + 1, 0xEE);
        EXPECT_EQ(Base64::Decode(encoded.c_str(), out.data(), room), -1) << "room " << room;
        // Integer division keeps whole groups only: 2999 gives 2997, and 2 gives 0. Bytes between
        // this point and the room are not compared.
        const size_t whole = room / 3 * 3;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(whole), data.begin())) << "room " << room;
        EXPECT_EQ(out[room], 0xEE) << "nothing past the room is written";
    }
}

TEST(LZW, RoundTripsAcrossChunkBoundariesAtEveryLevel)
{
    const size_t chunk = 16384;
    const struct
    {
        const char* name;
        Bytes data;
    } inputs[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"exactly one chunk", MakeData(chunk, true)},
        {"one chunk and one byte", MakeData(chunk + 1, false)},
        {"several chunks, compressible", MakeData(3 * chunk + 17, true)},
        {"several chunks, noise", MakeData(5 * chunk - 1, false)},
    };
    for (const auto& input : inputs)
    {
        // Level 6 goes in through a cast, so a plain zlib level number must work as well as the
        // named ones.
        for (LZW::CompressionLevel::Type level :
             {LZW::CompressionLevel::Default, LZW::CompressionLevel::None, LZW::CompressionLevel::Fastest,
              static_cast<LZW::CompressionLevel::Type>(6), LZW::CompressionLevel::Best})
        {
            SCOPED_TRACE(::testing::Message() << input.name << " at level " << level);
            Bytes compressed;
            ASSERT_EQ(DeflateBytes(input.data, compressed, level), 0);

            // zlib itself must accept the stream as one complete zlib stream.
            Bytes check(input.data.size() + 1);
            // Goes in as the buffer's capacity and comes back as the number of bytes produced.
            uLongf checkSize = check.size();
            ASSERT_EQ(uncompress(check.data(), &checkSize, compressed.data(), compressed.size()), Z_OK);
            check.resize(checkSize);
            EXPECT_EQ(check, input.data);

            Bytes restored;
            ASSERT_EQ(InflateBytes(compressed, restored), 0);
            EXPECT_EQ(restored, input.data);
        }
    }
}

TEST(LZW, InflatesZlibsOneShotOutput)
{
    const Bytes data = MakeData(70000, true, 7);
    // compressBound is zlib's upper limit for this input size, so the one-shot call can't run out
    // of room; size then shrinks the buffer to what was used.
    Bytes compressed(compressBound(data.size()));
    uLongf size = compressed.size();
    ASSERT_EQ(compress2(compressed.data(), &size, data.data(), data.size(), 9), Z_OK);
    compressed.resize(size);

    Bytes restored;
    ASSERT_EQ(InflateBytes(compressed, restored), 0);
    EXPECT_EQ(restored, data);
}

TEST(LZW, RefusesTruncatedAndCorruptStreams)
{
    const Bytes data = MakeData(40000, false, 3);
    Bytes compressed;
    ASSERT_EQ(DeflateBytes(data, compressed, LZW::CompressionLevel::Best), 0);

    // The cuts fall before, inside and just after the two-byte header, on a chunk boundary, in the
    // middle of the data, and in the trailer. With the last four bytes gone the data is complete
    // but its checksum is missing, and that must fail too.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{16384}, compressed.size() / 2,
                       compressed.size() - 4, compressed.size() - 1})
    {
        SCOPED_TRACE(::testing::Message() << "cut to " << cut);
        Bytes restored;
        EXPECT_EQ(InflateBytes(Bytes(compressed.begin(), compressed.begin() + cut), restored), -3);
    }

    const struct
    {
        const char* name;
        size_t offset;
        unsigned char mask;
    } damage[] = {
        {"header check bits", 1, 0x01},
        {"compression method", 0, 0x0F},
        {"checksum trailer", compressed.size() - 2, 0x40},
        {"deflate data", 5, 0xFF},
    };
    for (const auto& d : damage)
    {
        SCOPED_TRACE(d.name);
        Bytes corrupt = compressed;
        // XOR with a non-zero mask is sure to change the byte. For the method case the low four
        // bits go from 8, which means deflate, to 7.
        corrupt[d.offset] ^= d.mask;
        Bytes restored;
        EXPECT_EQ(InflateBytes(corrupt, restored), -3);
    }

    Bytes restored;
    // With seed 11 the first byte is 0x3D, whose low four bits are 13 instead of 8, so this can't
    // pass as a zlib header.
    EXPECT_EQ(InflateBytes(MakeData(1000, false, 11), restored), -3);
}

TEST(LZW, RefusesAStreamThatNeedsAPresetDictionary)
{
    z_stream stream = {};
    ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
    const char dictionary[] = "grave runner dictionary";
    // Must come after deflateInit and before the first deflate call. It marks the header as
    // needing a dictionary; sizeof counts the terminating zero as part of it.
    ASSERT_EQ(deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary), sizeof(dictionary)),
              Z_OK);
    Bytes input = MakeData(500, true);
    Bytes compressed(1024);
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);

    Bytes restored;
    // zlib's own answer here is Z_NEED_DICT, a positive code, so it has to be turned into the
    // refusal value and not taken for success.
    EXPECT_EQ(InflateBytes(compressed, restored), -3);
}

TEST(LZW, FailsOnAnOverrunReaderAndReportsBadLevels)
{
    const unsigned char bytes[] = {1, 2, 3};
    DataStreamReader reader(bytes, sizeof(bytes), Endian::Little);
    unsigned int word = 0;
    reader >> word; // overruns
    ASSERT_TRUE(reader.HasOverrun());
    DataStreamWriter writer(Endian::Little);
    EXPECT_EQ(LZW::Deflate(reader, writer, LZW::CompressionLevel::Default), -1);
    EXPECT_EQ(LZW::Inflate(reader, writer), -1);

    // A new reader is needed because the overrun one would give -1 before the level is looked at.
    // zlib's levels end at 9, so 12 is rejected.
    DataStreamReader fresh(bytes, sizeof(bytes), Endian::Little);
    EXPECT_EQ(LZW::Deflate(fresh, writer, static_cast<LZW::CompressionLevel::Type>(12)), Z_STREAM_ERROR);
}

TEST(LZW, StreamHelpersCopyWhatIsThereAndGrowTheWriter)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    DataStreamReader reader(bytes, sizeof(bytes), Endian::Big);
    unsigned char buffer[4] = {};
    EXPECT_EQ(LZW::ReadFromStream(buffer, 4, reader), 4u);
    // One byte is left, so the count is short and the byte lands at the start of the buffer. A
    // short or empty read must not mark the reader as overrun.
    EXPECT_EQ(LZW::ReadFromStream(buffer, 4, reader), 1u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(LZW::ReadFromStream(buffer, 4, reader), 0u);
    EXPECT_FALSE(reader.HasOverrun());

    DataStreamWriter writer(Endian::Big);
    ASSERT_TRUE(writer.Reserve(2));
    EXPECT_EQ(LZW::WriteToStream(bytes, 5, writer), 5u);
    // Five bytes don't fit the two reserved; 8 is the first size that holds them when doubling
    // from 2.
    EXPECT_EQ(writer.GetCapacity(), 8u);
    EXPECT_EQ(Taken(writer), Bytes(bytes, bytes + 5));
}

TEST(LZW, StreamsThroughFileBackedReaders)
{
    // Both directions read their input from a file in 16384-byte chunks, so the file's bytes cross
    // several chunk boundaries each way.
    StreamTest::MemoryFiles files;
    const Bytes data = MakeData(4 * 16384 + 123, false, 5);
    files.files["plain"] = std::string(data.begin(), data.end());

    File plain("plain", 0);
    ASSERT_TRUE(plain.Open(&files));
    DataStreamReader plainReader(plain, Endian::Little);
    DataStreamWriter compressed(Endian::Little);
    // Level None stores the data uncompressed, so the packed file is sure to span several chunks
    // when it is read back.
    ASSERT_EQ(LZW::Deflate(plainReader, compressed, LZW::CompressionLevel::None), 0);
    ASSERT_GT(compressed.GetSize(), 4u * 16384);

    files.files["packed"] =
        std::string(reinterpret_cast<const char*>(compressed.GetData()), compressed.GetSize());
    File packed("packed", 0);
    ASSERT_TRUE(packed.Open(&files));
    DataStreamReader packedReader(packed, Endian::Little);
    DataStreamWriter restored(Endian::Little);
    ASSERT_EQ(LZW::Inflate(packedReader, restored), 0);
    EXPECT_EQ(Taken(restored), data);

    // A read failure part-way through is a read failure, not a truncated stream.
    File again("packed", 0);
    ASSERT_TRUE(again.Open(&files));
    // Cleared here so that the reads made earlier in the test don't count towards the limit set
    // next.
    files.reads = 0;
    files.failReadsAfter = 2;
    DataStreamReader failingReader(again, Endian::Little);
    DataStreamWriter partial(Endian::Little);
    EXPECT_EQ(LZW::Inflate(failingReader, partial), -1);
}
