// Drives the local switches' reader over any document TinyXML accepts.

#include "game/core/local_settings.h"

#include "engine/core/binary_xml.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    if (!ParseXmlText(document, reinterpret_cast<const char*>(data), size))
        return 0;
    Kelm::LocalSettings settings;
    // Reading alone writes nothing, so no file system is needed.
    settings.read(document);
    return 0;
}
