// asset-packer --password <text> --output <archive> <folder>
// Packs the folder into an encrypted asset archive (normally assets.zip).
#include "tools/asset_packer/asset_packer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Status 2 marks a command line that cannot be used, which keeps it apart from the 1 that main
// returns when packing fails.
int Usage()
{
    std::fprintf(stderr, "usage: asset-packer --password <text> --output <archive> <folder>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string password;
    std::string output;
    std::string folder;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        // The bound check keeps ++i inside argv. A trailing "--password" without a value fails it,
        // drops through to the '-' branch and ends in the usage text.
        if (std::strcmp(argument, "--password") == 0 && i + 1 < argc)
            password = argv[++i];
        else if (std::strncmp(argument, "--password=", 11) == 0)
            password = argument + 11;
        else if (std::strcmp(argument, "--output") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strncmp(argument, "--output=", 9) == 0)
            output = argument + 9;
        else if (argument[0] == '-' || !folder.empty())
            return Usage();
        else
            folder = argument;
    }
    // An empty value such as "--output=" is refused here just like an option that was left out.
    if (password.empty() || output.empty() || folder.empty())
        return Usage();

    std::string error;
    if (!AssetPacker::PackFolder(folder, output, password, &error))
    {
        std::fprintf(stderr, "asset-packer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
