#pragma once

#include "engine/core/value_handles.h"

#include <json/value.h>

// The online settings (a JSON tree) as the tuning's value handles read them: a read-only copy of
// the tree whose members, numbers and texts answer as the handles ask. Writes are ignored. A value
// that does not fit what is asked for (a text read as a number, a number past an int read as an
// int) answers the caller's default, so outside input never throws or wraps.
Plinth::SmartConstValue MakeSettingsTree(const Json::Value& tree);
