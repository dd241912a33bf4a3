/*
 * Decides from the sandbox's list of installed apps whether a URL can be opened, and opens one by
 * appending it to a record file.
 */
#include "engine/platform/kits/store/application_urls.h"

#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/store_sandbox.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Plinth
{
namespace Kits
{
bool Application::CanOpenUrl(const char* url)
{
    if (url == nullptr)
        return false;
    const char* colon = std::strchr(url, ':');
    // Both "maps" and ":x" lack a scheme.
    if (colon == nullptr || colon == url)
        return false;
    const std::string scheme(url, colon);
    const std::vector<std::string>& installed = StoreSandbox::Get().GetAnswers().installedApps;
    return std::find(installed.begin(), installed.end(), scheme) != installed.end();
}

bool Application::OpenUrl(const char* url)
{
    // The application opened is a line of the record the run leaves.
    return CanOpenUrl(url) && AppendSandboxRecord("opened_apps.txt", url);
}
} // namespace Kits
} // namespace Plinth
