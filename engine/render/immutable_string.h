#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

#include <cstddef>
#include <string>

namespace Plinth
{
// A value that never changes after construction, shared by reference: copies of whatever holds it
// (effect property definitions, vertex-element names) copy one pointer instead of the text.
template <typename T>
class Immutable : public virtual ReferenceCounter
{
public:
    explicit Immutable(const T& value) : m_value(value) {}
    explicit Immutable(T&& value) : m_value(static_cast<T&&>(value)) {}

    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    const T& Get() const { return m_value; }

private:
    const T m_value;
};

using ImmutableString = Immutable<std::string>;

// Null for a null text.
SmartPtr<ImmutableString> MakeImmutableString(const char* text);

// Byte-string order of effect and property names: memcmp over the shorter length, then the shorter
// name first. Negative, 0 or positive. A null text reads as empty.
int CompareNameBytes(const char* a, size_t aLength, const char* b, size_t bLength);
// The same over a shared name (null reads as empty) and a C string.
int CompareNameBytes(const SmartPtr<ImmutableString>& a, const char* b);
int CompareNameBytes(const SmartPtr<ImmutableString>& a, const SmartPtr<ImmutableString>& b);
} // namespace Plinth
