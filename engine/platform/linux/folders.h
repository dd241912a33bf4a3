#pragma once

// Where the application's bundle, documents and caches live. Paths have no trailing "/".

#include "engine/platform/linux/environment.h"

#include <string>

namespace Plinth
{
namespace Linux
{

struct Options;

struct Folders
{
    std::string m_bundle;
    std::string m_documents;
    std::string m_caches;
};

// The options win; otherwise documents is $XDG_DATA_HOME/grave-runner and caches
// $XDG_CACHE_HOME/grave-runner, where an unset, empty or relative variable means the XDG default
// ($HOME/.local/share, $HOME/.cache; the password database's home when HOME is unset). The bundle
// defaults to the built content folder. Nothing is created here.
Folders ResolveFolders(const Options& options, EnvironmentReader environment = nullptr);
// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

} // namespace Linux
} // namespace Plinth
