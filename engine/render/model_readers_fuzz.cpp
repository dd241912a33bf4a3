// Feeds arbitrary bytes to the model chunk readers from memory. The first byte picks the reader, so
// one corpus serves all of them; the material block reader runs inside each through "PlinthMat"
// chunks and material animations.

#include "engine/render/animation.h"
#include "engine/render/bin_model_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    const unsigned char* bytes = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    switch (data[0] % 3)
    {
    case 1:
    {
        Plinth::SmartPtr<Plinth::SkinModelFile> model =
            Plinth::SkinModelFile::LoadSkinModelFileFromMemory("fuzz", bytes, length, (data[0] & 4) != 0, 9);
        break;
    }
    case 2:
    {
        // An animation is also bound to a fixed figure and posed, so tracks and bone maps are read.
        Plinth::SmartPtr<Plinth::AnimDataFile> file = Plinth::AnimDataFile::LoadAnimDataFileFromMemory("fuzz", bytes, length);
        if (file && file->GetNumFrames() > 0)
        {
            static const unsigned char c_none[4] = {};
            Plinth::SmartPtr<Plinth::SkinModelFile> model =
                Plinth::SkinModelFile::LoadSkinModelFileFromMemory("figure", c_none, 4, true, 9);
            if (model && !file->m_bones.empty())
            {
                model->m_bones.resize(1);
                Plinth::SkinModelFile::SkinModelBone bone;
                bone.m_name = file->m_bones.back().m_name;
                bone.m_parentName = file->m_bones.back().m_parentName;
                bone.GenerateHash();
                model->m_bones.push_back(bone);
                model->BuildInternalData();
                if (Plinth::AnimationBinding* binding = model->AddAnimationFromAnimDataFile(file.GetPtr(), false))
                {
                    Plinth::SmartPtr<Plinth::AnimationPose> pose = binding->GetPose(static_cast<int>(length));
                    pose->BuildRenderBones();
                    model->PrepareForCrowdRendering();
                }
            }
        }
        break;
    }
    default:
    {
        Plinth::SmartPtr<Plinth::BinModelFile> model =
            Plinth::BinModelFile::LoadBinModelFileFromMemory("fuzz", bytes, length);
        if (model)
            model->TranslateVertsBySceneMatrix();
        break;
    }
    }
    return 0;
}
