#pragma once

// The holder of the game's lazily made managers: one instance pointer per type, null until the
// first Create. Users read the pointer and call Create first when it is null.
template <typename T>
class Singleton
{
public:
    // Makes the instance when there is none; the instance either way.
    static T* Create()
    {
        if (instance == nullptr)
            instance = new T();
        return instance;
    }

    static bool Exists() { return instance != nullptr; }

    static void Destroy()
    {
        T* doomed = instance;
        instance = nullptr;
        delete doomed;
    }

    static inline T* instance = nullptr;
};
