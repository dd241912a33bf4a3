#pragma once

namespace Plinth
{
// Makes the device facts the string tables' source of the device language, so tables pick their
// language from the LANGUAGE fact and follow it when it changes.
void InstallDevicePropertiesLanguageSource();
} // namespace Plinth
