// particle-compiler <source.txt> <output.ptc>
// Writes the particle file the kit reads from the text source.

#include "tools/particle_compiler/particle_compiler.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <source.txt> <output.ptc>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ParticleCompiler::CompileFile(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
