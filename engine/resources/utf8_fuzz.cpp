// Drives the UTF-8 conversions and the whole shaper with arbitrary bytes. Decoding then encoding must
// stay inside the buffers it is given, report the lengths it promises, and the shaper must always hand
// back well-formed UTF-8.

#include "engine/resources/arabic_string_shaper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool IsWellFormed(const unsigned char* p)
{
    while (*p != 0)
    {
        int length = *p < 0x80             ? 1
                     : (*p & 0xE0) == 0xC0 ? 2
                     : (*p & 0xF0) == 0xE0 ? 3
                     : (*p & 0xF8) == 0xF0 ? 4
                                           : 0;
        if (length == 0)
            return false;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);

    // A given length, into exactly that many units.
    std::vector<uint32_t> units(size + 1);
    ICU::UErrorCode error = ICU::U_ZERO_ERROR;
    int32_t count = -1;
    ICU::StrFromUTF8Lenient(units.data(), length, &count, bytes, length, &error);
    if (ICU::U_FAILURE(error) || count < 0 || count > length)
        std::abort();
    for (int32_t i = 0; i < count; ++i)
    {
        if (units[i] > 0xFFFF)
            std::abort();
    }

    // Back to UTF-8 at every capacity from too small to enough: the reported length never changes.
    int32_t needed = -1;
    error = ICU::U_ZERO_ERROR;
    ICU::StrToUTF8WithSub(nullptr, 0, &needed, units.data(), count, 0xFFFD, nullptr, &error);
    if (needed < 0 || needed > 3 * count)
        std::abort();
    for (int32_t capacity : {needed / 2, needed, needed + 1})
    {
        std::vector<char> out(static_cast<size_t>(capacity) + 1, 0x55);
        int32_t written = -1;
        error = ICU::U_ZERO_ERROR;
        ICU::StrToUTF8WithSub(out.data(), capacity, &written, units.data(), count, 0xFFFD, nullptr, &error);
        if (written != needed || out[static_cast<size_t>(capacity)] != 0x55)
            std::abort();
    }

    // Zero-terminated, and through the shaper.
    const std::string text(bytes, size);
    char* shaped = nullptr;
    if (!Plinth::ArabicStringShaper::GetInstance()->ShapeString(text.c_str(), &shaped) || shaped == nullptr)
        std::abort();
    if (!IsWellFormed(reinterpret_cast<const unsigned char*>(shaped)))
        std::abort();
    delete[] shaped;
    return 0;
}
