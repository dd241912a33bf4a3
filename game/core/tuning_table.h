#pragma once

#include "game/core/configuration.h"

// One registration of the tuning registry: the name the tuning file uses, the variable it drives
// and its group. Group 7 (the particle templates) goes to the plain set, every other group to the
// flagged one.
struct TuningEntry
{
    const char* name;
    float* target;
    int group;
};

constexpr int c_tuningEntryCount = 413;
extern const TuningEntry c_tuningEntries[c_tuningEntryCount];
