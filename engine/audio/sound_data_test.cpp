// Sound data: the memory stream, the decoder registry and Ogg Vorbis decoder on synthesised files,
// loop comments, the cached source and the streamed window.

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/audio_decoder_stream.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/ogg_tremor_decoder_stream.h"
#include "engine/audio/pam_audio_controller.h"
#include "engine/audio/streamed_sound_data_source_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Plinth;
using AudioTest::MakeFixture;
using AudioTest::MemorySound;
using AudioTest::ReadBytes;

namespace
{
// ------------------------------------------------------------------ memory stream

TEST(MemoryInStream, ReadsSeeksAndStopsAtTheEnd)
{
    // The array lives on the stack of the test, so the stream reads borrowed memory and must not
    // outlast it.
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryInStream in(bytes, sizeof(bytes));
    EXPECT_TRUE(in.CanSeek());
    ASSERT_TRUE(in.Seek(8, 0));
    unsigned char out[4] = {};
    // From position 8 only two of the four bytes asked for are left, so the read returns 2 and
    // stops at 10 instead of failing. A further read returns 0.
    EXPECT_EQ(2u, in.Read(out, 1, 4));
    EXPECT_EQ(8, out[0]);
    EXPECT_EQ(9, out[1]);
    EXPECT_EQ(10, in.Tell());
    EXPECT_EQ(0u, in.Read(out, 1, 4));

    // The cases run on one stream, so each starts where the one before left it. A refused seek
    // must leave the position alone: after {2, 1} reaches 8, {3, 1} asks for 11 of 10 bytes and
    // stays at 8. Seeking exactly to the end is allowed, and a whence of 3 is refused. The last
    // case returns to 0 for the reads below.
    struct SeekCase
    {
        int64_t offset;
        int whence;
        bool ok;
        int64_t position;
    } cases[] = {{-1, 0, false, 10}, {11, 0, false, 10}, {0, 2, true, 10}, {-4, 2, true, 6},
                 {2, 1, true, 8},    {3, 1, false, 8},   {0, 3, false, 8},  {0, 0, true, 0}};
    for (const SeekCase& c : cases)
    {
        EXPECT_EQ(c.ok, in.Seek(c.offset, c.whence)) << c.offset << "," << c.whence;
        EXPECT_EQ(c.position, in.Tell()) << c.offset << "," << c.whence;
    }
    // Whole elements only: 10 bytes hold three 3-byte elements.
    unsigned char wide[12] = {};
    // Twelve bytes are asked for and ten exist, so three elements take 9 bytes and the tenth stays
    // unread. An element size of zero must return 0 too, where a careless count would divide by
    // it.
    EXPECT_EQ(3u, in.Read(wide, 3, 4));
    EXPECT_EQ(9, in.Tell());
    EXPECT_EQ(0u, in.Read(wide, 0, 4));
}

// Counts its own destruction, so ownership is checked.
class CountingStream : public MemoryInStream
{
public:
    // The counter belongs to the test and is held by reference, so it must be declared before the
    // stream and outlive it.
    CountingStream(const void* data, uint64_t size, int& deleted) : MemoryInStream(data, size), m_deleted(deleted) {}
    ~CountingStream() override { ++m_deleted; }

private:
    int& m_deleted;
};

// Holds the same bytes as its base but denies seeking, so a refusal can only come from that answer
// and not from bad data.
class UnseekableStream : public MemoryInStream
{
public:
    using MemoryInStream::MemoryInStream;
    bool CanSeek() override { return false; }
};

// ------------------------------------------------------------------ fixtures

struct Fixture
{
    // The name labels the failures and the recipe is what the synthesiser renders. The numbers are
    // what the decoder must report, with 0xFFFFFFFF in loop standing for c_noLoop.
    const char* name;
    const char* recipe;
    unsigned rate, channels, length, loop;
};

// The expected values follow from the recipes. A length of 0.75 seconds at 48000 gives 36000
// frames, and of two loop comments the first one counts. A loop must lie below the length, so 1000
// in a sound of 1000 frames means no loop, as do a negative and an overflowing number.
const Fixture c_fixtures[] = {
    {"mono22050_looped", "rate 22050\nframes 22050\nloop 11025\nlayer\nwave sine\nfreq 330\n", 22050, 1, 22050, 11025},
    {"stereo44100", "rate 44100\nchannels 2\nframes 30000\nlayer\nwave saw\nfreq 220\npan -0.5\nlayer\nwave noise\ngain 0.1\n",
     44100, 2, 30000, 0xFFFFFFFFu},
    {"stereo48000", "rate 48000\nchannels 2\nlength 0.75\nlayer\nnotes 0.125 C4 E4 G4 - C5\nenvelope 0.01 0.02 0.7 0.02\n",
     48000, 2, 36000, 0xFFFFFFFFu},
    {"two_loops", "rate 44100\nframes 50000\nloop 44100\nloop 100\nlayer\nwave triangle\n", 44100, 1, 50000, 44100},
    {"loop_beyond_end", "rate 44100\nframes 1000\nloop 1000\nlayer\nwave sine\n", 44100, 1, 1000, 0xFFFFFFFFu},
    {"loop_overflowing", "rate 44100\nframes 1000\ncomment LOOPSAMPLES=99999999999999999999\nlayer\nwave sine\n", 44100,
     1, 1000, 0xFFFFFFFFu},
    {"loop_negative", "rate 44100\nframes 1000\ncomment LOOPSAMPLES=-5\nlayer\nwave sine\n", 44100, 1, 1000, 0xFFFFFFFFu},
};

TEST(OggDecoder, SynthesisedFilesReportTheirFormatLengthAndLoop)
{
    for (const Fixture& f : c_fixtures)
    {
        const std::string path = MakeFixture(f.name, f.recipe);
        ASSERT_FALSE(path.empty()) << f.name;
        // Declared before the source, so the buffer is still there when the source is destroyed.
        const std::vector<unsigned char> bytes = ReadBytes(path);
        AudioDecoderDataSource source;
        ASSERT_TRUE(source.InitFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()))) << f.name;
        EXPECT_EQ(f.rate, source.SampleRate()) << f.name;
        EXPECT_EQ(f.channels, source.ChannelCount()) << f.name;
        EXPECT_EQ(f.length, source.LengthInFrames()) << f.name;
        EXPECT_EQ(f.loop, source.LoopToFrame()) << f.name;
        EXPECT_TRUE(source.IsStreamed());
    }
}

