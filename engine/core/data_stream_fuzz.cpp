// Drives the data-stream readers with arbitrary bytes in both byte orders: string lengths, vector counts
// and typed values taken from the input must never read outside it or allocate beyond it.

#include "engine/core/ascii_string.h"
#include "engine/core/boolean.h"
#include "engine/core/data_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu)
    {
        return 0;
    }
    // The first byte picks the byte order and the order of reads; the rest is the stream.
    const unsigned int marker = (data[0] & 1) ? Plinth::Endian::Big : Plinth::Endian::Little;
    Plinth::DataStreamReader reader(data + 1, static_cast<unsigned int>(size - 1), marker);
    unsigned int choice = data[0] >> 1;
    // Every read consumes at least one byte or overruns, so this loop is bounded by the input size.
    for (std::size_t step = 0; step < size + 1 && !reader.HasOverrun(); ++step)
    {
        switch ((choice + step) % 7)
        {
        case 0:
        {
            std::string text;
            reader >> text;
            break;
        }
        case 1:
        {
            Plinth::AsciiString text;
            reader >> text;
            break;
        }
        case 2:
        {
            std::vector<unsigned short> values;
            reader >> values;
            break;
        }
        case 3:
        {
            Plinth::Boolean value;
            reader >> value;
            break;
        }
        case 4:
        {
            std::uint64_t value = 0;
            reader >> value;
            break;
        }
        case 5:
        {
            float value = 0;
            reader >> value;
            break;
        }
        default:
        {
            unsigned char block[3];
            reader.ReadBytes(block, sizeof(block));
            break;
        }
        }
    }
    if (reader.GetPosition() > reader.GetSize())
    {
        __builtin_trap();
    }
    return 0;
}
