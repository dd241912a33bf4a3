#pragma once

namespace Plinth
{
namespace Linux
{

// Reads an environment variable; the default is getenv. Tests pass their own.
using EnvironmentReader = const char* (*)(const char* name);

} // namespace Linux
} // namespace Plinth
