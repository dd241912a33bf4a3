// Drives the local switches' reader over any document TinyXML accepts.

#include "game/core/local_settings.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error())
        return 0;
    Kelm::LocalSettings settings;
    // Reading alone writes nothing, so no file system is needed.
    settings.read(document);
    return 0;
}
