#pragma once

namespace Plinth
{
// The number shown on the application's icon. This platform has no icon badge, so the number is
// only kept, for whoever asks, and logged when it changes hands.
void SetApplicationIconBadgeNumber(int number);
int GetApplicationIconBadgeNumber();
} // namespace Plinth
