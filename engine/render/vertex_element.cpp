/*
 * Defines the shared name strings for the usual vertex streams, each built by MakeImmutableString
 * during dynamic initialisation, top to bottom, and released in reverse order at exit.
 */
#include "engine/render/vertex_element.h"

namespace Plinth
{
// One file, so they are made in this order.
const SmartPtr<ImmutableString> VertexElement::StdName_Position = MakeImmutableString("Position");
// The order of these definitions decides the construction order, not that of the declarations in
// the class; the pointers are const, so none is reseated afterwards.
const SmartPtr<ImmutableString> VertexElement::StdName_Normal = MakeImmutableString("Normal");
const SmartPtr<ImmutableString> VertexElement::StdName_Tangent = MakeImmutableString("Tangent");
const SmartPtr<ImmutableString> VertexElement::StdName_Binormal = MakeImmutableString("Binormal");
const SmartPtr<ImmutableString> VertexElement::StdName_TexCoord0 = MakeImmutableString("TexCoord0");
const SmartPtr<ImmutableString> VertexElement::StdName_BoneIndices = MakeImmutableString("BoneIndices");
const SmartPtr<ImmutableString> VertexElement::StdName_BoneWeights = MakeImmutableString("BoneWeights");
const SmartPtr<ImmutableString> VertexElement::StdName_Ambient = MakeImmutableString("Ambient");
const SmartPtr<ImmutableString> VertexElement::StdName_Diffuse = MakeImmutableString("Diffuse");
} // namespace Plinth
