#pragma once

// Where the sandboxes keep their files: "sandbox/" under the documents folder (what must last,
// such as unfinished purchases) and under the caches folder (records a run leaves). The running
// application's folders unless set; tests set temporary ones.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plinth
{
namespace Kits
{
// Empty texts go back to the application's folders.
void SetSandboxFolders(const std::string& documents, const std::string& caches);
// Changes with every SetSandboxFolders, so a path made from the folders can be kept until then.
uint64_t SandboxFoldersVersion();
// The folder, made private (0700) on the way when missing; empty when there is no folder to use.
std::string SandboxDocumentsFolder();
std::string SandboxCachesFolder();
// The caches folder itself, where the providers keep what they may download again; empty when
// there is none.
std::string CachesFolder();
// Replaces the file through a temporary file and a rename, both private (0600), so a crash leaves
// the old or the new file whole. False when it could not be written.
bool WriteSandboxFile(const std::string& path, const std::string& content);
// Reads the whole file; false when it cannot be read.
bool ReadSandboxFile(const std::string& path, std::string& content);
// The same for a file from outside: false too when it holds more than `limit` bytes.
bool ReadSandboxFile(const std::string& path, std::string& content, size_t limit);
// Appends one line to a record the run leaves under the caches' sandbox folder; false when it
// could not be written or the line would break the record's lines.
bool AppendSandboxRecord(const char* file, const std::string& line);
} // namespace Kits
} // namespace Plinth
