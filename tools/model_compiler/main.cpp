// model-compiler <source.txt> <output.binmodel|.skinmodel|.animdata>
// model-compiler --dump <file.binmodel|.animdata>
// Writes the model or animation chunk file the engine reads from the text source, or prints the
// source of what the engine reads from a compiled static model or animation.

#include "tools/model_compiler/model_compiler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--dump")
    {
        std::string text;
        std::string error;
        if (!ModelCompiler::DumpFile(argv[2], text, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <source.txt> <output>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ModelCompiler::CompileFile(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
