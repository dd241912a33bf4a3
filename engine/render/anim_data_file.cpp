/*
 * Animation files are read chunk by chunk into bones with one track each for rotation, scale and
 * translation, plus animated materials. Loading from a path only fetches the bytes;
 * LoadAnimDataFileFromMemory does the parsing, and a failed check gives back a null pointer
 * instead of a partly filled file. The bone list must come before the frames, since the size of a
 * frame follows from the number of bones. Counts are compared with the bytes left before anything
 * is sized by them. GetBoneAtFrame later reads a pose from the finished tracks.
 */
#include "engine/render/anim_data_file.h"

#include "engine/core/string_hash.h"
#include "engine/render/model_chunk_stream.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace Plinth
{
namespace
{
uint32_t WholeHash(const AsciiString& s)
{
    return StringHash(s._GetPtr(), static_cast<int>(s.GetLength()));
}
} // namespace

void AnimDataFile::AnimDataBoneDefinition::GenerateHash()
{
    // Equal hashes cancel out under XOR, so the scene root, whose name and parent name are the
    // same, gets 0.
    m_hash = WholeHash(m_name) ^ WholeHash(m_parentName);
}

// Each track is looked up by itself, from frame to index to value. A frame past the end holds the
// last one: with 3 indices, frame 7 reads index 2. When a track is empty or its index is out of
// range, that part of out keeps what the caller put there, so fill it with defaults first.
void AnimDataFile::AnimDataRawBoneTrack::GetBoneAtFrame(unsigned long frame, AnimDataBone& out) const
{
    auto pick = [frame](const auto& track, auto& value) {
        if (track.m_indices.empty())
            return;
        const size_t at = frame < track.m_indices.size() ? frame : track.m_indices.size() - 1;
        const uint16_t index = track.m_indices[at];
        if (index < track.m_values.size())
            value = track.m_values[index];
    };
    pick(m_rotation, out.m_rotation);
    pick(m_scale, out.m_scale);
    pick(m_translation, out.m_translation);
}

SmartPtr<AnimDataFile> AnimDataFile::LoadAnimDataFile(const AsciiString& path)
{
    ChunkFileData file(path._GetPtr());
    if (!file.IsLoaded())
        return SmartPtr<AnimDataFile>();
    return LoadAnimDataFileFromMemory(path, file.Data(), file.Size());
}

SmartPtr<AnimDataFile> AnimDataFile::LoadAnimDataFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                               uint32_t size)
{
    // Null data is let through only together with a size of zero.
    if (!data && size != 0)
        return SmartPtr<AnimDataFile>();
    SmartPtr<AnimDataFile> file(new AnimDataFile());
    file->m_name = name;
    const ChunkTags::Values& t = ChunkTags::Get();
    ChunkStream in = ChunkStream::ForFile(data, size);
    // The null result for each failure below; returning it drops the last reference to the
    // half-read file.
    const SmartPtr<AnimDataFile> refused;
    while (in.HasMoreChunks())
    {
        const uint32_t tag = in.ReadChunkHash();
        if (in.Failed() || tag == 0)
            return refused;
        // A marker with no data of its own: the next chunk follows directly.
        if (tag == t.corvaneAnimData)
            continue;
        if (tag == t.version)
        {
            if (in.ReadFloat() != 1.0f)
                return refused;
        }
        else if (tag == t.compressed)
            in.ReadFloat();
        else if (tag == t.animBones)
        {
            // Each entry is two strings of at least five bytes each.
            const uint32_t count = in.ReadUnsignedCount(10, 0xFFFFFFFEu);
            in.Skip(4);
            if (in.Failed())
                return refused;
            file->m_bones.clear();
            // Slot 0 is a scene root that the file does not store, so the file's own bones run
            // from 1 to count. The upper limit given for the count keeps count + 1 within 32 bits
            // and lets the loops up to and including count come to an end.
            file->m_bones.resize(static_cast<size_t>(count) + 1);
            AnimDataBoneDefinition& root = file->m_bones[0];
            root.m_name = "-sceneroot-";
            root.m_parentName = "-sceneroot-";
            root.GenerateHash();
            for (uint32_t i = 1; i <= count; ++i)
            {
                file->m_bones[i].m_name = in.ReadString();
                file->m_bones[i].m_parentName = in.ReadString();
                if (in.Failed())
                    return refused;
                file->m_bones[i].GenerateHash();
            }
            // The first two bones of each name, so the parent search (the first other bone of
            // that name) stays linear however many bones a damaged file declares.
            std::unordered_map<std::string, std::pair<int32_t, int32_t>> byName;
            for (uint32_t j = 0; j <= count; ++j)
            {
                // A name at bones 2, 5 and 7 ends up as the pair (2, 5): the first is stored on
                // insertion, the second fills the -1, and later ones are ignored.
                auto [entry, added] = byName.try_emplace(file->m_bones[j]._NameKey(), static_cast<int32_t>(j), -1);
                if (!added && entry->second.second < 0)
                    entry->second.second = static_cast<int32_t>(j);
            }
            for (uint32_t i = 1; i <= count; ++i)
            {
                AnimDataBoneDefinition& bone = file->m_bones[i];
                const auto found = byName.find(std::string(bone.m_parentName._GetPtr()));
                bone.m_parentIndex = -1;
                if (found != byName.end())
                {
                    // A bone may carry its parent's name but cannot be its own parent. With "a" at
                    // 2 and 5, a bone 9 under "a" gets 2, while bone 2, if its parent is also
                    // called "a", gets 5. Were 2 the only "a", it would get -1 and the file would
                    // be refused.
                    bone.m_parentIndex = found->second.first != static_cast<int32_t>(i) ? found->second.first
                                                                                         : found->second.second;
                }
                // The whole list is known by now, so a parent may stand after its child; code that
                // walks the bones cannot count on parents coming first.
                if (bone.m_parentIndex < 0)
                    return refused;
            }
        }
        else if (tag == t.frameCount)
        {
            // Without the bone list the frames could not be read, and poses would index empty
            // tracks later: the file is refused.
            if (file->m_bones.empty())
                return refused;
            // The root has no records in the file. A record is ten floats, 40 bytes, so 3 bones
            // over 20 frames need 2400 bytes still to come.
            const uint64_t records = file->m_bones.size() - 1;
            const uint32_t frames = in.ReadUnsigned();
            // Frames without bone records take no bytes, yet bindings and crowd data are sized
            // by the frame count: they are counted as if each held one record.
            if (in.Failed() || static_cast<uint64_t>(frames) * (records > 0 ? records : 1) * 40 > in.Remaining())
                return refused;
            file->m_frameCount = frames;
            // Tracks start afresh, so a second frame chunk replaces the first and does not add to
            // it.
            for (AnimDataBoneDefinition& bone : file->m_bones)
                bone.m_track = AnimDataRawBoneTrack();
            for (uint32_t f = 0; f < frames && records > 0; ++f)
            {
                // Starts at 1, which leaves the root's track empty: GetBoneAtFrame changes nothing
                // for it.
                for (size_t b = 1; b < file->m_bones.size(); ++b)
                {
                    // Stored order: four floats of rotation, three of scale, three of translation.
                    float v[10];
                    for (float& value : v)
                        value = in.ReadFloat();
                    AnimDataRawBoneTrack& track = file->m_bones[b].m_track;
                    if (!track.m_rotation.AddFrame(_Quaternion<float>(v[0], v[1], v[2], v[3])) ||
                        !track.m_scale.AddFrame(_Vector3<float>(v[4], v[5], v[6])) ||
                        !track.m_translation.AddFrame(_Vector3<float>(v[7], v[8], v[9])))
                        return refused;
                }
            }
        }
        else if (tag == t.materialAnim)
        {
            const uint32_t materials = in.ReadUnsigned();
            const uint32_t frames = in.ReadUnsigned();
            // Each frame entry is at least a string and the block's leading float: nine bytes. A
            // material without frames is counted as one entry, so the count still fits the bytes.
            if (in.Failed() || static_cast<uint64_t>(materials) * (frames > 0 ? frames : 1) * 9 > in.Remaining())
                return refused;
            // Cleared before the resize, so no frame or name survives from an earlier chunk of
            // this kind.
            file->m_materialAnimations.clear();
            file->m_materialAnimations.resize(materials);
            for (AnimatedRendererMaterial& animation : file->m_materialAnimations)
            {
                animation.m_frames.resize(frames);
                bool changes = false;
                for (uint32_t k = 0; k < frames; ++k)
                {
                    // Read only to move past it; the animation's name comes from the parsed
                    // material instead.
                    in.ReadString();
                    if (in.Failed())
                        return refused;
                    RendererMaterial material;
                    // Each frame after the first is parsed over a copy of the one before, so
                    // whatever its block leaves unset carries on from there.
                    if (k > 0)
                        animation.m_frames[k - 1].MemberCopyTo(material, true);
                    const unsigned char* cursor = in.Cursor();
                    if (!RendererMaterial::ParseMaterialData(&material, &cursor, cursor + in.Remaining()))
                        return refused;
                    // The parser moved a copy of the cursor. The stream has to be advanced by the
                    // same number of bytes, or the next read would start again at this block.
                    in.Skip(static_cast<uint64_t>(cursor - in.Cursor()));
                    // The first frame gives the name, and each later one is compared with its
                    // neighbour: A, A, B counts as changing, while a single frame never does.
                    if (k == 0)
                        animation.m_name = material.m_name;
                    else if (!(material == animation.m_frames[k - 1]))
                        changes = true;
                    animation.m_frames[k] = material;
                }
                animation.m_changes = changes;
            }
        }
        else
            return refused;
        // Catches reads in this chunk that ran short without a check of their own, such as the
        // float after the compressed tag.
        if (in.Failed())
            return refused;
    }
    if (in.Failed())
        return refused;
    // Every bone needs a value for every frame, or poses would read past a short track.
    for (size_t b = 1; b < file->m_bones.size(); ++b)
    {
        // The rotation track stands for all three, since every frame read above adds to each of
        // them or refuses the file. This also catches a bone list that follows the frames: it
        // brings empty tracks while the frame count stays.
        const AnimDataRawBoneTrack& track = file->m_bones[b].m_track;
        if (track.m_rotation.m_indices.size() < file->m_frameCount)
            return refused;
    }
    return file;
}
} // namespace Plinth
