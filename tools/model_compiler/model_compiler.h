#pragma once

#include "engine/render/anim_data_file.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/skin_model_file.h"

#include <cstdint>
#include <string>
#include <vector>

// Compiles the text source of a model or an animation into the engine's chunk files: static models
// (".binmodel", "CorvaneMesh" 1.0), skinned models (".skinmodel", 2.0, with "SKINMODIFIER" and
// "BONES") and animation data (".animdata", "CorvaneAnimData" 1.0, with "MaterialAnim"). The engine
// only reads these formats, so the tests read the output back through the engine's readers. The
// source format is described at the top of model_compiler.cpp.
namespace ModelCompiler
{
// False with a message naming the line for anything the format does not allow.
bool Compile(const std::string& text, std::vector<uint8_t>& out, std::string& error);

// Compiles and replaces `outputPath` through a temporary file and a rename; creates folders.
bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error);

// The source of what the engine's reader read from a model or an animation: compiled
// again, it reads back the same (vertex records and every material field the formats can carry;
// animations as one key a bone a frame).
std::string DumpStatic(const Plinth::BinModelFile& model);
std::string DumpAnimation(const Plinth::AnimDataFile& animation);
// The prepared skinned model written out as triangle lists with each vertex's influences by bone
// name (at most three, as the reader keeps them; influences on the scene root are left to the reader).
std::string DumpSkinned(const Plinth::SkinModelFile& model);

// Reads a compiled file with the engine's reader and writes its dump; false for a file the
// reader refuses or of another kind.
bool DumpFile(const std::string& path, std::string& out, std::string& error);
} // namespace ModelCompiler
