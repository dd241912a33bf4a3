#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/vector.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"

#include <type_traits>

namespace Plinth
{
namespace UIPropertyType
{
// The closed set of property value types. The numbers are part of every file format.
enum UIPropertyType : int
{
    UIPT_bool = 1,
    UIPT_string = 2,
    UIPT_vector3 = 3,
    UIPT_vector2 = 4,
    UIPT_float = 5,
    UIPT_rotation = 6,
    UIPT_int = 7,
    UIPT_colour = 8,
    UIPT_Vector4 = 9,
    UIPT_uint = 10,
    UIPT_Invalid = 255,
};

template <typename T>
struct PropertyTypeIdOf;
template <> struct PropertyTypeIdOf<bool> { static constexpr UIPropertyType value = UIPT_bool; };
template <> struct PropertyTypeIdOf<AsciiString> { static constexpr UIPropertyType value = UIPT_string; };
template <> struct PropertyTypeIdOf<_Vector3<float>> { static constexpr UIPropertyType value = UIPT_vector3; };
template <> struct PropertyTypeIdOf<_Vector2<float>> { static constexpr UIPropertyType value = UIPT_vector2; };
template <> struct PropertyTypeIdOf<float> { static constexpr UIPropertyType value = UIPT_float; };
template <> struct PropertyTypeIdOf<ComponentRotation> { static constexpr UIPropertyType value = UIPT_rotation; };
template <> struct PropertyTypeIdOf<int> { static constexpr UIPropertyType value = UIPT_int; };
template <> struct PropertyTypeIdOf<Colour> { static constexpr UIPropertyType value = UIPT_colour; };
template <> struct PropertyTypeIdOf<_Vector4<float>> { static constexpr UIPropertyType value = UIPT_Vector4; };
template <> struct PropertyTypeIdOf<unsigned int> { static constexpr UIPropertyType value = UIPT_uint; };

template <typename T>
constexpr UIPropertyType GetPropertyTypeId()
{
    return PropertyTypeIdOf<T>::value;
}

inline bool IsValid(int type)
{
    return type >= UIPT_bool && type <= UIPT_uint;
}

const AsciiString& ToExposedName(int type);
const AsciiString& ToEnumeratorName(int type);
} // namespace UIPropertyType

inline const AsciiString& UIPropertyType_ToExposedName(int type)
{
    return UIPropertyType::ToExposedName(type);
}
UIPropertyType::UIPropertyType UIPropertyType_Parse(const AsciiString& name);

template <typename T>
const T& UIPropertyType_DefaultValue();

// Readers of comma-separated numeric components with the scanning rules of the C library's
// comma patterns ("%d,%d", "%f,%f,%f" ...), minus their undefined behaviour on numbers out of range.
namespace UIPropertySerializationUtil
{
void ParseComponentsi(const char* text, int& x, int& y);
void ParseComponentsi(const char* text, int& x, int& y, int& z, int& w);
void ParseComponentsf(const char* text, float& x, float& y);
void ParseComponentsf(const char* text, float& x, float& y, float& z);
void ParseComponentsf(const char* text, float& x, float& y, float& z, float& w);

// The longest number at the front of the text, after blanks, as the C scanners read it; false when
// there is none. Values beyond the type's range are held at its limits.
bool ScanInt(const char*& text, int& out);
bool ScanUnsigned(const char*& text, unsigned int& out);
bool ScanFloat(const char*& text, float& out);
} // namespace UIPropertySerializationUtil

AsciiString Serialize(bool value);
AsciiString Serialize(const AsciiString& value);
AsciiString Serialize(const _Vector3<float>& value);
AsciiString Serialize(const _Vector2<float>& value);
AsciiString Serialize(float value);
AsciiString Serialize(const ComponentRotation& value);
AsciiString Serialize(int value);
AsciiString Serialize(const Colour& value);
AsciiString Serialize(const _Vector4<float>& value);
AsciiString Serialize(unsigned int value);
// Not a property type, but easing kinds travel as property text too: by their exact names. A
// template, so an unqualified call (which also finds the easing library's own Serialize) is not
// ambiguous and a qualified one does not fall back to the int form.
template <typename T>
    requires std::is_same_v<T, UIAnimationLerp::UIAnimationLerp>
AsciiString Serialize(T value)
{
    return UIAnimationLerp::Serialize(value);
}

template <typename T>
T Deserialize(const char* text);
template <> bool Deserialize<bool>(const char* text);
template <> AsciiString Deserialize<AsciiString>(const char* text);
template <> _Vector3<float> Deserialize<_Vector3<float>>(const char* text);
template <> _Vector2<float> Deserialize<_Vector2<float>>(const char* text);
template <> float Deserialize<float>(const char* text);
template <> ComponentRotation Deserialize<ComponentRotation>(const char* text);
template <> int Deserialize<int>(const char* text);
template <> Colour Deserialize<Colour>(const char* text);
template <> _Vector4<float> Deserialize<_Vector4<float>>(const char* text);
template <> unsigned int Deserialize<unsigned int>(const char* text);
// A null or empty text is no easing name either: Invalid.
template <> UIAnimationLerp::UIAnimationLerp Deserialize<UIAnimationLerp::UIAnimationLerp>(const char* text);

// Value equality of property entries: floats compare as numbers (so -0 equals 0 and NaN equals
// nothing), colours as words, strings by their bytes with case.
inline bool PropertyValueEquals(bool a, bool b) { return a == b; }
inline bool PropertyValueEquals(int a, int b) { return a == b; }
inline bool PropertyValueEquals(unsigned int a, unsigned int b) { return a == b; }
inline bool PropertyValueEquals(float a, float b) { return a == b; }
inline bool PropertyValueEquals(const Colour& a, const Colour& b) { return a.PlatformColour() == b.PlatformColour(); }
inline bool PropertyValueEquals(const AsciiString& a, const AsciiString& b)
{
    return a.GetLength() == b.GetLength() && a.Equals(b);
}
inline bool PropertyValueEquals(const _Vector2<float>& a, const _Vector2<float>& b) { return a.x == b.x && a.y == b.y; }
inline bool PropertyValueEquals(const _Vector3<float>& a, const _Vector3<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool PropertyValueEquals(const _Vector4<float>& a, const _Vector4<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool PropertyValueEquals(const ComponentRotation& a, const ComponentRotation& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace Plinth
