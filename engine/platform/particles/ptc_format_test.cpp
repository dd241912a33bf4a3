/*
 * Tests the particle file writer and reader against each other and against damaged input. Sample
 * builds one valid file, Bytes encodes it, and the tests read those bytes back or damage them with
 * Poke32 and PokeF32 at hand-computed offsets, expecting a refusal. Many damage cases depend on
 * the exact values in Sample, so the two have to change together.
 */
#include "engine/platform/particles/ptc_format.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Plinth;

namespace
{
Ptc::File Sample()
{
    Ptc::File file;
    file.images = {{Ptc::ImageShape::SoftDisc, 0, 32, 0.5f, {}}, {Ptc::ImageShape::Star, 6, 48, 0.4f, {}}};
    // Parents are indices into this same list: 0 is the unnamed root, "hits" sits under it and
    // "deep" under "hits".
    file.folders = {Ptc::Folder{}, Ptc::Folder{"hits", 0}, Ptc::Folder{"deep", 1}};
    Ptc::Emitter a;
    a.name = "hit";
    a.folder = 1;
    a.loopMode = Ptc::LoopMode::Forever;
    a.interpolation = false;
    a.duration = 250.0f;
    a.updateTime = 30.0f;
    // The damage cases lean on these bounds: interval 10 to 200, burst 5 under a maximum of 20,
    // life 100 to 300. An interval end of 5, for one, is only wrong while the beginning is above
    // it.
    a.intervalBegin = 10.0f;
    a.intervalEnd = 200.0f;
    a.seed = 0xDEADBEEF;
    Ptc::ParticleType t;
    t.image = 1;
    t.intense = true;
    t.burst = 5;
    t.rate = 12.5f;
    t.maxParticles = 20;
    t.lifeMin = 100.0f;
    t.lifeMax = 300.0f;
    t.speedMin = -5.0f;
    t.speedMax = 50.0f;
    t.angle = -45.0f;
    t.spread = 90.0f;
    t.gravityX = 1.0f;
    t.gravityY = -9.5f;
    t.sizeStart = 3.0f;
    t.sizeEnd = 9.0f;
    t.colourStart = 0x80FF0010;
    t.colourEnd = 0x0000FF00;
    t.spinMin = -10.0f;
    t.spinMax = 10.0f;
    t.radius = 4.0f;
    // Two types here and one in the second emitter make three in all, the total that the type
    // count cases upset.
    a.types = {t, Ptc::ParticleType{}};
    Ptc::Emitter b;
    b.name = "hit"; // the same name in another folder is fine
    b.folder = 2;
    b.types = {Ptc::ParticleType{}};
    file.emitters = {a, b};
    return file;
}

std::vector<uint8_t> Bytes(const Ptc::File& file)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Ptc::Write(file, bytes));
    return bytes;
}

// Stores the value low byte first whatever the host's byte order, so 0x7FC00000 becomes 00 00 C0
// 7F. Needs four bytes from the position on, since the vector is not grown.
void Poke32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PokeF32(std::vector<uint8_t>& bytes, size_t at, float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number, so 5.0f is stored as 0x40A00000.
    std::memcpy(&bits, &value, 4);
    Poke32(bytes, at, bits);
}

