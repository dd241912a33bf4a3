#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/immutable_string.h"

namespace Plinth
{
// One stream of a vertex layout. Effects accept a list of these when they load and do not use it yet;
// the standard names are what model data and shaders call the usual streams.
class VertexElement
{
public:
    // Made by this file's static initialiser in this order and released at exit; code running from
    // another file's static initialiser may still see them null.
    static const SmartPtr<ImmutableString> StdName_Position;
    static const SmartPtr<ImmutableString> StdName_Normal;
    static const SmartPtr<ImmutableString> StdName_Tangent;
    static const SmartPtr<ImmutableString> StdName_Binormal;
    static const SmartPtr<ImmutableString> StdName_TexCoord0;
    static const SmartPtr<ImmutableString> StdName_BoneIndices;
    static const SmartPtr<ImmutableString> StdName_BoneWeights;
    static const SmartPtr<ImmutableString> StdName_Ambient;
    static const SmartPtr<ImmutableString> StdName_Diffuse;
};
} // namespace Plinth
