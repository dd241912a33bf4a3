#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The particle kit's file, ".ptc": named emitters in a tree of folders, each emitter with one or more
// particle types, and the table of procedural particle images the types draw with. The kit reads it
// from memory ("particles/particles.ptc" in the game); tools/particle_compiler writes it from text.
//
// Byte layout, version 1. Every value is little-endian; floats are IEEE 32-bit.
//
//   header, 32 bytes
//     0  4  magic "PTCF"
//     4  u16 version (1)
//     6  u16 header size (32)
//     8  u32 file size: the whole file, and exactly the bytes the sections below add up to
//    12  u16 image count      (at most MaxImages)
//    14  u16 folder count     (1 to MaxFolders; folder 0 is the root)
//    16  u16 emitter count    (at most MaxEmitters)
//    18  u16 type count       (at most MaxTypes; the sum of the emitters' type counts)
//    20  u32 string bytes     (at most MaxStringBytes)
//    24  u32 reserved, 0
//    28  u32 reserved, 0
//   images,   image count x 8 bytes:   u8 shape, u8 points, u16 size in pixels, f32 parameter;
//             a file image (shape 5) keeps its path's length in the points byte and the path's u32
//             offset into the strings in place of the parameter
//   folders,  folder count x 8 bytes:  u32 name offset, u16 name length, u16 parent folder
//   emitters, emitter count x 32 bytes:
//     u32 name offset, u16 name length, u16 folder, u8 loop mode, u8 flags (bit 0 interpolation),
//     u16 type count, f32 duration ms, f32 update time ms, f32 interval begin ms, f32 interval end ms,
//     u32 random seed
//   types, type count x 80 bytes, the emitters' types one emitter after another in emitter order:
//     u16 image, u8 flags (bit 0 intense), u8 reserved 0, u32 burst, f32 rate per second,
//     u32 max particles, f32 life min ms, f32 life max ms, f32 speed min, f32 speed max,
//     f32 angle degrees, f32 spread degrees, f32 gravity x, f32 gravity y, f32 size start,
//     f32 size end, u32 colour start, u32 colour end (both 0xAARRGGBB), f32 spin min, f32 spin max
//     (degrees per second), f32 emission radius, u32 reserved 0
//   strings, string bytes: the names, referred to by offset and length (no terminator needed)
//
// Names are 1 to MaxNameLength bytes of printable ASCII without space, '/' or '\', and neither "."
// nor ".."; the root folder alone has the empty name and parent 0xFFFF. Every other folder's parent
// comes before it, so the tree has no cycles. Names are unique within a folder (emitters and
// folders together). Every number is checked against its range (see Validate), so a file that
// reads is one the kit can simulate without further checks.
namespace Plinth::Ptc
{
constexpr uint16_t Version = 1;
constexpr size_t HeaderSize = 32;
constexpr size_t ImageRecordSize = 8;
constexpr size_t FolderRecordSize = 8;
constexpr size_t EmitterRecordSize = 32;
constexpr size_t TypeRecordSize = 80;

constexpr size_t MaxImages = 256;
constexpr size_t MaxFolders = 256;
constexpr size_t MaxEmitters = 1024;
constexpr size_t MaxTypes = 4096;
constexpr size_t MaxTypesPerEmitter = 16;
constexpr size_t MaxNameLength = 63;
constexpr size_t MaxStringBytes = 262144;
constexpr uint16_t NoParent = 0xFFFF;

constexpr uint32_t MaxParticlesPerType = 16384;
constexpr uint16_t MaxImageSize = 1024;

// The shapes the kit draws itself: white, with the shape in the alpha channel.
enum class ImageShape : uint8_t
{
    SoftDisc = 0, // parameter: width of the soft edge as a fraction of the radius
    Ring = 1,     // parameter: thickness as a fraction of the radius
    Star = 2,     // points 3 to 16; parameter: inner radius as a fraction of the outer
    Spark = 3,    // a four-pointed flare; parameter: thickness of the rays
    Square = 4,   // parameter: width of the soft edge as a fraction of the half side
    // A picture file the client decodes, named by a path inside the content's mounts (1 to
    // MaxPathLength bytes of printable ASCII without space or '\'; segments separated by '/' that
    // are neither empty, "." nor ".."; no ':'), drawn into a cell of `size` pixels.
    File = 5,
};
constexpr uint8_t ShapeCount = 6;
constexpr size_t MaxPathLength = 255;

// 0 plays the emission once, 1 starts it again from the beginning each time it ends, 2 keeps emitting
// at the rate it ended with, without restarting.
enum class LoopMode : uint8_t
{
    Once = 0,
    Loop = 1,
    Forever = 2,
};

struct Image
{
    ImageShape shape = ImageShape::SoftDisc;
    uint8_t points = 0; // stars only; 0 for every other shape
    uint16_t size = 32;
    float parameter = 0.5f; // 0 to 1; 0 for a file image
    std::string file;       // file images only
};

struct Folder
{
    std::string name;
    uint16_t parent = NoParent;
};

struct ParticleType
{
    uint16_t image = 0;
    bool intense = false; // drawn additively
    uint32_t burst = 0;   // particles at the start of each pass of the emission
    float rate = 0.0f;    // particles per second while emitting
    uint32_t maxParticles = 64;
    float lifeMin = 500.0f;
    float lifeMax = 500.0f;
    float speedMin = 0.0f;
    float speedMax = 0.0f;
    float angle = 90.0f; // in the emitter's X-Y plane, counter-clockwise from +X
    float spread = 0.0f; // full width of the cone of directions
    float gravityX = 0.0f;
    float gravityY = 0.0f;
    float sizeStart = 16.0f;
    float sizeEnd = 16.0f;
    uint32_t colourStart = 0xFFFFFFFF;
    uint32_t colourEnd = 0xFFFFFFFF;
    float spinMin = 0.0f;
    float spinMax = 0.0f;
    float radius = 0.0f; // particles start anywhere inside this disc around the emitter
};

struct Emitter
{
    std::string name;
    uint16_t folder = 0;
    LoopMode loopMode = LoopMode::Once;
    bool interpolation = true;  // false: the kit wants its own update time per step
    float duration = 1000.0f;   // ms of one pass of the emission
    float updateTime = 16.0f;   // ms
    float intervalBegin = 0.0f; // the emitter is visible from this time of its pass...
    float intervalEnd = 0.0f;   // ...until this one (0: to the end)
    uint32_t seed = 1;
    std::vector<ParticleType> types;
};

struct File
{
    std::vector<Image> images;
    std::vector<Folder> folders; // folders[0] is the root
    std::vector<Emitter> emitters;
};

// False with a short reason when the file breaks any rule above.
bool Validate(const File& file, std::string* error = nullptr);

// False (out untouched) for anything that is not a valid version-1 file of exactly `size` bytes.
bool Read(const void* data, size_t size, File& out, std::string* error = nullptr);

// False (out untouched) when the file does not validate.
bool Write(const File& file, std::vector<uint8_t>& out, std::string* error = nullptr);
} // namespace Plinth::Ptc