// Spot-checks fields from each list, then leans on the byte comparison for the rest: a spinMin of
// -10 that the reader changed, for example, would show as a difference in the second write.
TEST(PtcFormat, RoundTripKeepsEveryField)
{
    const Ptc::File original = Sample();
    const std::vector<uint8_t> bytes = Bytes(original);
    Ptc::File read;
    std::string error;
    ASSERT_TRUE(Ptc::Read(bytes.data(), bytes.size(), read, &error)) << error;
    ASSERT_EQ(read.images.size(), 2u);
    EXPECT_EQ(read.images[1].shape, Ptc::ImageShape::Star);
    EXPECT_EQ(read.images[1].points, 6);
    EXPECT_EQ(read.images[1].size, 48);
    ASSERT_EQ(read.folders.size(), 3u);
    EXPECT_EQ(read.folders[2].name, "deep");
    EXPECT_EQ(read.folders[2].parent, 1);
    ASSERT_EQ(read.emitters.size(), 2u);
    const Ptc::Emitter& a = read.emitters[0];
    EXPECT_EQ(a.name, "hit");
    EXPECT_EQ(a.loopMode, Ptc::LoopMode::Forever);
    EXPECT_FALSE(a.interpolation);
    EXPECT_EQ(a.intervalEnd, 200.0f);
    EXPECT_EQ(a.seed, 0xDEADBEEFu);
    ASSERT_EQ(a.types.size(), 2u);
    const Ptc::ParticleType& t = a.types[0];
    EXPECT_TRUE(t.intense);
    EXPECT_EQ(t.burst, 5u);
    EXPECT_EQ(t.gravityY, -9.5f);
    EXPECT_EQ(t.colourStart, 0x80FF0010u);
    EXPECT_EQ(t.radius, 4.0f);
    EXPECT_EQ(read.emitters[1].folder, 2);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Bytes(read), bytes);
}

TEST(PtcFormat, EveryTruncationAndExtensionIsRefused)
{
    const std::vector<uint8_t> bytes = Bytes(Sample());
    Ptc::File out = Sample();
    // A name the encoded bytes do not contain, so a refused read that had already filled the
    // output would be noticed at the end.
    out.emitters[0].name = "untouched";
    // Stops one byte short of the full size, so each proper prefix is tried, starting with empty
    // input.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        ASSERT_FALSE(Ptc::Read(bytes.data(), size, out)) << size;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(Ptc::Read(longer.data(), longer.size(), out));
    EXPECT_EQ(out.emitters[0].name, "untouched"); // a refused file leaves the output as it was
    EXPECT_FALSE(Ptc::Read(nullptr, 100, out));
}

