// uiscreen-dump [--tree <project folder>] <file.uiscreen>
// Prints the file's canonical text; a damaged file prints what was read, then a message on the
// error stream, and exits with 1. With --tree it prints the definition tree the engine builds from
// the file instead, with the SKUs and component definitions of the project in the folder (the one
// holding "SkuLayout.xml").

#include "tools/screen_dump/screen_dump.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/project_configuration_xml.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    const bool tree = argc == 4 && std::strcmp(argv[1], "--tree") == 0;
    if (argc != 2 && !tree)
    {
        std::fprintf(stderr, "usage: %s [--tree <project folder>] <file.uiscreen>\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "%s: cannot read\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::string text;
    std::string message;
    bool whole = false;
    if (tree)
    {
        using namespace Plinth;
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        FileSystem_Direct* folder = new FileSystem_Direct();
        folder->Initialise(argv[2], true);
        FileManager::GetInstance()->AddSystem(folder, 0x64756d70u, 5);
        UserInterfaceManager manager;
        if (manager.Init("SkuLayout.xml", AsciiString("~default")) != 0)
        {
            std::fprintf(stderr, "%s: cannot read SkuLayout.xml\n", argv[2]);
            return 1;
        }
        whole = ScreenDump::DumpTree(bytes, text, message);
        manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(folder);
    }
    else
    {
        whole = ScreenDump::Dump(bytes, text, message);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!whole)
    {
        std::fprintf(stderr, "%s: %s\n", path, message.c_str());
        return 1;
    }
    return 0;
}
