// screen-compiler <project folder> <source.screen.xml> <output.uiscreen> [--little-endian]
// The project folder is the one holding "SkuLayout.xml": either the content source's UI folder
// ("content/ui", with its components/, widget_components/ and game_components/) or the staged content
// folder of a build, where the definitions lie under the project's root path.
#include "tools/screen_compiler/screen_compiler.h"

#include "engine/core/file_manager.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/project_configuration_xml.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

// Exits with 2 for a wrong command line, 1 when a step fails and 0 once the output is written.
int main(int argc, char** argv)
{
    using namespace Plinth;
    // The flag counts only as the last of exactly four arguments. Four arguments with any other
    // word in that place leave `little` false and `argc` at 5, so the next test prints the usage
    // text.
    const bool little = argc == 5 && std::strcmp(argv[4], "--little-endian") == 0;
    if (argc != 4 && !little)
    {
        std::fprintf(stderr,
                     "usage: %s <project folder> <source.screen.xml> <output.uiscreen> [--little-endian]\n"
                     "  the project folder holds SkuLayout.xml: the source's content/ui or a staged content folder\n",
                     argv[0]);
        return 2;
    }
    std::ifstream input(argv[2], std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[2]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string source((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());

    ComponentDefinitionXml::Install();
    LatticeProjectConfigurationXml::Install();
    std::string message;
    IFileSystem* folder = ScreenCompiler::MountProject(argv[1], message);
    if (folder == nullptr)
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    UserInterfaceManager manager;
    if (manager.Init("SkuLayout.xml", AsciiString("~default")) != 0)
    {
        std::fprintf(stderr, "%s: cannot read SkuLayout.xml\n", argv[1]);
        FileManager::GetInstance()->RemoveSystem(folder);
        return 1;
    }
    std::string bytes;
    // The result is kept rather than tested at once, so the manager is destroyed and the folder
    // unmounted on both outcomes, in the reverse of the order they were set up.
    const bool ok = ScreenCompiler::Compile(source, bytes, message, little);
    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(folder);
    if (!ok)
    {
        std::fprintf(stderr, "%s: %s\n", argv[2], message.c_str());
        return 1;
    }
    // Opened only after a successful compile, so a faulty source leaves an existing output file as
    // it was. A path that cannot be opened puts the stream in its failed state, which the test
    // below reports.
    std::ofstream output(argv[3], std::ios::binary);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!output)
    {
        std::fprintf(stderr, "%s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
