#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles the locale text sources into the three blobs the engine's locale readers use in place. The
// source formats are described at the top of each source file in content/locale/.
namespace LocaleBuilder
{

// Source names inside the source folder and the blob names the engine looks for.
constexpr const char* LikelySubtagsSource = "likely-subtags.txt";
constexpr const char* M49Source = "m49-regions.txt";
constexpr const char* RegistrySource = "language-subtag-registry.txt";
constexpr const char* LikelySubtagsBlob = "likelySubtags.dat";
constexpr const char* M49Blob = "m49lookup.dat";
constexpr const char* RegistryBlob = "language-subtag-registry.dat";

// Each builder turns one source text into its blob. On failure `error` (when given) names the line and
// the fault, and `blob` is left empty. Data that would make the engine's lookups ambiguous or circular
// (duplicate keys, unknown or cyclic containers, cyclic preferred values) is refused here.
bool BuildLikelySubtags(const std::string& source, std::vector<uint8_t>& blob, std::string* error = nullptr);
bool BuildM49Lookup(const std::string& source, std::vector<uint8_t>& blob, std::string* error = nullptr);
bool BuildSubtagRegistry(const std::string& source, std::vector<uint8_t>& blob, std::string* error = nullptr);

// Builds all three blobs from the sources in `sourceFolder` into `outputFolder` (created when missing).
// Nothing is written unless every source compiles; each file is written beside its target and renamed
// over it, so a reader sees the old blob or the new one.
bool BuildLocaleFolder(const std::string& sourceFolder, const std::string& outputFolder,
                       std::string* error = nullptr);

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* error = nullptr);

} // namespace LocaleBuilder