// Calls the parser directly with lengths no fixture could have. The result is an int with -1 for
// no loop, so 2147483648 is refused although it is below the length given, and 4294967296 must not
// wrap to 0. Digits count up to the first other character, so "12abc" gives 12, while no digits at
// all gives -1. The key is matched with its case.
TEST(OggDecoder, LoopCommentsAreReadWithoutOverflow)
{
    struct Case
    {
        const char* comment;
        unsigned length;
        int loop;
    } cases[] = {
        {"LOOPSAMPLES=44100", 50000, 44100},
        {"LOOPSAMPLES=0", 10, 0},
        {"LOOPSAMPLES=9", 10, 9},
        {"LOOPSAMPLES=10", 10, -1},
        {"LOOPSAMPLES=4294967296", 0xFFFFFFFFu, -1},
        {"LOOPSAMPLES=2147483648", 0xFFFFFFFFu, -1},
        {"LOOPSAMPLES=99999999999999999999999999", 0xFFFFFFFFu, -1},
        {"LOOPSAMPLES=-1", 100, -1},
        {"LOOPSAMPLES=", 100, -1},
        {"LOOPSAMPLES=x5", 100, -1},
        {"LOOPSAMPLES=12abc", 100, 12},
        {"loopsamples=5", 100, -1},
        {"TITLE=x", 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.loop, AudioDecoderDataSource::ParseLoopComment(c.comment, c.length)) << c.comment;
}

TEST(OggDecoder, CommentsAndSeekingReadTheSameFrames)
{
    const std::string path = MakeFixture("seek_stereo", "rate 44100\nchannels 2\nframes 20000\nloop 7\ncomment A=1\n"
                                                        "layer\nwave saw\nfreq 100\nlayer\nwave noise\ngain 0.2\n");
    const std::vector<unsigned char> bytes = ReadBytes(path);
    // Passing true hands the stream to the decoder, so the test deletes the decoder alone.
    AudioDecoderStream* decoder =
        AudioDecoders::CreateDecoderStream(new MemoryInStream(bytes.data(), bytes.size()), true);
    ASSERT_NE(nullptr, decoder);
    ASSERT_EQ(2u, decoder->GetCommentCount());
    // Comments keep the order of the recipe, and an index past the last one gives null.
    EXPECT_STREQ("LOOPSAMPLES=7", decoder->GetComment(0));
    EXPECT_STREQ("A=1", decoder->GetComment(1));
    EXPECT_EQ(nullptr, decoder->GetComment(2));
    EXPECT_EQ(20000, decoder->LengthPCM());
    delete decoder;

    AudioDecoderDataSource source;
    ASSERT_TRUE(source.InitFromMemory(bytes.data(), static_cast<unsigned>(bytes.size())));
    std::vector<short> whole(20000 * 2, 0);
    // One straight read is the reference for the jumps below. It leaves the decoder at the end, so
    // the first range already has to go back.
    source.ReadRange(whole.data(), 0, 20000);
    // A jump back and a jump forward decode exactly the frames a straight read gave.
    struct Range
    {
        unsigned start, end;
    } ranges[] = {{15000, 15500}, {100, 1100}, {19990, 30000}, {0, 1}};
    for (const Range& r : ranges)
    {
        // The buffer is sized by the cut end, as ReadRange cuts it: 19990 to 30000 becomes 10
        // frames, or 20 samples. The filler 0x5555 makes a sample that was not written show up as
        // a difference.
        const unsigned end = std::min(r.end, 20000u);
        std::vector<short> part((end - r.start) * 2, 0x5555);
        source.ReadRange(part.data(), r.start, r.end);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + r.start * 2)) << r.start;
    }
    // Empty and out-of-range reads write nothing.
    short untouched[4] = {7, 7, 7, 7};
    // The three cases are equal bounds, a start exactly at the length, and a start beyond both the
    // length and the given end. After cutting to 20000 none of them holds a frame.
    source.ReadRange(untouched, 500, 500);
    source.ReadRange(untouched, 20000, 20010);
    source.ReadRange(untouched, 30000, 20010);
    for (short s : untouched)
        EXPECT_EQ(7, s);
    // The signal is there: a saw plus noise is far from silence.
    double energy = 0;
    for (short s : whole)
        energy += static_cast<double>(s) * s;
    // Root mean square over both channels. Without it, a decoder that returned zeros for each read
    // would pass the comparisons above.
    EXPECT_GT(std::sqrt(energy / whole.size()), 3000.0);
}

