#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles the text source of a string table into the engine's header and language files. The source
// format is described at the top of string_table_compiler.cpp.
namespace StringTableCompiler
{
struct Language
{
    std::string tag;
    std::string fileNamePart;
    std::string name;
};

struct Entry
{
    std::string key;
    std::vector<std::string> texts; // one per language, in the order the languages were declared
    unsigned int line = 0;
};

struct Source
{
    std::string identity; // at most 64 bytes; padded with zeros in the files
    std::vector<Language> languages;
    std::vector<Entry> entries; // in source order: the record order of the language files
};

// False with a message naming the line for anything the format does not allow.
bool ParseSource(const std::string& text, Source& out, std::string& error);

// The file images. Version 3 of the format: header and language files share the 72-byte block with the
// source's identity.
std::vector<unsigned char> WriteHeaderFile(const Source& source);
std::vector<unsigned char> WriteLanguageFile(const Source& source, size_t languageIndex);

// Splits a header path around its last "header" (any case); the language file of a language is
// prefix + its file-name part + suffix. Matches the engine's reader.
void FileNameTemplate(const std::string& headerPath, std::string& prefix, std::string& suffix);

// Writes the header under outputDirectory/headerPath and every language file beside it by the template,
// each through a temporary file and a rename. Creates missing folders.
bool WriteTable(const Source& source, const std::string& outputDirectory, const std::string& headerPath,
                std::string& error);
} // namespace StringTableCompiler
