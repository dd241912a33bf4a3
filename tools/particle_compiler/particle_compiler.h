#pragma once

#include "engine/platform/particles/ptc_format.h"

#include <string>

// Compiles the text source of a particle file into the kit's file model, which the kit's own writer
// turns into ".ptc" bytes. The source format is described at the top of particle_compiler.cpp.
namespace ParticleCompiler
{
// False with a message naming the line for anything the format or the file's limits do not allow.
bool ParseSource(const std::string& text, Plinth::Ptc::File& out, std::string& error);

// Parses, writes and replaces `outputPath` through a temporary file and a rename; creates folders.
bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error);
} // namespace ParticleCompiler
