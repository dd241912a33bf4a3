/*
 * Decodes the primitive values of a model chunk stream from memory, loads whole files of that
 * family and holds the hashed tag names to compare chunks with. The reads share one cursor and one
 * sticky failure flag: a read tests the remaining bytes before it moves the cursor, and once the
 * flag is set Has() refuses everything. Values have no type marks, so callers must read them in
 * exactly the stored order.
 */
#include "engine/render/model_chunk_stream.h"

#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"

#include <cmath>
#include <cstring>

namespace Plinth
{
namespace
{
// Builds the value low byte first, so 2C 01 00 00 gives 300 on any host and p needs no alignment.
// Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
uint32_t LoadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

uint32_t ChunkStream::ReadChunkHash()
{
    if (!Has(4))
    {
        m_failed = true;
        return 0;
    }
    const uint32_t length = LoadU32(m_cursor);
    // Tested before the size check, so an overlong length does not fail the stream. The cursor
    // stays put and a repeated call returns 0 again, so a loop over chunks must stop on 0 itself.
    if (length > c_maxTagLength)
        return 0;
    // A tag is stored as length, text and one closing byte: "Name" takes 4 + 4 + 1 = 9 bytes.
    if (!Has(4ull + length + 1))
    {
        m_failed = true;
        return 0;
    }
    const uint32_t hash = StringHash(reinterpret_cast<const char*>(m_cursor + 4), static_cast<int>(length));
    m_cursor += 4 + length + 1;
    return hash;
}

AsciiString ChunkStream::ReadString()
{
    if (!Has(4))
    {
        m_failed = true;
        return AsciiString();
    }
    const uint32_t length = LoadU32(m_cursor);
    // The sum is 64-bit because a length of 0xFFFFFFFF would wrap to 4 in 32 bits and pass the
    // check.
    if (!Has(4ull + length + 1))
    {
        m_failed = true;
        return AsciiString();
    }
    const uint32_t kept = length > c_maxStringLength ? c_maxStringLength : length;
    // The text may hold a zero byte of its own; the engine string ends there, as a C string would.
    const char* text = reinterpret_cast<const char*>(m_cursor + 4);
    const void* zero = std::memchr(text, 0, kept);
    // With a stored length of 600 and a zero at offset 20, kept is 511, visible is 20 and the
    // cursor still advances 605 bytes.
    const uint32_t visible = zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - text) : kept;
    AsciiString result(text, visible);
    m_cursor += 4ull + length + 1;
    return result;
}

float ChunkStream::ReadFloat()
{
    if (!Has(4))
    {
        m_failed = true;
        return 0.0f;
    }
    float value;
    std::memcpy(&value, m_cursor, 4);
    m_cursor += 4;
    return value;
}

uint32_t ChunkStream::ReadUnsigned()
{
    if (!Has(4))
    {
        m_failed = true;
        return 0;
    }
    const uint32_t value = LoadU32(m_cursor);
    m_cursor += 4;
    return value;
}

_Vector3<float> ChunkStream::ReadColour3()
{
    // Checking all 12 bytes first means a short stream yields the default vector, never a colour
    // with only some channels read.
    if (!Has(12))
    {
        m_failed = true;
        return _Vector3<float>();
    }
    const float r = ReadFloat();
    const float g = ReadFloat();
    const float b = ReadFloat();
    return _Vector3<float>(r / 255.0f, g / 255.0f, b / 255.0f);
}

_Matrix44<float> ChunkStream::ReadMatrix43()
{
    if (!Has(48))
    {
        m_failed = true;
        return _Matrix44<float>::Identity;
    }
    float f[12];
    for (float& value : f)
        value = ReadFloat();
    // Each group of three floats fills one row, so f[9] to f[11] become the fourth.
    return _Matrix44<float>(f[0], f[1], f[2], 0, f[3], f[4], f[5], 0, f[6], f[7], f[8], 0, f[9], f[10], f[11], 1);
}

uint32_t ChunkStream::ReadCount(uint32_t recordBytes, uint32_t maxCount)
{
    const float value = ReadFloat();
    // The negated comparisons also reject NaN, and the upper bound of 2^32 must hold before the
    // cast, as converting an out-of-range float is undefined.
    if (m_failed || !(value >= 0.0f) || !(value < 4294967296.0f))
    {
        m_failed = true;
        return 0;
    }
    const uint32_t count = static_cast<uint32_t>(value);
    // Remaining() is taken after the count itself: 2.9 becomes 2, and with 12-byte records 24 more
    // bytes must follow. The 64-bit product cannot wrap.
    if (count > maxCount || static_cast<uint64_t>(count) * recordBytes > Remaining())
    {
        m_failed = true;
        return 0;
    }
    return count;
}

uint32_t ChunkStream::ReadUnsignedCount(uint32_t recordBytes, uint32_t maxCount)
{
    const uint32_t count = ReadUnsigned();
    if (m_failed || count > maxCount || static_cast<uint64_t>(count) * recordBytes > Remaining())
    {
        m_failed = true;
        return 0;
    }
    return count;
}

void ChunkStream::Skip(uint64_t bytes)
{
    // Has() comes first so that the cursor never passes m_end, which Remaining() relies on for its
    // unsigned result.
    if (!Has(bytes))
    {
        m_failed = true;
        return;
    }
    m_cursor += bytes;
}

// Every early return leaves the members at their defaults, so IsLoaded() is false and the
// destructor frees nothing.
ChunkFileData::ChunkFileData(const char* path)
{
    FileManager* files = FileManager::GetInstance();
    if (!path || !files->FileExists(path, 0))
        return;
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    if (!files->GetFileData(path, &data, &size, 0, owns) || !data || size == 0)
    {
        // A failed or zero-sized load may still have handed over a buffer, which must be freed
        // here because m_data never receives it.
        if (owns && data)
            delete[] static_cast<char*>(data);
        return;
    }
    m_data = static_cast<unsigned char*>(data);
    m_size = size;
    m_owned = owns;
}

ChunkFileData::~ChunkFileData()
{
    if (m_owned && m_data)
        delete[] reinterpret_cast<char*>(m_data);
}

namespace ChunkTags
{
namespace
{
uint32_t H(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

Values Make()
{
    Values v;
    v.corvaneMesh = H("CorvaneMesh");
    v.version = H("Version");
    v.meshCount = H("MeshCount");
    v.name = H("Name");
    v.parent = H("Parent");
    v.matcount = H("Matcount");
    v.matname = H("matname");
    v.diffusetex = H("diffusetex");
    v.reflectlevel = H("reflectlevel");
    v.ambientlevel = H("ambientlevel");
    v.speclevel = H("speclevel");
    v.glosslevel = H("glosslevel");
    v.opacitylevel = H("opacitylevel");
    v.selfilluminationlevel = H("selfilluminationlevel");
    v.alpha = H("alpha");
    v.twosided = H("twosided");
    v.specular = H("specular");
    v.diffuse = H("diffuse");
    v.ambient = H("ambient");
    v.faces = H("faces");
    v.verts = H("verts");
    v.matrix0 = H("matrix0");
    v.plinthMat = H("PlinthMat");
    v.skinModifier = H("SKINMODIFIER");
    v.bones = H("BONES");
    v.corvaneAnimData = H("CorvaneAnimData");
    v.compressed = H("Compressed");
    v.animBones = H("Bones");
    v.frameCount = H("FrameCount");
    v.materialAnim = H("MaterialAnim");
    return v;
}
} // namespace

const Values& Get()
{
    // Set by the static initialiser of this file, before any load; the guarded static also covers a
    // load that runs from another file's initialiser.
    static const Values s_values = Make();
    return s_values;
}

// Binding this reference runs Get() during static initialisation; without it the hashing would
// wait for the first caller.
const Values& s_touchAtStartUp = Get();
} // namespace ChunkTags
} // namespace Plinth
