#pragma once

#include <json/value.h>

namespace Plinth
{

// Per-device choices of the player that engine classes keep between runs, one JSON section per class
// named after it, in the file "PlinthUserDeviceSettings.json" of the first writable mount.
class UserDeviceSettings
{
public:
    static UserDeviceSettings* GetInstance();

    // The engine uses the process-wide instance; separate ones serve tools and tests.
    UserDeviceSettings();
    UserDeviceSettings(const UserDeviceSettings&) = delete;
    UserDeviceSettings& operator=(const UserDeviceSettings&) = delete;

    // Failures are silent for the callers that keep their defaults; the result says whether the file
    // was taken (load) or fully written (save). A file that is missing, damaged or not an object leaves
    // the document as it was.
    bool LoadSettings();
    bool SaveSettings();
    // Whether LoadSettings has run, whatever it found.
    bool IsLoaded() const { return m_loaded; }

    // The section, or a null value when it is missing (nothing is created).
    Json::Value GetSettings(const char* section) const;
    // Stores the section and saves, unless it already holds an equal value.
    void SetSettings(const char* section, const Json::Value& value);

private:
    bool m_loaded;
    // Null until a load succeeds; afterwards an object whose members are the sections.
    Json::Value m_root;
};

} // namespace Plinth
