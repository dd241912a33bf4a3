// Ogg Vorbis files the encoder does not write by itself: chains of two files (a later link with
// another format, a seek into the second link) and files with one bit of the setup header flipped.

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

// The two files one after the other, the second under another stream serial (the encoder writes
// one fixed serial): a chained file of two links. `granuleShift` moves the second link's granule
// positions on, as in a link cut from a longer stream, which starts at a granule above 0.
Bytes Chain(const Bytes& first, Bytes second, uint64_t granuleShift = 0)
{
    for (const Page& page : Pages(second))
    {
        second[page.offset + 14] ^= 0x5A;
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | second[page.offset + 6 + i];
        if (granuleShift != 0 && granule != ~0ull && granule != 0)
        {
            granule += granuleShift;
            for (int i = 0; i < 8; ++i)
                second[page.offset + 6 + i] = static_cast<unsigned char>(granule >> (8 * i));
        }
        Reseal(second, page);
    }
    Bytes chain = first;
    chain.insert(chain.end(), second.begin(), second.end());
    return chain;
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

// A link with another rate or channel count ends the sound where it begins: the format, the length
// and every read are the first link's, and no read writes past the range its caller sized.
TEST(ChainedOgg, ALinkOfAnotherFormatEndsTheSound)
{
    struct Case
    {
        const char* name;
        unsigned rate1, channels1, rate2, channels2;
    };
    const Case cases[] = {
        {"mono then stereo", 22050, 1, 22050, 2},
        {"22.05 then 44.1 kHz", 22050, 1, 44100, 1},
        {"stereo then mono", 44100, 2, 44100, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes first = Fixture("chain_a", c.rate1, c.channels1, 12000);
        const Bytes second = Fixture("chain_b", c.rate2, c.channels2, 20000, "sine", 330);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        const Bytes chain = Chain(first, second);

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

// A range read in the second link returns exactly the frames a read from the start gives there,
// wherever it starts.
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
        AudioDecoderDataSource source;
        ASSERT_TRUE(source.InitFromMemory(chain.data(), static_cast<unsigned>(chain.size())));
        ASSERT_EQ(source.LengthInFrames(), 110000u);
        const std::vector<short> whole = Decode(source, 0, 110000);

        const unsigned starts[] = {75561, 50000, 49990, 50001, 109000, 1234, 60000, 0, 98765};
        for (const unsigned start : starts)
        {
            SCOPED_TRACE(start);
            const unsigned end = std::min(start + 1500u, 110000u);
            // From the other link, so the seek crosses into the link it lands in.
            Decode(source, start < 50000 ? 80000 : 1000, start < 50000 ? 80100 : 1100);
            const std::vector<short> part = Decode(source, start, end);
            EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(start) * 2));
        }
    }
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