TEST(OggDecoder, StreamsThatCannotBeServedAreRefusedAndFreedOnce)
{
    const unsigned char junk[64] = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
    int deleted = 0;
    // The true flag gives the stream away even when no decoder comes back, so the refusal has to
    // free it, and exactly once.
    EXPECT_EQ(nullptr, AudioDecoders::CreateDecoderStream(new CountingStream(junk, sizeof(junk), deleted), true));
    EXPECT_EQ(1, deleted);
    // With false the caller keeps the stream. This one is on the stack, so deleting it would be an
    // error, and the count has to stay at 1.
    CountingStream kept(junk, sizeof(junk), deleted);
    EXPECT_EQ(nullptr, AudioDecoders::CreateDecoderStream(&kept, false));
    EXPECT_EQ(1, deleted);

    // An unseekable stream has no total length, and every user addresses a decoder by frame.
    const std::string path = MakeFixture("unseekable", "frames 5000\nlayer\nwave sine\n");
    const std::vector<unsigned char> bytes = ReadBytes(path);
    UnseekableStream unseekable(bytes.data(), bytes.size());
    AudioDecoder::OggTremorDecoderStream decoder;
    EXPECT_FALSE(decoder.Init(&unseekable, false));

    AudioDecoderDataSource source;
    EXPECT_FALSE(source.InitFromMemory(junk, sizeof(junk)));
    // A failed init must leave a source that can still be asked for its length and answers 0.
    EXPECT_EQ(0u, source.LengthInFrames());
    EXPECT_EQ(nullptr, PAMAudioController::LoadSound("sound/not_there.ogg", false, false, 44100).GetPtr());
    EXPECT_EQ(nullptr, PAMAudioController::LoadSoundPCM("sfx/anything.wav.pcm").GetPtr());
}

