// uiscreen-dump <file.uiscreen>
// Prints the file's canonical text; a damaged file prints what was read, then a message on the
// error stream, and exits with 1.

#include "tools/screen_dump/screen_dump.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <file.uiscreen>\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::string text;
    std::string message;
    const bool whole = ScreenDump::Dump(bytes, text, message);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!whole)
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], message.c_str());
        return 1;
    }
    return 0;
}
