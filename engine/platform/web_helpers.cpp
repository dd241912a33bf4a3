#include "engine/platform/web_helpers.h"

#include "engine/core/type_info.h"
#include "engine/platform/http_url.h"
#include "engine/platform/linux/open_url.h"
#include "engine/platform/platform_log.h"

#include <string>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{

bool Web::OpenUrl(const char* url)
{
    return Linux::OpenUrl(url);
}

bool Email::ComposeEmail(const char* address, const char* subject, const char* body)
{
    std::string url = "mailto:";
    url += address != nullptr ? address : "";
    std::string encoded;
    url += "?subject=";
    url += Url::Encode(subject, encoded, false, false);
    url += "&body=";
    url += Url::Encode(body, encoded, false, false);
    return Web::OpenUrl(url.c_str());
}

void CrashReportStartup::StartCrashReporting()
{
    static bool s_started = false;
    if (s_started)
        return;
    s_started = true;
    PlatformLog("grave-runner: crash reporting is off (no crash-report client on Linux)");
}

} // namespace Plinth
