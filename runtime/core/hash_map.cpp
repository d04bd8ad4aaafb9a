#include "runtime/core/hash_map.h"

#include <atomic>

uint32_t CHashMap_NewLayout() {
    // Maps are made on every thread; only distinctness matters, not order.
    static std::atomic<uint32_t> next{0};
    return next.fetch_add(0x10000u, std::memory_order_relaxed);
}
