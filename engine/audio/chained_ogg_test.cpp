// Ogg Vorbis files the encoder does not write by itself: chains of files (links of one format and a
// later link of another, seeks into later links), files grouped with an Ogg Skeleton stream, and
// files with one bit of the setup header flipped.

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/streamed_sound_data_source_cache.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;
using AudioTest::MakeFixture;
using AudioTest::ReadBytes;

namespace
{
using Bytes = std::vector<unsigned char>;

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
uint32_t OggCrc(const unsigned char* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Page
{
    size_t offset;
    size_t size;
    size_t bodyOffset;
};

std::vector<Page> Pages(const Bytes& bytes)
{
    std::vector<Page> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0)
    {
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        pages.push_back({at, 27 + segments + body, at + 27 + segments});
        at += 27 + segments + body;
    }
    return pages;
}

void Reseal(Bytes& bytes, const Page& page)
{
    std::memset(&bytes[page.offset + 22], 0, 4);
    const uint32_t crc = OggCrc(&bytes[page.offset], page.size);
    for (int i = 0; i < 4; ++i)
        bytes[page.offset + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
}

// The link under another stream serial (the encoder writes one fixed serial), so that the links of
// one chain differ in theirs. `granuleShift` moves the link's granule positions on, as in a link cut
// from a longer stream, which starts at a granule above 0.
Bytes Reserial(Bytes link, unsigned char serialMask, uint64_t granuleShift = 0)
{
    for (const Page& page : Pages(link))
    {
        link[page.offset + 14] ^= serialMask;
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | link[page.offset + 6 + i];
        if (granuleShift != 0 && granule != ~0ull && granule != 0)
        {
            granule += granuleShift;
            for (int i = 0; i < 8; ++i)
                link[page.offset + 6 + i] = static_cast<unsigned char>(granule >> (8 * i));
        }
        Reseal(link, page);
    }
    return link;
}

Bytes WithSkeleton(const Bytes& vorbis);

// The files one after the other, each but the first under a serial of its own: a chained file; with
// `skeleton`, each link groups its Vorbis stream with an Ogg Skeleton stream.
Bytes Chain(const std::vector<Bytes>& links, bool skeleton = false)
{
    Bytes chain;
    for (size_t i = 0; i < links.size(); ++i)
    {
        Bytes link = i == 0 ? links[i] : Reserial(links[i], static_cast<unsigned char>(0x5A + i));
        if (skeleton)
            link = WithSkeleton(link);
        chain.insert(chain.end(), link.begin(), link.end());
    }
    return chain;
}

// A chained file of two links, the second's granules moved on by `granuleShift`.
Bytes Chain(const Bytes& first, const Bytes& second, uint64_t granuleShift = 0)
{
    Bytes chain = first;
    const Bytes later = Reserial(second, 0x5A, granuleShift);
    chain.insert(chain.end(), later.begin(), later.end());
    return chain;
}

void PutLE(Bytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t GetLE(const unsigned char* bytes, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// One page holding one whole packet of less than 255 × 255 bytes.
Bytes OnePacketPage(uint32_t serial, uint32_t sequence, unsigned char flags, const Bytes& packet)
{
    Bytes page = {'O', 'g', 'g', 'S', 0, flags};
    PutLE(page, 0, 8); // granule position
    PutLE(page, serial, 4);
    PutLE(page, sequence, 4);
    PutLE(page, 0, 4); // checksum, sealed below
    const size_t segments = packet.size() / 255 + 1;
    page.push_back(static_cast<unsigned char>(segments));
    for (size_t i = 0; i + 1 < segments; ++i)
        page.push_back(255);
    page.push_back(static_cast<unsigned char>(packet.size() % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    Reseal(page, {0, page.size(), 0});
    return page;
}

// The Vorbis file grouped with an Ogg Skeleton stream, as a muxer writes it: the Skeleton's first
// page, then the Vorbis stream's, the Skeleton's bone for it, the Vorbis headers, the Skeleton's
// end, and the audio.
Bytes WithSkeleton(const Bytes& vorbis)
{
    const std::vector<Page> pages = Pages(vorbis);
    if (pages.size() < 3)
        return {};
    const uint32_t serial = static_cast<uint32_t>(GetLE(&vorbis[14], 4));
    const uint32_t skeleton = serial ^ 0x00FFFF00u;
    // The identification header carries the rate at byte 12.
    const uint64_t rate = GetLE(&vorbis[pages[0].bodyOffset + 12], 4);

    Bytes head = {'f', 'i', 's', 'h', 'e', 'a', 'd', 0};
    PutLE(head, 3, 2); // version 3.0
    PutLE(head, 0, 2);
    PutLE(head, 0, 8); // presentation time 0/1000
    PutLE(head, 1000, 8);
    PutLE(head, 0, 8); // base time 0/1000
    PutLE(head, 1000, 8);
    head.resize(head.size() + 20, 0); // no UTC time
    const std::string fields = "Content-Type: audio/vorbis\r\nRole: audio/main\r\n";
    Bytes bone = {'f', 'i', 's', 'b', 'o', 'n', 'e', 0};
    PutLE(bone, 44, 4); // the message header fields follow the fixed part
    PutLE(bone, serial, 4);
    PutLE(bone, 3, 4); // header packets
    PutLE(bone, rate, 8);
    PutLE(bone, 1, 8);
    PutLE(bone, 0, 8); // base granule
    PutLE(bone, 2, 4); // preroll
    bone.push_back(0); // granule shift
    bone.resize(bone.size() + 3, 0);
    bone.insert(bone.end(), fields.begin(), fields.end());

    // The Vorbis headers end with the page that completes their third packet.
    size_t headerPages = 0;
    for (int packets = 0; headerPages < pages.size() && packets < 3; ++headerPages)
    {
        const Page& page = pages[headerPages];
        for (size_t i = 0; i < vorbis[page.offset + 26]; ++i)
            packets += vorbis[page.offset + 27 + i] < 255;
    }

    Bytes grouped = OnePacketPage(skeleton, 0, 0x02, head);
    grouped.insert(grouped.end(), vorbis.begin(), vorbis.begin() + static_cast<long>(pages[0].size));
    const Bytes bonePage = OnePacketPage(skeleton, 1, 0, bone);
    grouped.insert(grouped.end(), bonePage.begin(), bonePage.end());
    const size_t audio = pages[headerPages - 1].offset + pages[headerPages - 1].size;
    grouped.insert(grouped.end(), vorbis.begin() + static_cast<long>(pages[0].size),
                   vorbis.begin() + static_cast<long>(audio));
    const Bytes end = OnePacketPage(skeleton, 2, 0x04, {});
    grouped.insert(grouped.end(), end.begin(), end.end());
    grouped.insert(grouped.end(), vorbis.begin() + static_cast<long>(audio), vorbis.end());
    return grouped;
}

std::string Recipe(unsigned rate, unsigned channels, unsigned frames, const char* wave, unsigned freq,
                   const char* quality)
{
    return "rate " + std::to_string(rate) + "\nchannels " + std::to_string(channels) + "\nframes " +
           std::to_string(frames) + "\nquality " + quality + "\nlayer\nwave " + wave + "\nfreq " +
           std::to_string(freq) + "\ngain 0.6\n";
}

Bytes Fixture(const std::string& name, unsigned rate, unsigned channels, unsigned frames, const char* wave = "saw",
              unsigned freq = 220, const char* quality = "0.4")
{
    const std::string path = MakeFixture(name, Recipe(rate, channels, frames, wave, freq, quality));
    return path.empty() ? Bytes() : ReadBytes(path);
}

std::vector<short> Decode(AudioDecoderDataSource& source, unsigned start, unsigned end)
{
    std::vector<short> frames(static_cast<size_t>(end - start) * source.ChannelCount(), 0);
    source.ReadRange(frames.data(), start, end);
    return frames;
}

// The files decoded each on its own, one after the other: what a chain of them holds.
std::vector<short> DecodedAlone(const std::vector<Bytes>& files)
{
    std::vector<short> frames;
    for (const Bytes& file : files)
    {
        AudioDecoderDataSource alone;
        EXPECT_TRUE(alone.InitFromMemory(file.data(), static_cast<unsigned>(file.size())));
        const std::vector<short> own = Decode(alone, 0, alone.LengthInFrames());
        frames.insert(frames.end(), own.begin(), own.end());
    }
    return frames;
}

// Where the range's frames first differ from the expected ones there, in frames from the range's
// start; -1 when they agree.
long FirstDifference(const std::vector<short>& range, const std::vector<short>& expected, unsigned start,
                     unsigned channels)
{
    for (size_t i = 0; i < range.size(); ++i)
    {
        if (range[i] != expected[static_cast<size_t>(start) * channels + i])
            return static_cast<long>(i / channels);
    }
    return -1;
}

// Reads each range of 1500 frames (cut to the length) right after a read in another link (in a
// file of one link, at its far end), so that each begins with a seek that crosses into the link it
// lands in, and checks it against the expected frames. `linkStarts` holds each link's first frame.
void ExpectRangesAfterSeeks(AudioDecoderDataSource& source, const std::vector<short>& expected,
                            const std::vector<unsigned>& linkStarts, const std::vector<unsigned>& starts)
{
    const unsigned length = source.LengthInFrames();
    const unsigned channels = source.ChannelCount();
    for (const unsigned start : starts)
    {
        SCOPED_TRACE(start);
        const unsigned end = std::min(start + 1500u, length);
        unsigned away = start < length / 2 ? length - 100 : 0;
        if (linkStarts.size() > 1)
            away = start < linkStarts[1] ? linkStarts.back() + 50 : 50;
        Decode(source, away, away + 100);
        EXPECT_EQ(FirstDifference(Decode(source, start, end), expected, start, channels), -1);
    }
}

// A link with another rate or channel count ends the sound where it begins: the format, the length
// and every read are the first link's, and no read writes past the range its caller sized.
TEST(ChainedOgg, ALinkOfAnotherFormatEndsTheSound)
{
    struct Case
    {
        const char* name;
        unsigned rate1, channels1, rate2, channels2;
        bool skeleton;
    };
    const Case cases[] = {
        {"mono then stereo", 22050, 1, 22050, 2, false},
        {"22.05 then 44.1 kHz", 22050, 1, 44100, 1, false},
        {"stereo then mono", 44100, 2, 44100, 1, false},
        {"stereo then mono, each grouped with a Skeleton", 44100, 2, 44100, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes first = Fixture("chain_a", c.rate1, c.channels1, 12000);
        const Bytes second = Fixture("chain_b", c.rate2, c.channels2, 20000, "sine", 330);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        const Bytes chain = Chain({first, second}, c.skeleton);

        AudioDecoderDataSource alone;
        ASSERT_TRUE(alone.InitFromMemory(first.data(), static_cast<unsigned>(first.size())));
        const std::vector<short> expected = Decode(alone, 0, 12000);

        AudioDecoderDataSource source;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(source.InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("changes its format"), std::string::npos) << log;
        EXPECT_EQ(source.SampleRate(), c.rate1);
        EXPECT_EQ(source.ChannelCount(), c.channels1);
        EXPECT_EQ(source.LengthInFrames(), 12000u);

        // Reads sized in the first link's frames, each with a guard after it, run up to and past the
        // link's end: sequential blocks, then one read across the end.
        const short guard = 0x3C3C;
        std::vector<short> decoded;
        for (unsigned start = 0; start < 14000; start += 882)
        {
            const unsigned end = start + 882;
            std::vector<short> block(static_cast<size_t>(882) * c.channels1 + 4096, guard);
            source.ReadRange(block.data(), start, end);
            for (size_t i = static_cast<size_t>(882) * c.channels1; i < block.size(); ++i)
                ASSERT_EQ(block[i], guard) << "written past the range at " << start;
            const unsigned kept = std::min(end, 12000u);
            if (start < kept)
                decoded.insert(decoded.end(), block.begin(), block.begin() + static_cast<long>(kept - start) * c.channels1);
        }
        EXPECT_EQ(decoded, expected);

        // Streamed through the window cache, as a run's music is: its window is sized in the first
        // link's frames.
        SmartPtr<AudioDecoderDataSource> streamed(new AudioDecoderDataSource());
        ASSERT_TRUE(streamed->InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
        StreamedSoundDataSourceCache cache{SmartPtr<ISoundDataSource>(streamed)};
        cache.SetCacheMinFrameCount(882);
        std::vector<short> viaCache;
        for (unsigned start = 0; start < 12000; start += 882)
        {
            const unsigned end = std::min(start + 882, 12000u);
            const short* frames = cache.LockRange(start, end);
            ASSERT_NE(frames, nullptr);
            viaCache.insert(viaCache.end(), frames, frames + static_cast<long>(end - start) * c.channels1);
            cache.UnlockRange(frames);
        }
        EXPECT_EQ(viaCache, expected);
    }
}

// A range read in the second link returns exactly the frames the link gives decoded on its own,
// wherever it starts, also when the link's granule positions start above 0.
TEST(ChainedOgg, ARangeInTheSecondLinkReadsTheFramesAsked)
{
    // Encoded at other qualities, the links may differ in their block sizes.
    const Bytes first = Fixture("chain_same_a", 44100, 2, 50000, "saw", 220, "1");
    const Bytes second = Fixture("chain_same_b", 44100, 2, 60000, "saw", 97, "-0.1");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    for (const uint64_t shift : {0ull, 423ull, 88200ull})
    {
        SCOPED_TRACE(shift);
        const Bytes chain = Chain(first, second, shift);
        const std::vector<short> expected = DecodedAlone({first, Reserial(second, 0x5A, shift)});
        AudioDecoderDataSource source;
        ASSERT_TRUE(source.InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
        ASSERT_EQ(source.LengthInFrames(), 110000u);
        ASSERT_EQ(expected.size(), 110000u * 2);
        EXPECT_EQ(FirstDifference(Decode(source, 0, 110000), expected, 0, 2), -1);
        ExpectRangesAfterSeeks(source, expected, {0, 50000},
                               {75561, 50000, 49990, 50001, 109000, 1234, 60000, 0, 98765});
    }
}

// Links that keep the first one's rate and channel count play through, with or without an Ogg
// Skeleton stream grouped with them: the chain holds each link's frames as the link decodes on its
// own, read straight through in a voice's blocks and again after seeks to either side of each
// link's start, into its middle and to its end.
TEST(ChainedOgg, LinksOfOneFormatPlayThroughAndSeekExactly)
{
    struct Link
    {
        unsigned frames;
        const char* wave;
        unsigned freq;
        const char* quality;
        uint64_t granuleShift = 0;
    };
    struct Case
    {
        const char* name;
        unsigned rate, channels;
        bool skeleton;
        std::vector<Link> links;
    };
    const Case cases[] = {
        {"two stereo 44.1 kHz links",
         44100,
         2,
         false,
         {{50000, "saw", 220, "0.4"}, {60000, "sine", 330, "0.4"}}},
        {"three mono 22.05 kHz links",
         22050,
         1,
         false,
         {{9000, "square", 180, "0.2"}, {13000, "saw", 97, "0.7"}, {7000, "triangle", 440, "-0.1"}}},
        {"48 kHz silence then noise",
         48000,
         2,
         false,
         {{20000, "silence", 440, "0.4"}, {30000, "noise", 440, "0.4"}}},
        {"one link grouped with a Skeleton", 44100, 1, true, {{30000, "saw", 150, "0.4"}}},
        {"two links, each grouped with a Skeleton",
         22050,
         2,
         true,
         {{15000, "square", 300, "0.4"}, {25000, "noise", 440, "0.1"}}},
        // As a recorded radio stream holds them, the later links start at granules above 0.
        {"links cut from longer streams after the first",
         44100,
         2,
         false,
         {{20000, "saw", 220, "0.4"}, {25000, "sine", 330, "0.4", 77777}, {15000, "noise", 440, "0.4", 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> files;
        std::vector<unsigned> starts = {0};
        std::vector<unsigned> linkStarts;
        unsigned length = 0;
        for (const Link& link : c.links)
        {
            linkStarts.push_back(length);
            files.push_back(Reserial(Fixture("keep_" + std::to_string(files.size()), c.rate, c.channels,
                                             link.frames, link.wave, link.freq, link.quality),
                                     0, link.granuleShift));
            ASSERT_FALSE(files.back().empty());
            // Granules moved on may keep frames the encoder's start would trim: the link holds what it
            // decodes to on its own.
            AudioDecoderDataSource alone;
            ASSERT_TRUE(
                alone.InitFromMemory(files.back().data(), static_cast<unsigned>(files.back().size())));
            const unsigned frames = alone.LengthInFrames();
            if (length > 0)
                starts.insert(starts.end(), {length - 1, length, length + 1, length - 700});
            starts.insert(starts.end(), {length + frames / 2, length + frames - 100});
            length += frames;
        }
        const std::vector<short> expected = DecodedAlone(files);
        ASSERT_EQ(expected.size(), static_cast<size_t>(length) * c.channels);
        const Bytes chain = Chain(files, c.skeleton);

        AudioDecoderDataSource source;
        ASSERT_TRUE(source.InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
        EXPECT_EQ(source.SampleRate(), c.rate);
        EXPECT_EQ(source.ChannelCount(), c.channels);
        ASSERT_EQ(source.LengthInFrames(), length);

        std::vector<short> decoded;
        for (unsigned start = 0; start < length; start += 882)
        {
            const std::vector<short> block = Decode(source, start, std::min(start + 882, length));
            decoded.insert(decoded.end(), block.begin(), block.end());
        }
        EXPECT_EQ(FirstDifference(decoded, expected, 0, c.channels), -1);
        ExpectRangesAfterSeeks(source, expected, linkStarts, starts);
    }
}

// A first link whose last page claims more frames than the link holds, followed by a link of
// another format: the library runs on into that link before the claimed end, and none of it may
// reach the caller. The missing frames read as silence and nothing is written past a range.
TEST(ChainedOgg, ALinkShortOfItsStatedLengthNeverLetsTheNextFormatIn)
{
    Bytes first = Fixture("short_a", 22050, 1, 60000, "noise");
    const Bytes second = Fixture("short_b", 22050, 2, 20000, "sine", 330);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    AudioDecoderDataSource alone;
    ASSERT_TRUE(alone.InitFromMemory(first.data(), static_cast<unsigned>(first.size())));
    const std::vector<short> expected = Decode(alone, 0, 60000);

    const std::vector<Page> pages = Pages(first);
    ASSERT_GT(pages.size(), 4u);
    const Page last = pages.back();
    for (int i = 0; i < 8; ++i)
        first[last.offset + 6 + i] = static_cast<unsigned char>(uint64_t{80000} >> (8 * i));
    Reseal(first, last);
    const Bytes chain = Chain({first, second});
    AudioDecoderDataSource source;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source.InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(source.ChannelCount(), 1u);
    ASSERT_EQ(source.LengthInFrames(), 80000u);

    const short guard = 0x3C3C;
    std::vector<short> decoded;
    for (unsigned start = 0; start < 80000; start += 882)
    {
        const unsigned end = std::min(start + 882, 80000u);
        std::vector<short> block(static_cast<size_t>(end - start) + 4096, guard);
        source.ReadRange(block.data(), start, end);
        for (size_t i = end - start; i < block.size(); ++i)
            ASSERT_EQ(block[i], guard) << "written past the range at " << start;
        decoded.insert(decoded.end(), block.begin(), block.begin() + (end - start));
    }
    EXPECT_EQ(FirstDifference(std::vector<short>(decoded.begin(), decoded.begin() + 60000), expected, 0, 1),
              -1);
    // Past the real frames the last block's padding may still sound; a block on, all is silence.
    for (size_t i = 60000 + 2048; i < decoded.size(); ++i)
        ASSERT_EQ(decoded[i], 0) << "frame " << i;
}

// Opens and reads the bytes in a child process, so a signal inside the decoder fails one case
// instead of the whole run. The child's end: 0 refused, 1 read, or the signal that ended it.
int OpenAndReadInAChild(const Bytes& bytes)
{
    const pid_t child = fork();
    if (child == 0)
    {
        AudioDecoderDataSource source;
        if (!source.InitFromMemory(bytes.data(), static_cast<unsigned>(bytes.size())))
            _exit(10);
        const unsigned length = source.LengthInFrames();
        std::vector<short> frames(static_cast<size_t>(4096) * source.ChannelCount(), 0);
        for (unsigned start : {length / 2, 0u, length > 4096 ? length - 4096 : 0u})
            source.ReadRange(frames.data(), start, start + 4096);
        _exit(11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One bit of the setup header flipped and the page's checksum made good again: the library may
// take such a file at its word. Either the file is refused when it is opened, or it reads; it never
// ends the process with a signal.
TEST(DamagedOgg, AFlippedSetupBitIsRefusedOrReadNeverASignal)
{
    const Bytes clean = Fixture("flip_base", 22050, 1, 8000, "sine", 440);
    ASSERT_FALSE(clean.empty());
    const std::vector<Page> pages = Pages(clean);
    ASSERT_GE(pages.size(), 3u);
    // The setup header begins with packet type 5 and "vorbis", on the second page.
    const Page& headers = pages[1];
    size_t setup = 0;
    for (size_t i = headers.bodyOffset; i + 7 <= headers.offset + headers.size; ++i)
    {
        if (clean[i] == 5 && std::memcmp(&clean[i + 1], "vorbis", 6) == 0)
            setup = i;
    }
    ASSERT_NE(setup, 0u);
    const size_t setupEnd = headers.offset + headers.size;
    EXPECT_EQ(OpenAndReadInAChild(clean), 11);

    int flips = 0;
    for (size_t at = setup + 7; at < setupEnd; at += 1 + (at - setup) / 16)
    {
        for (int bit = 0; bit < 8; bit += 3)
        {
            Bytes damaged = clean;
            damaged[at] ^= static_cast<unsigned char>(1u << bit);
            Reseal(damaged, headers);
            const int end = OpenAndReadInAChild(damaged);
            EXPECT_TRUE(end == 10 || end == 11) << "byte " << at - setup << " bit " << bit << " ended by " << end;
            ++flips;
        }
    }
    EXPECT_GT(flips, 20);
}
} // namespace
