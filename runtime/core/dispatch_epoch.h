// A count of the changes a walk raising one event over many instances asks
// about between two handlers: an instance list or an object's event map, the
// current room, a pending room change, the profiler. A walk that finds the
// count as it was before a handler knows that none of them changed and asks
// none of them; when it moved, the walk asks each as it always did.
#pragma once

#include <cstdint>
#include <type_traits>

// Only the main thread, where handlers run, changes what it counts.
extern uint64_t g_DispatchEpoch;

inline void Dispatch_NoteChange() {
    ++g_DispatchEpoch;
}

// A global every store to which is such a change: it reads as the value it
// holds, and each store (a copy's too, as a scope putting an old value back
// makes) moves the count.
template <class T>
class DispatchWatched {
public:
    constexpr DispatchWatched(T value) : m_value(value) {}
    DispatchWatched(const DispatchWatched& other) = default;
    DispatchWatched& operator=(const DispatchWatched& other) { return *this = other.m_value; }
    DispatchWatched& operator=(T value) {
        m_value = value;
        Dispatch_NoteChange();
        return *this;
    }
    operator T() const { return m_value; }
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return m_value;
    }

private:
    T m_value;
};
