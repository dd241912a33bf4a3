/*
 * URLs and composed mails are handed to the system's opener, and crash reporting is started at
 * launch. ComposeEmail only builds a mailto URL and passes it to Web::OpenUrl, so mail goes
 * through the same check as a link. StartCrashReporting gathers its details from the running
 * application and, through ReadTweaks, from an optional file in the bundle before it installs the
 * handler.
 */
#include "engine/platform/web_helpers.h"

#include "engine/core/binary_xml.h"
#include "engine/core/type_info.h"
#include "engine/platform/http_url.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/crash_handler.h"
#include "engine/platform/linux/open_url.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/platform_log.h"

#include <tinyxml.h>

#include <strings.h>

#include <fstream>
#include <sstream>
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
    // One buffer serves both Encode calls; each result is appended to the URL before the next call
    // is given the buffer again.
    std::string encoded;
    url += "?subject=";
    url += Url::Encode(subject, encoded, false, false);
    url += "&body=";
    url += Url::Encode(body, encoded, false, false);
    return Web::OpenUrl(url.c_str());
}

bool CrashReportStartup::ReadTweaks(const char* path, std::string& email, std::string& userName)
{
    if (path == nullptr)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    // Through the engine's loader, which refuses a document nested too deep for the parser.
    TiXmlDocument document;
    if (!LoadFileFromMemory(document, text.data(), text.size()))
        return false;
    // Walks top-level siblings only. A later element of the same name replaces an earlier one, and
    // a name that is not found leaves the caller's string as it was.
    for (const TiXmlElement* element = document.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        const char* value = element->Attribute("value");
        if (value == nullptr)
            continue;
        if (strcasecmp(element->Value(), "email") == 0)
            email = value;
        else if (strcasecmp(element->Value(), "username") == 0)
            userName = value;
    }
    return true;
}

void CrashReportStartup::StartCrashReporting()
{
    static bool s_started = false;
    if (s_started)
        return;
    // Set before the application is looked up, so a call made too early uses up the only start:
    // later calls return without a log line.
    s_started = true;
    Linux::Application* application = Linux::Application::GetShared();
    if (application == nullptr)
    {
        PlatformLog("grave-runner: crash reports are off (no application is running)");
        return;
    }
    Linux::CrashReportDetails details;
    details.m_folder = application->GetCachesPath() + "/crashes";
    details.m_version = Linux::GetBundleVersion();
    // The developer's override file; without it reports carry no e-mail or user name.
    ReadTweaks((application->GetBundlePath() + "/tweaks.xml").c_str(), details.m_email, details.m_userName);
    if (!Linux::InstallCrashHandler(details))
        PlatformLog("grave-runner: crash reports are off (their folder cannot be made)");
}

} // namespace Plinth
