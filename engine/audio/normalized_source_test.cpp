// The normalised source: frame conversion, chunked reads, same-rate mono mixdown, linear
// upsampling, area-averaging downsampling, refusals, and the loader chain over synthesised files.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/pam_audio_controller.h"
#include "engine/audio/streamed_sound_data_source_cache.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Plinth;
using AudioTest::MemorySound;

namespace
{
// Checks the rate-converting source against small hand-worked sample lists, constant levels and a
// long sine, then runs the whole loading path on a synthesised sound file. The tests of the
// converter build it through Normalise over samples held in memory; those that compare samples
// pull the full output through ReadAll, which sizes its buffer from the length and channel count
// the converter reports. Expected values are exact where the arithmetic is fixed, and within a
// tolerance where downsampling truncates its weights. The last test goes through the loader
// instead and compares a streamed sound with a cached one.
SmartPtr<PAMNormalizedSoundDataSource> Normalise(std::vector<short> samples, unsigned rate, unsigned channels,
                                                 unsigned outputRate, bool mono = false,
                                                 unsigned loop = ISoundDataSource::c_noLoop)
{
    // Samples are interleaved, so 10 of them with 2 channels make 5 frames. Usability is not
    // checked here, because the refusal test needs the unusable object back.
    SmartPtr<ISoundDataSource> source(new MemorySound(std::move(samples), rate, channels, loop));
    return SmartPtr<PAMNormalizedSoundDataSource>(new PAMNormalizedSoundDataSource(source, mono, outputRate));
}

std::vector<short> ReadAll(ISoundDataSource& source)
{
    // The filler is 30583 rather than 0, so a sample that ReadRange leaves unwritten cannot pass
    // for silence.
    std::vector<short> out(static_cast<size_t>(source.LengthInFrames()) * source.ChannelCount(), 0x7777);
    source.ReadRange(out.data(), 0, source.LengthInFrames());
    return out;
}

// Both conversions compute (frames × output rate + source rate / 4) / source rate in whole
// numbers. For 101 frames from 44100 to 22050 that is (2227050 + 11025) / 44100 = 50, where
// rounding by half would give 51. Loop frame 100 also becomes 50, which equals the length and so
// lies past the last valid frame, 49.
TEST(NormalizedSource, LengthsAndLoopFramesConvertWithQuarterRounding)
{
    struct Case
    {
        unsigned rate, frames, loop, outputRate, length, outLoop;
    } cases[] = {
        {22050, 1000, 500, 44100, 2000, 1000},
        {22050, 1000, ISoundDataSource::c_noLoop, 44100, 2000, ISoundDataSource::c_noLoop},
        {48000, 4800, 0, 44100, 4410, 0},
        // (3 × 44100 + 12000) / 48000 = 3: a quarter of the divisor, not half, rounds.
        {48000, 3, ISoundDataSource::c_noLoop, 44100, 3, ISoundDataSource::c_noLoop},
        {44100, 777, 776, 44100, 777, 776},
        // A loop frame that rounds onto the end is no loop.
        {44100, 101, 100, 22050, 50, ISoundDataSource::c_noLoop},
    };
    for (const Case& c : cases)
    {
        // The sample values play no part here; only the number of frames matters.
        auto n = Normalise(std::vector<short>(c.frames, 1), c.rate, 1, c.outputRate, false, c.loop);
        ASSERT_TRUE(n->IsUsable());
        EXPECT_EQ(c.outputRate, n->SampleRate());
        EXPECT_EQ(c.length, n->LengthInFrames()) << c.rate << "->" << c.outputRate;
        EXPECT_EQ(c.outLoop, n->LoopToFrame()) << c.rate << "->" << c.outputRate;
    }
}

// At twice the rate, even output frames are source frames and odd ones are the midpoints between
// neighbours. Midpoints round down: (50 - 51) / 2 gives -1, not 0. The last source frame has no
// successor and is held, so the output ends with -32768 twice rather than sliding towards silence.
TEST(NormalizedSource, UpsamplingWritesSourceFramesAndFlooredMidpoints)
{
    auto n = Normalise({0, 100, 50, -51, 32767, -32768}, 22050, 1, 44100);
    ASSERT_EQ(12u, n->LengthInFrames());
    const std::vector<short> out = ReadAll(*n);
    const std::vector<short> expected = {0, 50, 100, 75, 50, -1, -51, 16358, 32767, -1, -32768, -32768};
    EXPECT_EQ(expected, out);
}

// The halves round differently from the upsampler's midpoints: (-3 - 4) / 2 gives -3 and (1 - 2) /
// 2 gives 0. The pairs at 32767 and -32768 need a sum wider than 16 bits, or they would wrap.
TEST(NormalizedSource, SameRateMonoAveragesTheChannelsTowardZero)
{
    auto n = Normalise({100, 201, -3, -4, 32767, 32767, -32768, -32768, 1, -2}, 44100, 2, 44100, true);
    EXPECT_EQ(1u, n->ChannelCount());
    EXPECT_EQ((std::vector<short>{150, -3, 32767, -32768, 0}), ReadAll(*n));
    // Without the flag the frames pass untouched.
    auto plain = Normalise({100, 201, -3, -4}, 44100, 2, 44100);
    EXPECT_EQ((std::vector<short>{100, 201, -3, -4}), ReadAll(*plain));
}

TEST(NormalizedSource, DownsamplingAveragesAndTheMonoSumSaturates)
{
    // A constant stays that constant (to within the 16-bit weights' truncation).
    struct Case
    {
        unsigned rate, outputRate, channels;
        bool mono;
        short value;
    } cases[] = {
        {48000, 44100, 1, false, 10000}, {48000, 44100, 2, false, -20000}, {48000, 22050, 2, true, 32767},
        {48000, 44100, 2, true, -32768}, {44100, 22050, 1, false, 32767},  {32000, 22050, 2, true, 32767},
    };
    for (const Case& c : cases)
    {
        // 9000 frames exceed c_chunkFrames, so the constant must also hold across the joins
        // between chunks.
        auto n = Normalise(std::vector<short>(static_cast<size_t>(9000) * c.channels, c.value), c.rate, c.channels,
                           c.outputRate, c.mono);
        const std::vector<short> out = ReadAll(*n);
        ASSERT_FALSE(out.empty());
        // The last frame may reach past the source's end, which reads as silence.
        for (size_t i = 0; i + n->ChannelCount() < out.size(); ++i)
        {
            // A mono sum that wrapped instead of saturating would change sign, which this catches
            // before the level is compared.
            ASSERT_EQ(c.value > 0, out[i] > 0) << c.rate << "->" << c.outputRate << " at " << i;
            // Shares below 328/65536 of a frame are dropped, so up to 0.5% of the level may go.
            ASSERT_LE(std::abs(out[i] - c.value), std::abs(c.value) / 200 + 4) << c.rate << " at " << i;
        }
    }
    // Halving the rate averages each pair of frames.
    auto half = Normalise({0, 1000, 2000, 4000, -100, -300}, 44100, 1, 22050);
    // Six frames at half the rate give three, each the mean of one pair: (2000 + 4000) / 2 = 3000.
    // The tolerance of 1 covers the truncated weights.
    const std::vector<short> out = ReadAll(*half);
    ASSERT_EQ(3u, out.size());
    EXPECT_NEAR(500, out[0], 1);
    EXPECT_NEAR(3000, out[1], 1);
    EXPECT_NEAR(-200, out[2], 1);
}

TEST(NormalizedSource, ReadsInPiecesEqualOneLargeRead)
{
    struct Case
    {
        unsigned rate, outputRate, channels;
        bool mono;
    } cases[] = {
        {22050, 44100, 1, false}, {22050, 44100, 2, true}, {48000, 44100, 2, false},
        {32000, 44100, 2, false}, {44100, 44100, 2, true}, {48000, 22050, 1, false},
    };
    for (const Case& c : cases)
    {
        const size_t frames = 20000;
        std::vector<short> samples(frames * c.channels);
        // The index counts samples, not frames, so the two channels of a stereo frame differ and a
        // swapped or shifted channel shows up. The peak of 20000 stays within a short.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(std::lround(20000.0 * std::sin(static_cast<double>(i) * 0.013)));
        auto n = Normalise(samples, c.rate, c.channels, c.outputRate, c.mono);
        // The whole read spans far more than 4096 source frames, so it is itself served in pieces.
        const std::vector<short> whole = ReadAll(*n);
        const unsigned ch = n->ChannelCount();
        // Short pieces make reads begin at many different fractional source positions; 4095 and
        // 4097 sit on either side of the chunk size, and 9000 goes well beyond it.
        const unsigned pieces[] = {1, 7, 441, 1000, 4095, 4097, 9000};
        for (unsigned piece : pieces)
        {
            std::vector<short> joined;
            for (unsigned start = 0; start < n->LengthInFrames(); start += piece)
            {
                // The last piece is cut to the length: 40000 frames in pieces of 9000 end with one
                // of 4000.
                const unsigned end = std::min(start + piece, n->LengthInFrames());
                std::vector<short> part(static_cast<size_t>(end - start) * ch);
                n->ReadRange(part.data(), start, end);
                joined.insert(joined.end(), part.begin(), part.end());
            }
            // Equality is exact, so a frame's value may depend only on its own number, not on
            // where the read that delivers it began.
            ASSERT_EQ(whole, joined) << c.rate << "->" << c.outputRate << " in pieces of " << piece;
        }
    }
}

TEST(NormalizedSource, SourcesItCannotServeAreRefusedWithALogLine)
{
    struct Case
    {
        unsigned rate, channels, outputRate;
    } cases[] = {{0, 1, 44100}, {44100, 1, 0}, {44100, 3, 44100}, {44100, 0, 44100}, {48000, 1, 10}, {4096u * 44100u, 1, 44100}};
    for (const Case& c : cases)
    {
        // Capture has to begin before construction, since the refusal is logged there.
        testing::internal::CaptureStderr();
        auto n = Normalise(std::vector<short>(300, 5), c.rate, c.channels, c.outputRate);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(n->IsUsable()) << c.rate << "/" << c.channels << "->" << c.outputRate;
        EXPECT_NE(std::string::npos, log.find("refused")) << log;
        EXPECT_EQ(0u, n->LengthInFrames());
        short untouched = 3;
        // Asks for a frame although the length is 0: a refused source must leave the caller's
        // buffer alone.
        n->ReadRange(&untouched, 0, 1);
        EXPECT_EQ(3, untouched);
    }
}

TEST(SoundLoading, ChainsDecoderNormaliserAndCacheOrWindow)
{
    // The fixture is stereo at half the output rate, so conversion and mixdown both take part:
    // 11025 frames become 22050, and loop frame 2205 becomes 4410.
    const std::string path = AudioTest::MakeFixture(
        "loader_22050", "rate 22050\nchannels 2\nframes 11025\nloop 2205\nlayer\nwave sine\nfreq 441\ngain 0.8\n");
    const std::vector<unsigned char> bytes = AudioTest::ReadBytes(path);
    const unsigned size = static_cast<unsigned>(bytes.size());

    SmartPtr<ISoundDataSourceCache> cached = PAMAudioController::LoadSoundFromMemory(bytes.data(), size, false, true, 44100);
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->IsStreamed());
    EXPECT_EQ(44100u, cached->SampleRate());
    EXPECT_EQ(1u, cached->ChannelCount());
    EXPECT_EQ(22050u, cached->LengthInFrames());
    EXPECT_EQ(4410u, cached->LoopToFrame());

    SmartPtr<ISoundDataSourceCache> streamed = PAMAudioController::LoadSoundFromMemory(bytes.data(), size, true, true, 44100);
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(streamed->IsStreamed());
    EXPECT_EQ(22050u, streamed->LengthInFrames());
    // The window over the decoder gives the same frames as the whole decoded copy.
    for (unsigned start = 0; start < 22050; start += 1764)
    {
        // 22050 is not a multiple of 1764, so the twelve full ranges are followed by one of 882
        // frames.
        const unsigned end = std::min(start + 1764, 22050u);
        const short* a = streamed->LockRange(start, end);
        const short* b = cached->LockRange(start, end);
        // The frame count serves as the sample count only because both sounds are mono.
        ASSERT_TRUE(std::equal(a, a + (end - start), b)) << start;
    }
    // A centred 441 Hz sine at 0.8 (equal-power panned) reaches close to its peak.
    const short* all = cached->LockRange(0, 22050);
    // Equal-power panning puts 0.7071 of the level in each channel and averaging two equal
    // channels keeps it, so the peak is about 18536.
    EXPECT_NEAR(0.8 * 0.7071 * 32767, *std::max_element(all, all + 22050), 1000);
}
} // namespace
