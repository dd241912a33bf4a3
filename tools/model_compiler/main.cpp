// model-compiler <source.txt> <output.binmodel|.skinmodel|.animdata>
// Writes the model or animation chunk file the engine reads from the text source.

#include "tools/model_compiler/model_compiler.h"

#include <cstdio>

int main(int argc, char** argv)
{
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
