// locale-builder --output <folder> <source folder>
// Compiles likely-subtags.txt, m49-regions.txt and language-subtag-registry.txt from the source folder into
// likelySubtags.dat, m49lookup.dat and language-subtag-registry.dat in the output folder.
#include "tools/locale_builder/locale_builder.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: locale-builder --output <folder> <source folder>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string sources;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--output") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strncmp(argument, "--output=", 9) == 0)
            output = argument + 9;
        else if (argument[0] == '-' || !sources.empty())
            return Usage();
        else
            sources = argument;
    }
    if (output.empty() || sources.empty())
        return Usage();

    std::string error;
    if (!LocaleBuilder::BuildLocaleFolder(sources, output, &error))
    {
        std::fprintf(stderr, "locale-builder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
