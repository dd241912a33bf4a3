// string-table-compiler <source.txt> <output folder> <header path>
// Writes the header file at <output folder>/<header path> and one language file per declared language
// beside it, named from the header path as the engine names them.

#include "tools/string_table_compiler/string_table_compiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr,
                     "usage: %s <source.txt> <output folder> <header path, e.g. Strings/menu_header.str>\n",
                     argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    StringTableCompiler::Source source;
    std::string error;
    if (!StringTableCompiler::ParseSource(text, source, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!StringTableCompiler::WriteTable(source, argv[2], argv[3], error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
