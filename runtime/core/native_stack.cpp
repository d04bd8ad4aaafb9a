#include "runtime/core/native_stack.h"

#include <pthread.h>

#include <cstdint>
#include <limits>

namespace {

// The lowest address of this thread's stack, asked once per thread (for the
// main thread the system reads its memory map to answer); 0 when unknown.
uintptr_t StackLowEnd() {
    static thread_local uintptr_t low = 0;
    static thread_local bool known = false;
    if (known) return low;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &base, &size) == 0) low = reinterpret_cast<uintptr_t>(base);
        pthread_attr_destroy(&attributes);
    }
    known = true;
    return low;
}

}  // namespace

// The frame's own address, not a local's: under the address sanitizer a
// local may live on a stack of the sanitizer's making.
size_t NativeStack_Left() {
    const uintptr_t low = StackLowEnd();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (low == 0) return std::numeric_limits<size_t>::max();
    return here > low ? here - low : 0;
}
