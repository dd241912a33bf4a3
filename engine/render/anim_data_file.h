#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/renderer_material.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
// One bone's local values at one frame.
struct AnimDataBone
{
    _Quaternion<float> m_rotation;
    _Vector3<float> m_translation;
    _Vector3<float> m_scale{1, 1, 1};
};

// A skeletal animation read from a ".animdata" chunk file ("CorvaneAnimData" 1.0): a bone list, each
// bone's rotation, scale and translation per frame in compressed tracks, and material animations.
class AnimDataFile : public virtual ReferenceCounter
{
public:
    // Track indices are 16-bit.
    static constexpr uint32_t c_maxTrackValues = 65536;

    class AnimDataRawBoneTrack
    {
    public:
        // Each distinct value once, each frame an index into them.
        template <typename T>
        class ElementTrack
        {
        public:
            // False when the value would be distinct value 65,537, which no index could name.
            bool AddFrame(const T& value);

            std::vector<uint16_t> m_indices;
            std::vector<T> m_values;
        };

        // Frames past the track read as its last frame; an empty track leaves out as it was.
        void GetBoneAtFrame(unsigned long frame, AnimDataBone& out) const;

        ElementTrack<_Quaternion<float>> m_rotation;
        ElementTrack<_Vector3<float>> m_scale;
        ElementTrack<_Vector3<float>> m_translation;
    };

    struct AnimDataBoneDefinition
    {
        void GenerateHash();
        std::string _NameKey() const { return m_name._GetPtr(); }

        AsciiString m_name;
        AsciiString m_parentName;
        uint32_t m_hash = 0;
        int32_t m_parentIndex = -1;
        AnimDataRawBoneTrack m_track;
    };

    ~AnimDataFile() override = default;

    static SmartPtr<AnimDataFile> LoadAnimDataFile(const AsciiString& path);
    static SmartPtr<AnimDataFile> LoadAnimDataFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                             uint32_t size);

    uint32_t GetNumFrames() const { return m_frameCount; }

    AsciiString m_name;
    std::vector<AnimDataBoneDefinition> m_bones;
    uint32_t m_frameCount = 0;
    std::vector<AnimatedRendererMaterial> m_materialAnimations;
};

namespace AnimationDetail
{
inline bool Near(float a, float b)
{
    return std::fabs(a - b) <= 0.0001f;
}
inline bool Same(const _Vector3<float>& a, const _Vector3<float>& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}
inline bool Same(const _Quaternion<float>& a, const _Quaternion<float>& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w);
}
} // namespace AnimationDetail

template <typename T>
bool AnimDataFile::AnimDataRawBoneTrack::ElementTrack<T>::AddFrame(const T& value)
{
    // Searching from the end finds a bone that holds still at once.
    for (size_t i = m_values.size(); i-- > 0;)
    {
        if (AnimationDetail::Same(m_values[i], value))
        {
            m_indices.push_back(static_cast<uint16_t>(i));
            return true;
        }
    }
    if (m_values.size() >= c_maxTrackValues)
        return false;
    m_values.push_back(value);
    m_indices.push_back(static_cast<uint16_t>(m_values.size() - 1));
    return true;
}
} // namespace Plinth
