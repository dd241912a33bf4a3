#pragma once

#include <string>

namespace AssetPacker
{

// Writes every file below `folder` into a new zip archive at `archivePath`, deflated and encrypted with
// AES-256 under `password`, names relative to the folder with "/" separators. Sub-folders get their own
// entries ahead of their contents; the archive's folder is created when missing. The archive appears complete
// or not at all: libzip writes a temporary file and renames it when it closes. On failure `error` (when
// given) says why.
bool PackFolder(const std::string& folder, const std::string& archivePath, const std::string& password,
                std::string* error = nullptr);

} // namespace AssetPacker
