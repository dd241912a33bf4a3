// Feeds arbitrary bytes to the XML loader. Inputs are forced to start with the binary magic half of the
// time so the bxml reader, not only the text parser, sees most of the inputs.

#include "engine/core/binary_xml.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    std::vector<char> bytes;
    if (data[0] & 1)
    {
        bytes.assign({'b', 'x', 'm', 'l'});
    }
    bytes.insert(bytes.end(), data + 1, data + size);
    TiXmlDocument document;
    LoadFileFromMemory(document, bytes.data(), bytes.size());
    return 0;
}
