#include "engine/platform/linux/options.h"

namespace Plinth
{
namespace Linux
{

// The bundle has no information file to read it from; this is the one launch image setting.
const char* GetLaunchImageFile()
{
    return "Default";
}

} // namespace Linux
} // namespace Plinth
