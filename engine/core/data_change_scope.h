#pragma once

namespace Plinth
{
// Marks the calling thread as carrying a change of shown data for the scope's life: a value
// written into a data source, what its bindings set in turn (a sprite frame looked up by name), and
// a text whose words changed shaped, meshed and clipped again. Those allocate; the heap counter
// books what is allocated in such a scope apart, so a frame's statistics list it with its source
// instead of mixing it into the frame's own count.
class DataChangeScope
{
public:
    // An inactive scope books nothing: for work that is a rebuild's only some of the time.
    explicit DataChangeScope(bool active = true);
    ~DataChangeScope();
    DataChangeScope(const DataChangeScope&) = delete;
    DataChangeScope& operator=(const DataChangeScope&) = delete;

    // Whether the calling thread is inside such a scope now.
    static bool IsActive();

private:
    bool m_active;
};
} // namespace Plinth