// The CRC of an Ogg page, with its own CRC field taken as zero.
uint32_t OggCrc(const unsigned char* page, size_t size)
{
    // The sum starts at zero, takes the high bit first and has no final inversion, which is what
    // Ogg uses. A usual CRC-32 routine with reflected bits would give another value.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Rewrites the granule position of the last page, as a damaged or hostile file would carry it.
std::vector<unsigned char> ForgeLastGranule(std::vector<unsigned char> bytes, uint64_t granule)
{
    // Keeps the start of the last match. The last page is taken to run to the end of the buffer,
    // so the checksum below covers everything from here on.
    size_t last = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "OggS", 4) == 0)
            last = i;
    // The granule position is 8 bytes at offset 6 of the page, lowest byte first.
    for (int b = 0; b < 8; ++b)
        bytes[last + 6 + b] = static_cast<unsigned char>(granule >> (8 * b));
    // Must follow the granule write, because the checksum covers those bytes. With the old value
    // the decoder would reject the page and the forged length would go unseen.
    const uint32_t crc = OggCrc(&bytes[last], bytes.size() - last);
    for (int b = 0; b < 4; ++b)
        bytes[last + 22 + b] = static_cast<unsigned char>(crc >> (8 * b));
    return bytes;
}

// The length comes from the file's last granule position, so a few changed bytes can claim far
// more audio than exists. The source may report the large length, but the cache must limit itself
// to c_maxFrames before it allocates.
TEST(OggDecoder, AForgedLengthNeverSizesTheCacheAndMissingFramesAreSilent)
{
    const std::string path =
        MakeFixture("forged", "rate 44100\nframes 100000\nlayer\nwave square\nfreq 441\nlayer\nwave noise\ngain 0.3\n");
    const std::vector<unsigned char> forged = ForgeLastGranule(ReadBytes(path), 0x00000FFFFFFFFFFFull);
    AudioDecoderDataSource source;
    ASSERT_TRUE(source.InitFromMemory(forged.data(), static_cast<unsigned>(forged.size())));
    EXPECT_GT(source.LengthInFrames(), CachedSoundDataSource::c_maxFrames);

    CachedSoundDataSource cached(source);
    EXPECT_EQ(CachedSoundDataSource::c_maxFrames, cached.LengthInFrames());
    // The decoder stops after the real frames; what it could not deliver reads as silence.
    const short* data = cached.LockRange(0, cached.LengthInFrames());
    int loud = 0;
    // The sound is mono, so an index is a frame. More than 80000 loud frames of 100000 show that
    // the real audio survived the forged length.
    for (unsigned i = 0; i < 100000; ++i)
        loud += std::abs(data[i]) > 1000;
    EXPECT_GT(loud, 80000);
    // Probes the tail in steps of 4099 frames, beginning 10000 frames after the real end.
    for (unsigned i = 110000; i < cached.LengthInFrames(); i += 4099)
        ASSERT_EQ(0, data[i]) << i;

    // This range lies inside the claimed length but after the real audio, so it must be
    // overwritten with zeros. That differs from a range beyond the length, which writes nothing.
    std::vector<short> beyond(100, 0x1234);
    source.ReadRange(beyond.data(), 200000, 200100);
    for (short s : beyond)
        ASSERT_EQ(0, s);
}

