/*
 * Converts particle files between a File in memory and their byte form, and holds the rules both
 * directions share. Read checks the header, works out from its counts where each section lies,
 * decodes the records into a local File and passes that to Validate before handing it over. Write
 * runs Validate first, then gathers the strings so their offsets are known, and appends the
 * sections in the order Read expects. ExpectedSize ties the two together, since a file is accepted
 * only at exactly the size its counts give. No state is kept between calls, and a failed call
 * leaves the caller's output as it was.
 */
#include "engine/platform/particles/ptc_format.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace Plinth::Ptc
{
namespace
{
const unsigned char Magic[4] = {'P', 'T', 'C', 'F'};

// Always returns false, so a caller can record the reason and leave in one statement; a null error
// pointer just drops the reason.
bool Fail(std::string* error, const char* reason)
{
    if (error)
    {
        *error = reason;
    }
    return false;
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > MaxNameLength || name == "." || name == "..")
    {
        return false;
    }
    for (char c : name)
    {
        // Bytes from 0x80 up are refused whether char is signed or not: as negative values they
        // fall below the space, as positive ones they lie above '~'.
        if (c <= ' ' || c > '~' || c == '/' || c == '\\')
        {
            return false;
        }
    }
    return true;
}

// Both ends are inclusive. The finite test refuses NaN and infinities, which a file's raw bits can
// hold.
bool InRange(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// A path the client may open: relative, inside the mounts, nothing a file layer could read as a
// drive, scheme or parent folder.
bool ValidPath(std::string_view path)
{
    if (path.empty() || path.size() > MaxPathLength)
    {
        return false;
    }
    size_t start = 0;
    // The <= gives a trailing slash one more pass: for "a/" start becomes 2, equal to the size,
    // and the empty segment found there is refused. For "a" start also becomes 2, but that is past
    // the size of 1, so the loop ends. A leading slash gives an empty first segment.
    while (start <= path.size())
    {
        // When no slash is left, find returns npos and min turns it into the end of the path.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
        {
            return false;
        }
        for (char c : segment)
        {
            if (c <= ' ' || c > '~' || c == '\\' || c == ':')
            {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// Fields a shape doesn't use must hold their neutral value: a file image has zero points and
// parameter, a drawn shape has no path, and only a star has points. Write depends on this, because
// a file image's record has no room for its points or parameter.
bool ValidImage(const Image& image)
{
    if (static_cast<uint8_t>(image.shape) >= ShapeCount || image.size < 1 || image.size > MaxImageSize ||
        !InRange(image.parameter, 0.0f, 1.0f))
    {
        return false;
    }
    if (image.shape == ImageShape::File)
    {
        return image.points == 0 && image.parameter == 0.0f && ValidPath(image.file);
    }
    if (!image.file.empty())
    {
        return false;
    }
    if (image.shape == ImageShape::Star)
    {
        return image.points >= 3 && image.points <= 16;
    }
    return image.points == 0;
}

// The image index must name an existing entry, so a file without images can't have any particle
// type. Each minimum is checked before it serves as the lower bound of its maximum: with lifeMin
// 500, a lifeMax of 400 fails.
bool ValidType(const ParticleType& type, size_t imageCount)
{
    return type.image < imageCount && type.maxParticles >= 1 && type.maxParticles <= MaxParticlesPerType &&
           type.burst <= type.maxParticles && InRange(type.rate, 0.0f, 100000.0f) &&
           InRange(type.lifeMin, 1.0f, 600000.0f) && InRange(type.lifeMax, type.lifeMin, 600000.0f) &&
           InRange(type.speedMin, -100000.0f, 100000.0f) &&
           InRange(type.speedMax, type.speedMin, 100000.0f) && InRange(type.angle, -3600.0f, 3600.0f) &&
           InRange(type.spread, 0.0f, 3600.0f) && InRange(type.gravityX, -1000000.0f, 1000000.0f) &&
           InRange(type.gravityY, -1000000.0f, 1000000.0f) && InRange(type.sizeStart, 0.0f, 4096.0f) &&
           InRange(type.sizeEnd, 0.0f, 4096.0f) && InRange(type.spinMin, -100000.0f, 100000.0f) &&
           InRange(type.spinMax, type.spinMin, 100000.0f) && InRange(type.radius, 0.0f, 100000.0f);
}

// An intervalEnd of 0 means no end and is exempt from the ordering test. With intervalBegin 200,
// an end of 0 or 300 passes, while 200 fails because the interval would be empty.
bool ValidEmitterSettings(const Emitter& emitter)
{
    return static_cast<uint8_t>(emitter.loopMode) <= 2 && InRange(emitter.duration, 1.0f, 600000.0f) &&
           InRange(emitter.updateTime, 1.0f, 1000.0f) && InRange(emitter.intervalBegin, 0.0f, 600000.0f) &&
           InRange(emitter.intervalEnd, 0.0f, 600000.0f) &&
           (emitter.intervalEnd == 0.0f || emitter.intervalEnd > emitter.intervalBegin);
}

// Little-endian field access over a buffer whose size was checked before the first access.
uint16_t U16(const unsigned char* p)
{
    // The low byte comes first: 0x34 0x12 gives 0x1234. Assembling from bytes works on any host
    // byte order and at any alignment.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p)
{
    // Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
    // into the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float F32(const unsigned char* p)
{
    const uint32_t bits = U32(p);
    float value;
    // Copies the bit pattern, since reading the integer through a float pointer would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Emits the lowest byte first, the order U32 reads back.
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}
void PutF32(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(out, bits);
}

uint64_t ExpectedSize(uint64_t images, uint64_t folders, uint64_t emitters, uint64_t types, uint64_t strings)
{
    // Summed in 64 bits, so the products can't wrap whatever the width of size_t. One image,
    // folder, emitter and type with 10 string bytes give 32 + 8 + 8 + 32 + 80 + 10 = 170.
    return HeaderSize + images * ImageRecordSize + folders * FolderRecordSize + emitters * EmitterRecordSize +
           types * TypeRecordSize + strings;
}
} // namespace

bool Validate(const File& file, std::string* error)
{
    if (file.images.size() > MaxImages)
    {
        return Fail(error, "too many images");
    }
    // The root must exist before folders[0] is looked at below.
    if (file.folders.empty() || file.folders.size() > MaxFolders)
    {
        return Fail(error, "folder count out of range");
    }
    if (file.emitters.size() > MaxEmitters)
    {
        return Fail(error, "too many emitters");
    }
    for (const Image& image : file.images)
    {
        if (!ValidImage(image))
        {
            return Fail(error, "image out of range");
        }
    }
    if (!file.folders[0].name.empty() || file.folders[0].parent != NoParent)
    {
        return Fail(error, "folder 0 is not the root");
    }
    // Sibling names share one namespace: a find walk answers both kinds by name.
    std::set<std::pair<uint16_t, std::string_view>> names;
    // Starts at 1 because the root's empty name would fail ValidName and it has no siblings to
    // clash with.
    for (size_t i = 1; i < file.folders.size(); ++i)
    {
        const Folder& folder = file.folders[i];
        // Folder 3 may have parent 0, 1 or 2. This also refuses NoParent for any folder but the
        // first, so there is one root and following parents always reaches it.
        if (folder.parent >= i)
        {
            return Fail(error, "folder parent does not come before the folder");
        }
        if (!ValidName(folder.name))
        {
            return Fail(error, "bad folder name");
        }
        // The key is the parent and the name, so equal names in different folders are fine. The
        // set holds views into the file's own strings, which stay unchanged during the call.
        if (!names.emplace(folder.parent, folder.name).second)
        {
            return Fail(error, "duplicate name in a folder");
        }
    }
    size_t types = 0;
    for (const Emitter& emitter : file.emitters)
    {
        if (!ValidName(emitter.name))
        {
            return Fail(error, "bad emitter name");
        }
        // Checked before the name is entered, so each key in the set refers to a real folder.
        if (emitter.folder >= file.folders.size())
        {
            return Fail(error, "emitter folder out of range");
        }
        if (!names.emplace(emitter.folder, emitter.name).second)
        {
            return Fail(error, "duplicate name in a folder");
        }
        if (!ValidEmitterSettings(emitter))
        {
            return Fail(error, "emitter settings out of range");
        }
        if (emitter.types.empty() || emitter.types.size() > MaxTypesPerEmitter)
        {
            return Fail(error, "emitter type count out of range");
        }
        for (const ParticleType& type : emitter.types)
        {
            if (!ValidType(type, file.images.size()))
            {
                return Fail(error, "particle type out of range");
            }
        }
        types += emitter.types.size();
    }
    // The limit of 16 types per emitter would let 1024 emitters hold 16384, so the total needs its
    // own check. It also has to fit the header's 16-bit count.
    if (types > MaxTypes)
    {
        return Fail(error, "too many particle types");
    }
    return true;
}

// Decodes into a local File and moves it to out only after the last check. Bounds that guard
// memory access are tested here as the bytes are read; value ranges and tree rules are left to
// Validate.
bool Read(const void* data, size_t size, File& out, std::string* error)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // No header field may be read until all 32 bytes are known to be there.
    if (!bytes || size < HeaderSize)
    {
        return Fail(error, "shorter than the header");
    }
    if (std::memcmp(bytes, Magic, sizeof Magic) != 0)
    {
        return Fail(error, "not a particle file");
    }
    if (U16(bytes + 4) != Version)
    {
        return Fail(error, "unsupported version");
    }
    if (U16(bytes + 6) != HeaderSize || U32(bytes + 24) != 0 || U32(bytes + 28) != 0)
    {
        return Fail(error, "bad header");
    }
    const uint32_t imageCount = U16(bytes + 12);
    const uint32_t folderCount = U16(bytes + 14);
    const uint32_t emitterCount = U16(bytes + 16);
    const uint32_t typeCount = U16(bytes + 18);
    const uint32_t stringBytes = U32(bytes + 20);
    if (imageCount > MaxImages || folderCount < 1 || folderCount > MaxFolders || emitterCount > MaxEmitters ||
        typeCount > MaxTypes || stringBytes > MaxStringBytes)
    {
        return Fail(error, "count out of range");
    }
    // Every section has a fixed record size, so the counts alone say where each one lies; the whole
    // layout is checked against the bytes before anything is allocated.
    const uint64_t expected = ExpectedSize(imageCount, folderCount, emitterCount, typeCount, stringBytes);
    // The stored size and the real size must both match, so a truncated file and one with extra
    // bytes at the end are refused alike. From here on, fixed-size records can be read without
    // further bounds checks.
    if (U32(bytes + 8) != expected || size != expected)
    {
        return Fail(error, "size does not match the counts");
    }
    // p walks through the images, while the other sections are indexed from their bases. Each base
    // is the end of the section before it.
    const unsigned char* p = bytes + HeaderSize;
    const unsigned char* folderBase = p + imageCount * ImageRecordSize;
    const unsigned char* emitterBase = folderBase + folderCount * FolderRecordSize;
    const unsigned char* typeBase = emitterBase + emitterCount * EmitterRecordSize;
    const unsigned char* strings = typeBase + typeCount * TypeRecordSize;

    auto name = [&](const unsigned char* record, std::string& text)
    {
        const uint32_t offset = U32(record);
        const uint32_t length = U16(record + 4);
        // Subtracting after the offset test avoids a sum that could wrap. With 12 string bytes,
        // offset 10 allows a length of 2 but not 3, and offset 12 still allows an empty name.
        if (offset > stringBytes || length > stringBytes - offset)
        {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(strings + offset), length);
        return true;
    };

    File file;
    file.images.resize(imageCount);
    for (uint32_t i = 0; i < imageCount; ++i, p += ImageRecordSize)
    {
        Image& image = file.images[i];
        // Any byte can be held here because the enum's underlying type is uint8_t; Validate
        // refuses values outside the known shapes.
        image.shape = static_cast<ImageShape>(p[0]);
        image.points = p[1];
        image.size = U16(p + 2);
        image.parameter = F32(p + 4);
        // The points byte and parameter word read above are really the path's length and offset
        // for this shape. They are taken again from the record, and the two fields are then zeroed
        // as ValidImage demands.
        if (image.shape == ImageShape::File)
        {
            const uint32_t offset = U32(p + 4);
            const uint32_t length = p[1];
            if (offset > stringBytes || length > stringBytes - offset)
            {
                return Fail(error, "name outside the strings");
            }
            image.file.assign(reinterpret_cast<const char*>(strings + offset), length);
            image.points = 0;
            image.parameter = 0.0f;
        }
    }
    file.folders.resize(folderCount);
    for (uint32_t i = 0; i < folderCount; ++i)
    {
        const unsigned char* record = folderBase + i * FolderRecordSize;
        if (!name(record, file.folders[i].name))
        {
            return Fail(error, "name outside the strings");
        }
        file.folders[i].parent = U16(record + 6);
    }
    file.emitters.resize(emitterCount);
    // Runs on across all emitters. Type records carry no owner, so each emitter takes the next
    // count records: counts of 2 and 3 give records 0 to 1 and 2 to 4.
    uint32_t nextType = 0;
    for (uint32_t i = 0; i < emitterCount; ++i)
    {
        const unsigned char* record = emitterBase + i * EmitterRecordSize;
        Emitter& emitter = file.emitters[i];
        if (!name(record, emitter.name))
        {
            return Fail(error, "name outside the strings");
        }
        emitter.folder = U16(record + 6);
        emitter.loopMode = static_cast<LoopMode>(record[8]);
        const uint8_t flags = record[9];
        // Any bit other than bit 0 fails: flags of 3 leave 2 after the mask.
        if (flags & ~1u)
        {
            return Fail(error, "unknown emitter flags");
        }
        emitter.interpolation = (flags & 1) != 0;
        const uint32_t count = U16(record + 10);
        // nextType never passes typeCount, so the subtraction can't wrap. With 5 records and 3
        // used, a count of 3 exceeds the remaining 2 and is refused before any record past the
        // section is read.
        if (count < 1 || count > MaxTypesPerEmitter || count > typeCount - nextType)
        {
            return Fail(error, "emitter type count out of range");
        }
        emitter.duration = F32(record + 12);
        emitter.updateTime = F32(record + 16);
        emitter.intervalBegin = F32(record + 20);
        emitter.intervalEnd = F32(record + 24);
        emitter.seed = U32(record + 28);
        emitter.types.resize(count);
        for (uint32_t t = 0; t < count; ++t, ++nextType)
        {
            const unsigned char* q = typeBase + nextType * TypeRecordSize;
            ParticleType& type = emitter.types[t];
            type.image = U16(q);
            if ((q[2] & ~1u) || q[3] != 0 || U32(q + 76) != 0)
            {
                return Fail(error, "unknown type flags");
            }
            type.intense = (q[2] & 1) != 0;
            type.burst = U32(q + 4);
            type.rate = F32(q + 8);
            type.maxParticles = U32(q + 12);
            type.lifeMin = F32(q + 16);
            type.lifeMax = F32(q + 20);
            type.speedMin = F32(q + 24);
            type.speedMax = F32(q + 28);
            type.angle = F32(q + 32);
            type.spread = F32(q + 36);
            type.gravityX = F32(q + 40);
            type.gravityY = F32(q + 44);
            type.sizeStart = F32(q + 48);
            type.sizeEnd = F32(q + 52);
            type.colourStart = U32(q + 56);
            type.colourEnd = U32(q + 60);
            type.spinMin = F32(q + 64);
            type.spinMax = F32(q + 68);
            type.radius = F32(q + 72);
        }
    }
    // Catches records no emitter claims, such as a header count of 5 when the emitters add up to
    // 4.
    if (nextType != typeCount)
    {
        return Fail(error, "type count does not match the emitters");
    }
    if (!Validate(file, error))
    {
        return false;
    }
    out = std::move(file);
    return true;
}

// Validating first makes the narrowing casts below lossless, as counts, name lengths and path
// lengths are then within the limits. out is replaced only once the whole buffer is built.
bool Write(const File& file, std::vector<uint8_t>& out, std::string* error)
{
    if (!Validate(file, error))
    {
        return false;
    }
    std::string strings;
    std::vector<std::pair<uint32_t, uint16_t>> folderNames;
    std::vector<std::pair<uint32_t, uint16_t>> emitterNames;
    // Reuses text already present, even inside a longer string: after "fire_smoke" at offset 0,
    // "smoke" becomes offset 5, length 5. An empty text skips the search result and gets the
    // current end with length 0, which Read accepts.
    auto add = [&strings](const std::string& text)
    {
        const auto at = strings.find(text);
        if (!text.empty() && at != std::string::npos)
        {
            return std::make_pair(static_cast<uint32_t>(at), static_cast<uint16_t>(text.size()));
        }
        const auto offset = static_cast<uint32_t>(strings.size());
        strings += text;
        return std::make_pair(offset, static_cast<uint16_t>(text.size()));
    };
    std::vector<std::pair<uint32_t, uint16_t>> imagePaths;
    for (const Image& image : file.images)
    {
        // Shapes without a path still push an entry, so imagePaths keeps the same indices as
        // file.images.
        imagePaths.push_back(image.shape == ImageShape::File ? add(image.file) : std::make_pair(0u, uint16_t(0)));
    }
    for (const Folder& folder : file.folders)
    {
        folderNames.push_back(add(folder.name));
    }
    size_t typeCount = 0;
    for (const Emitter& emitter : file.emitters)
    {
        emitterNames.push_back(add(emitter.name));
        typeCount += emitter.types.size();
    }
    if (strings.size() > MaxStringBytes)
    {
        return Fail(error, "names take too many bytes");
    }
    const uint64_t size = ExpectedSize(file.images.size(), file.folders.size(), file.emitters.size(),
                                       typeCount, strings.size());

    // Built from the signature rather than inserted after a reserve: gcc's overflow check misreads
    // the insert into a reserved, empty vector under the thread sanitizer.
    std::vector<uint8_t> bytes(Magic, Magic + sizeof Magic);
    // The size is already exact, so the appends below need no further allocation.
    bytes.reserve(static_cast<size_t>(size));
    Put16(bytes, Version);
    Put16(bytes, HeaderSize);
    Put32(bytes, static_cast<uint32_t>(size));
    Put16(bytes, static_cast<uint16_t>(file.images.size()));
    Put16(bytes, static_cast<uint16_t>(file.folders.size()));
    Put16(bytes, static_cast<uint16_t>(file.emitters.size()));
    Put16(bytes, static_cast<uint16_t>(typeCount));
    Put32(bytes, static_cast<uint32_t>(strings.size()));
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (size_t i = 0; i < file.images.size(); ++i)
    {
        const Image& image = file.images[i];
        bytes.push_back(static_cast<uint8_t>(image.shape));
        if (image.shape == ImageShape::File)
        {
            // A path is at most 255 bytes, so its length fits the single byte that holds the
            // points of other shapes.
            bytes.push_back(static_cast<uint8_t>(imagePaths[i].second));
            Put16(bytes, image.size);
            Put32(bytes, imagePaths[i].first);
            continue;
        }
        bytes.push_back(image.points);
        Put16(bytes, image.size);
        PutF32(bytes, image.parameter);
    }
    for (size_t i = 0; i < file.folders.size(); ++i)
    {
        Put32(bytes, folderNames[i].first);
        Put16(bytes, folderNames[i].second);
        Put16(bytes, file.folders[i].parent);
    }
    for (size_t i = 0; i < file.emitters.size(); ++i)
    {
        const Emitter& emitter = file.emitters[i];
        Put32(bytes, emitterNames[i].first);
        Put16(bytes, emitterNames[i].second);
        Put16(bytes, emitter.folder);
        bytes.push_back(static_cast<uint8_t>(emitter.loopMode));
        bytes.push_back(emitter.interpolation ? 1 : 0);
        Put16(bytes, static_cast<uint16_t>(emitter.types.size()));
        PutF32(bytes, emitter.duration);
        PutF32(bytes, emitter.updateTime);
        PutF32(bytes, emitter.intervalBegin);
        PutF32(bytes, emitter.intervalEnd);
        Put32(bytes, emitter.seed);
    }
    // A second pass, because all emitter records come before the first type record. It must visit
    // emitters in the same order as the loop above, as that order alone tells Read whose types
    // these are.
    for (const Emitter& emitter : file.emitters)
    {
        for (const ParticleType& type : emitter.types)
        {
            Put16(bytes, type.image);
            bytes.push_back(type.intense ? 1 : 0);
            bytes.push_back(0);
            Put32(bytes, type.burst);
            PutF32(bytes, type.rate);
            Put32(bytes, type.maxParticles);
            // The order is part of the format: these ten floats fill offsets 16 to 55 of the
            // record, and the colours follow at 56.
            for (float v : {type.lifeMin, type.lifeMax, type.speedMin, type.speedMax, type.angle, type.spread,
                            type.gravityX, type.gravityY, type.sizeStart, type.sizeEnd})
            {
                PutF32(bytes, v);
            }
            Put32(bytes, type.colourStart);
            Put32(bytes, type.colourEnd);
            PutF32(bytes, type.spinMin);
            PutF32(bytes, type.spinMax);
            PutF32(bytes, type.radius);
            // The reserved word at offset 76 completes the 80 bytes; Read refuses it if it isn't
            // zero.
            Put32(bytes, 0);
        }
    }
    // Stored offsets count from the start of this block, so the strings go in unchanged and last.
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    out = std::move(bytes);
    return true;
}
} // namespace Plinth::Ptc
