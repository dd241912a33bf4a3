// Reads arbitrary bytes as a project configuration, then copies what was read.

#include "engine/ui/definitions/project_configuration_xml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plinth::LatticeProjectConfiguration configuration;
    Plinth::LatticeProjectConfigurationXml::LoadFromMemory(reinterpret_cast<const char*>(data), size,
                                                           configuration);
    Plinth::LatticeProjectConfiguration copy;
    copy.Set(configuration);
    return 0;
}
