/*
 * Implements CriticalSection as thin calls onto one pthread mutex.
 */
#include "engine/core/critical_section.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Set before pthread_mutex_init reads it; a default mutex does not promise that its owner can
    // lock it again.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CriticalSection::Enter()
{
    pthread_mutex_lock(&m_mutex);
}

void CriticalSection::Leave()
{
    pthread_mutex_unlock(&m_mutex);
}
} // namespace Plinth
