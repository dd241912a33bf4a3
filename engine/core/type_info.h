#pragma once

#include "engine/core/interlocked.h"

// Per-type integer ids standing in for run-time type information. Ids come from one process-wide
// counter in the order the source files' static initialisers run, so they only tell types apart
// within one run and are never stored.

namespace Plinth
{
// The next id from the process-wide counter; the first id handed out is 1.
unsigned __INIT_TYPE_ID();

// Counts the engine source files built for the GLES2 back end: each one bumps it once from its
// static initialiser. A module built for another back end would leave it short.
extern volatile unsigned RENDERING_API_mismatch_between_modules___shouldnt_be_GLES2;

template <typename T>
struct TypeInfo
{
    // 0 until assigned; a non-zero value is the one-time guard.
    static inline volatile unsigned ID = 0;

    // Assigns the id once, even when several threads (or a static initialiser and a first use
    // in another file's initialiser) race for it; a losing candidate id is simply skipped.
    static unsigned Init()
    {
        unsigned id = Interlocked::Load(&ID);
        if (id != 0)
            return id;
        const unsigned candidate = __INIT_TYPE_ID();
        const unsigned found = Interlocked::CAS(&ID, candidate, 0u);
        return found == 0 ? candidate : found;
    }

    // The id, assigning it first if no static initialiser has done so yet (a use from another
    // file's static initialiser can come before the owning file's).
    static unsigned Get()
    {
        const unsigned id = Interlocked::Load(&ID);
        return id != 0 ? id : Init();
    }
};

// What each source file's static initialiser does: assign the ids of the types it lists, then
// bump the rendering back end counter once.
template <typename... Types>
struct SourceFileTypeIds
{
    SourceFileTypeIds()
    {
        (TypeInfo<Types>::Init(), ...);
        Interlocked::Increment(&RENDERING_API_mismatch_between_modules___shouldnt_be_GLES2);
    }
};
} // namespace Plinth

#define PLINTH_TYPE_IDS_CONCAT2(a, b) a##b
#define PLINTH_TYPE_IDS_CONCAT(a, b) PLINTH_TYPE_IDS_CONCAT2(a, b)

// Placed once at namespace scope in each engine source file, listing the types whose ids the
// file uses (may be empty): PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::Job, Plinth::WorkerThread);
#define PLINTH_SOURCE_FILE_TYPE_IDS(...)                                                                     \
    namespace                                                                                                \
    {                                                                                                        \
    const ::Plinth::SourceFileTypeIds<__VA_ARGS__> PLINTH_TYPE_IDS_CONCAT(s_sourceFileTypeIds_, __COUNTER__);\
    }
