#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/vector.h"

#include <cstdint>

namespace Plinth
{
// The cursor over one file of the model chunk stream family (static and skinned models, animation
// data). Chunks carry no length, so a reader must know every payload; that makes every element a
// place where a damaged file could run the cursor past the end. Each read here checks the bytes
// left first and, when they do not suffice, marks the stream failed and reads nothing; a failed
// stream answers zero values from then on, so a loader checks Failed() once per chunk.
class ChunkStream
{
public:
    ChunkStream(const unsigned char* data, const unsigned char* end) : m_cursor(data), m_end(end) {}

    // Tag names longer than this are not tags: the read answers 0 and leaves the cursor.
    static constexpr uint32_t c_maxTagLength = 100;
    // Strings keep at most this many characters; the cursor still passes the whole stored text.
    static constexpr uint32_t c_maxStringLength = 511;

    // The tag's value, StringHash of its name (so tags compare without regard to case).
    uint32_t ReadChunkHash();
    AsciiString ReadString();
    float ReadFloat();
    uint32_t ReadUnsigned();
    // Three floats on a 0 to 255 scale, brought to 0 to 1.
    _Vector3<float> ReadColour3();
    // A 4x3 matrix of 12 floats completed with the column (0, 0, 0, 1).
    _Matrix44<float> ReadMatrix43();
    // A float count truncated toward zero. Fails the stream unless it is finite, not negative and
    // at most `maxCount`, and unless count x recordBytes bytes remain, so callers may size lists
    // from it before reading the records.
    uint32_t ReadCount(uint32_t recordBytes, uint32_t maxCount = 0xFFFFFFFFu);
    // An unsigned 32-bit count under the same checks.
    uint32_t ReadUnsignedCount(uint32_t recordBytes, uint32_t maxCount = 0xFFFFFFFFu);
    void Skip(uint64_t bytes);

    bool Has(uint64_t bytes) const { return !m_failed && bytes <= Remaining(); }
    uint64_t Remaining() const { return static_cast<uint64_t>(m_end - m_cursor); }
    // Every file of the family ends in a four-byte trailer that no reader interprets. Loaders end
    // their stream before it, so chunks stop there and no payload may reach into it: a file cut
    // inside its last chunk then fails instead of reading the trailer as data.
    static ChunkStream ForFile(const unsigned char* data, uint32_t size)
    {
        return ChunkStream(data, data + (size > 4 ? size - 4 : 0));
    }
    bool HasMoreChunks() const { return !m_failed && Remaining() > 0; }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    const unsigned char* Cursor() const { return m_cursor; }

private:
    const unsigned char* m_cursor;
    const unsigned char* m_end;
    bool m_failed = false;
};

// A whole file of the family in memory, loaded through the file layer; empty when the file is
// missing, empty or unreadable.
class ChunkFileData
{
public:
    explicit ChunkFileData(const char* path);
    ~ChunkFileData();
    ChunkFileData(const ChunkFileData&) = delete;
    ChunkFileData& operator=(const ChunkFileData&) = delete;

    bool IsLoaded() const { return m_data != nullptr; }
    const unsigned char* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    uint32_t m_size = 0;
    bool m_owned = false;
};

// The tag values every reader of the family compares against, computed once.
namespace ChunkTags
{
struct Values
{
    uint32_t corvaneMesh, version, meshCount, name, parent, matcount, matname, diffusetex, reflectlevel,
        ambientlevel, speclevel, glosslevel, opacitylevel, selfilluminationlevel, alpha, twosided, specular,
        diffuse, ambient, faces, verts, matrix0, plinthMat, skinModifier, bones, corvaneAnimData, compressed,
        animBones, frameCount, materialAnim;
};
const Values& Get();
} // namespace ChunkTags
} // namespace Plinth
