#include "engine/platform/kits/store/application_urls.h"

#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/platform/platform_log.h"

#include <algorithm>
#include <cstring>
#include <fstream>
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
    if (colon == nullptr || colon == url)
        return false;
    const std::string scheme(url, colon);
    const std::vector<std::string>& installed = StoreSandbox::Get().GetAnswers().installedApps;
    return std::find(installed.begin(), installed.end(), scheme) != installed.end();
}

bool Application::OpenUrl(const char* url)
{
    if (!CanOpenUrl(url) || std::strpbrk(url, "\r\n") != nullptr)
        return false;
    // The application opened is a line of the record the run leaves.
    const std::string folder = SandboxCachesFolder();
    if (folder.empty())
        return false;
    std::ofstream out(folder + "/opened_apps.txt", std::ios::app);
    out << url << '\n';
    if (!out.flush())
    {
        PlatformLog("Sandbox store: opened_apps.txt cannot be written");
        return false;
    }
    return true;
}
} // namespace Kits
} // namespace Plinth