// ------------------------------------------------------------------ cached source

TEST(CachedSoundDataSource, CopiesTheSourceAndLocksWithoutCopying)
{
    // 200 ramp samples in two channels make 100 frames, and each sample's value is its own index.
    MemorySound sound(AudioTest::Ramp(200), 22050, 2, 40);
    CachedSoundDataSource cached(sound);
    EXPECT_EQ(22050u, cached.SampleRate());
    EXPECT_EQ(2u, cached.ChannelCount());
    EXPECT_EQ(40u, cached.LoopToFrame());
    EXPECT_EQ(100u, cached.LengthInFrames());
    EXPECT_FALSE(cached.IsStreamed());
    // The constructor copies the whole source with a single read. The same count at the end shows
    // that locking and reading went back to the copy alone.
    ASSERT_EQ(1u, sound.reads.size());

    const short* start = cached.LockRange(0, 10);
    // Frame 10 begins at sample 20 in stereo. A start of 500 is cut to the length of 100, which
    // gives the address just past the last sample, not null.
    EXPECT_EQ(start + 20, cached.LockRange(10, 20));
    EXPECT_EQ(start + 200, cached.LockRange(500, 600));
    short out[6] = {9, 9, 9, 9, 9, 9};
    // Frames 98 to 120 are cut to 98 to 100, so four samples are written and out[4] keeps its 9.
    cached.ReadRange(out, 98, 120);
    EXPECT_EQ(196, out[0]);
    EXPECT_EQ(199, out[3]);
    EXPECT_EQ(9, out[4]);
    EXPECT_EQ(1u, sound.reads.size());
}

// ------------------------------------------------------------------ streamed window

TEST(StreamedSoundDataSourceCache, ReadsOnlyWhatTheWindowLacks)
{
    SmartPtr<MemorySound> sound(new MemorySound(AudioTest::Ramp(1000), 44100, 1));
    StreamedSoundDataSourceCache cache{SmartPtr<ISoundDataSource>(sound)};
    EXPECT_TRUE(cache.IsStreamed());
    EXPECT_EQ(1000u, cache.LengthInFrames());
    cache.SetCacheMinFrameCount(256);

    // The window carries over from step to step, so the order matters. Locking 150-260 reuses
    // 150-200 and lets go of the frames before 150, which is why 50-160 then has to read 50-150
    // again. A range that touches nothing held, such as 900-1200, is read whole, up to the length.
    struct Step
    {
        unsigned start, end;
        std::vector<std::pair<unsigned, unsigned>> reads;
    } steps[] = {
        {100, 200, {{100, 200}}},
        {100, 200, {}},
        {150, 260, {{200, 260}}},
        {50, 160, {{50, 150}}},
        {60, 70, {}},
        {900, 1200, {{900, 1000}}},
        {0, 50, {{0, 50}}},
    };
    for (const Step& step : steps)
    {
        // Clears the log so that each step is judged by its own reads.
        sound->reads.clear();
        const short* p = cache.LockRange(step.start, step.end);
        EXPECT_EQ(step.reads, sound->reads) << step.start << "-" << step.end;
        ASSERT_NE(nullptr, p);
        // Only frames that exist are compared: for 900-1200 that is the first 100 behind the
        // pointer.
        const unsigned end = std::min(step.end, 1000u);
        for (unsigned f = step.start; f < end; ++f)
            ASSERT_EQ(static_cast<short>(f), p[f - step.start]) << f;
        cache.UnlockRange(p);
    }

    // A range longer than any before reallocates the window and reads all of it.
    sound->reads.clear();
    // 400 frames exceed the 256 set above, so the window grows to exactly 400. Nothing is carried
    // over from the old window.
    const short* p = cache.LockRange(100, 500);
    EXPECT_EQ(400u, cache.Capacity());
    EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{100, 500}}), sound->reads);
    EXPECT_EQ(100, p[0]);
}
} // namespace