TEST(PtcFormat, CorruptHeaderAndRecordsAreRefused)
{
    const std::vector<uint8_t> good = Bytes(Sample());
    // The tables follow the header back to back as images, folders, emitters and types, with the
    // strings last. The counts 2, 3 and 2 are those of Sample, so another image there would shift
    // each later offset.
    const size_t images = Ptc::HeaderSize;
    const size_t folders = images + 2 * Ptc::ImageRecordSize;
    const size_t emitters = folders + 3 * Ptc::FolderRecordSize;
    const size_t types = emitters + 2 * Ptc::EmitterRecordSize;
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing and get the table offsets
        // as arguments.
        void (*damage)(std::vector<uint8_t>&, size_t images, size_t folders, size_t emitters, size_t types);
    };
    // Each lambda damages one thing, so an accepted file points to one rule. A bare 8 steps to the
    // second image or folder record: f + 8 + 6 is the parent of folder 1, where 1 makes it its own
    // parent and 2 closes a loop, as folder 2 already has 1 as parent. An emitter type count of 3
    // is too many because the second emitter still claims one of the three types. The last case
    // hits a name because the strings end the file.
    const Case cases[] = {
        {"magic", [](auto& b, size_t, size_t, size_t, size_t) { b[0] = 'X'; }},
        {"version", [](auto& b, size_t, size_t, size_t, size_t) { b[4] = 2; }},
        {"file size", [](auto& b, size_t, size_t, size_t, size_t) { Poke32(b, 8, 0xFFFFFFFF); }},
        {"image count up", [](auto& b, size_t, size_t, size_t, size_t) { b[12] = 3; }},
        {"image count huge",
         [](auto& b, size_t, size_t, size_t, size_t)
         {
             // Both bytes of the little-endian count are set, making 65535 images, far more than
             // the file has bytes for.
             b[12] = 0xFF;
             b[13] = 0xFF;
         }},
        {"folder count 0", [](auto& b, size_t, size_t, size_t, size_t) { b[14] = 0; }},
        {"emitter count up", [](auto& b, size_t, size_t, size_t, size_t) { b[16] = 3; }},
        {"type count down", [](auto& b, size_t, size_t, size_t, size_t) { b[18] = 2; }},
        {"string bytes huge", [](auto& b, size_t, size_t, size_t, size_t) { Poke32(b, 20, 0x7FFFFFFF); }},
        {"reserved", [](auto& b, size_t, size_t, size_t, size_t) { b[24] = 1; }},
        {"shape", [](auto& b, size_t i, size_t, size_t, size_t) { b[i] = 9; }},
        {"star points", [](auto& b, size_t i, size_t, size_t, size_t) { b[i + 8 + 1] = 2; }},
        {"image size 0",
         [](auto& b, size_t i, size_t, size_t, size_t)
         {
             // The size takes two bytes; clearing both turns 32 into 0.
             b[i + 2] = 0;
             b[i + 3] = 0;
         }},
        {"image parameter NaN",
         [](auto& b, size_t i, size_t, size_t, size_t) { Poke32(b, i + 4, 0x7FC00000); }},
        {"root has a name", [](auto& b, size_t, size_t f, size_t, size_t) { b[f + 4] = 1; }},
        {"folder is its own parent", [](auto& b, size_t, size_t f, size_t, size_t) { b[f + 8 + 6] = 1; }},
        {"folder cycle", [](auto& b, size_t, size_t f, size_t, size_t) { b[f + 8 + 6] = 2; }},
        {"name past the strings",
         [](auto& b, size_t, size_t f, size_t, size_t) { Poke32(b, f + 8, 0xFFFFFFF0); }},
        {"name too long", [](auto& b, size_t, size_t f, size_t, size_t) { b[f + 8 + 4] = 200; }},
        {"emitter folder", [](auto& b, size_t, size_t, size_t e, size_t) { b[e + 6] = 3; }},
        {"loop mode", [](auto& b, size_t, size_t, size_t e, size_t) { b[e + 8] = 3; }},
        {"emitter flags", [](auto& b, size_t, size_t, size_t e, size_t) { b[e + 9] = 2; }},
        {"emitter type count 0", [](auto& b, size_t, size_t, size_t e, size_t) { b[e + 10] = 0; }},
        {"emitter type count past the types",
         [](auto& b, size_t, size_t, size_t e, size_t) { b[e + 10] = 3; }},
        {"duration infinite",
         [](auto& b, size_t, size_t, size_t e, size_t) { Poke32(b, e + 12, 0x7F800000); }},
        {"update time 0", [](auto& b, size_t, size_t, size_t e, size_t) { PokeF32(b, e + 16, 0.0f); }},
        {"interval end before begin",
         [](auto& b, size_t, size_t, size_t e, size_t) { PokeF32(b, e + 24, 5.0f); }},
        {"type image", [](auto& b, size_t, size_t, size_t, size_t t) { b[t] = 2; }},
        {"type flags", [](auto& b, size_t, size_t, size_t, size_t t) { b[t + 2] = 4; }},
        {"burst above max", [](auto& b, size_t, size_t, size_t, size_t t) { Poke32(b, t + 4, 21); }},
        {"max particles huge",
         [](auto& b, size_t, size_t, size_t, size_t t) { Poke32(b, t + 12, 1u << 30); }},
        {"life max below min", [](auto& b, size_t, size_t, size_t, size_t t) { PokeF32(b, t + 20, 50.0f); }},
        {"negative size", [](auto& b, size_t, size_t, size_t, size_t t) { PokeF32(b, t + 48, -1.0f); }},
        {"type reserved", [](auto& b, size_t, size_t, size_t, size_t t) { b[t + 76] = 1; }},
        {"name with a slash", [](auto& b, size_t, size_t, size_t, size_t) { b[b.size() - 1] = '/'; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, images, folders, emitters, types);
        Ptc::File out;
        std::string error;
        EXPECT_FALSE(Ptc::Read(bytes.data(), bytes.size(), out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PtcFormat, WriterRefusesWhatTheReaderWould)
{
    // The output starts with three marker bytes, so a writer that cleared it or appended to it
    // before refusing would change the size and fail the check.
    auto refused = [](void (*change)(Ptc::File&))
    {
        Ptc::File file = Sample();
        change(file);
        std::vector<uint8_t> out = {1, 2, 3};
        const bool written = Ptc::Write(file, out);
        return !written && out.size() == 3;
    };
    EXPECT_TRUE(refused([](Ptc::File& f) { f.folders.clear(); }));
    EXPECT_TRUE(refused([](Ptc::File& f) { f.emitters[1].folder = 1; })); // two "hit" in one folder
    // Folder 1 already holds the emitter "hit", so a folder of that name there clashes: emitters
    // and folders share one set of names per parent.
    EXPECT_TRUE(refused([](Ptc::File& f) { f.folders.push_back(Ptc::Folder{"hit", 1}); }));
    EXPECT_TRUE(refused([](Ptc::File& f) { f.emitters[0].name = ".."; }));
    EXPECT_TRUE(refused([](Ptc::File& f) { f.emitters[0].name = std::string(64, 'a'); }));
    EXPECT_TRUE(refused([](Ptc::File& f) { f.emitters[0].types.resize(17); }));
    EXPECT_TRUE(refused([](Ptc::File& f) { f.images[0].points = 5; }));
}
} // namespace

// A file image keeps a path the client will open: it round-trips through the strings, and only
// paths that stay inside the content's mounts are written or read.
TEST(PtcFormat, FileImagesKeepTheirPathAndOnlyPathsInsideTheContent)
{
    Ptc::File file = Sample();
    Ptc::Image image;
    image.shape = Ptc::ImageShape::File;
    image.size = 24;
    image.parameter = 0.0f;
    image.file = "particles/ember.png";
    file.images.push_back(image);
    file.emitters[1].types[0].image = 2;
    const std::vector<uint8_t> bytes = Bytes(file);
    Ptc::File read;
    std::string error;
    ASSERT_TRUE(Ptc::Read(bytes.data(), bytes.size(), read, &error)) << error;
    ASSERT_EQ(read.images.size(), 3u);
    EXPECT_EQ(read.images[2].shape, Ptc::ImageShape::File);
    EXPECT_EQ(read.images[2].file, "particles/ember.png");
    EXPECT_EQ(read.images[2].size, 24);
    EXPECT_EQ(Bytes(read), bytes);

    // Paths of 255 characters pass and 256 fail, which fits a length kept in one byte of the
    // record. The rest are refused for an empty, "." or ".." part, a leading or trailing slash, a
    // drive or scheme colon, a backslash or a space.
    const struct
    {
        std::string path;
        bool accepted;
    } paths[] = {
        {"ember.png", true},         {"a/b/c.tex", true},       {std::string(255, 'p'), true},
        {std::string(256, 'p'), false}, {"", false},            {"../ember.png", false},
        {"a/../../b.png", false},    {"/etc/passwd", false},    {"a//b.png", false},
        {"./a.png", false},          {"a/", false},             {"c:/x.png", false},
        {"http://x/y.png", false},   {"a\\b.png", false},       {"a b.png", false},
    };
    for (const auto& c : paths)
    {
        Ptc::File candidate = file;
        candidate.images[2].file = c.path;
        std::vector<uint8_t> out;
        EXPECT_EQ(Ptc::Write(candidate, out), c.accepted) << "'" << c.path << "'";
    }

    // A file image takes no drawing settings, and a drawn shape no file.
    Ptc::File withParameter = file;
    withParameter.images[2].parameter = 0.5f;
    Ptc::File drawnWithFile = file;
    drawnWithFile.images[0].file = "x.png";
    std::vector<uint8_t> out;
    EXPECT_FALSE(Ptc::Write(withParameter, out));
    EXPECT_FALSE(Ptc::Write(drawnWithFile, out));

    // The path's offset and length are checked against the strings.
    const size_t record = Ptc::HeaderSize + 2 * Ptc::ImageRecordSize;
    // For a file image the record holds the path's length at byte 1 and its offset from byte 4,
    // the places where a drawn shape keeps its points and parameter.
    std::vector<uint8_t> outside = bytes;
    Poke32(outside, record + 4, 0xFFFFFF00u);
    EXPECT_FALSE(Ptc::Read(outside.data(), outside.size(), read));
    std::vector<uint8_t> tooLong = bytes;
    // 255 is a length the writer can produce, but here it runs past the short strings stored in
    // the file.
    tooLong[record + 1] = 0xFF;
    EXPECT_FALSE(Ptc::Read(tooLong.data(), tooLong.size(), read));
}
