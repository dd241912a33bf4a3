/*
 * Builds shared names and orders them; the shared-name overloads reduce their arguments to pointer
 * and length, then defer to the raw-byte one.
 */
#include "engine/render/immutable_string.h"

#include <cstring>

namespace Plinth
{
SmartPtr<ImmutableString> MakeImmutableString(const char* text)
{
    // Constructing std::string from null is undefined, so null stops here.
    if (text == nullptr)
        return SmartPtr<ImmutableString>();
    return SmartPtr<ImmutableString>(new ImmutableString(std::string(text)));
}

int CompareNameBytes(const char* a, size_t aLength, const char* b, size_t bLength)
{
    const size_t shorter = aLength < bLength ? aLength : bLength;
    // A zero length skips memcmp, so a null pointer may accompany it.
    if (shorter > 0)
    {
        const int bytes = std::memcmp(a, b, shorter);
        if (bytes != 0)
            return bytes;
    }
    // "ab" against "abc" ties over 2 bytes, then 2 < 3 gives -1.
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

int CompareNameBytes(const SmartPtr<ImmutableString>& a, const char* b)
{
    const char* aText = a ? a->Get().data() : "";
    const size_t aLength = a ? a->Get().size() : 0;
    const char* bText = b ? b : "";
    // strlen stops at b's first zero byte; a's stored length counts embedded ones.
    return CompareNameBytes(aText, aLength, bText, std::strlen(bText));
}

int CompareNameBytes(const SmartPtr<ImmutableString>& a, const SmartPtr<ImmutableString>& b)
{
    // A null pointer thus equals a shared empty string.
    const char* aText = a ? a->Get().data() : "";
    const size_t aLength = a ? a->Get().size() : 0;
    const char* bText = b ? b->Get().data() : "";
    const size_t bLength = b ? b->Get().size() : 0;
    return CompareNameBytes(aText, aLength, bText, bLength);
}
} // namespace Plinth
