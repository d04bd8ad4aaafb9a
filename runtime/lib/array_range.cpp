/*
 * Turns a script's optional offset and count into a clamped start, direction and number of visits.
 */
#include "runtime/lib/array_range.h"

#include <algorithm>

ArrayRange Array_ResolveRange(int length, bool hasOffset, double offset, bool hasCount, double count) {
    double L = length;
    double o = hasOffset ? offset : 0.0;
    double n = hasCount ? count : L;
    double start = o >= 0 ? std::min(o, L) : std::max(o + L, 0.0);
    ArrayRange range{(int)start, 1, 0};
    double available;
    if (n >= 0) {
        available = L - (int)start;
    } else {
        // A negative count walks backwards: length 5, offset -2, count -3 visits 3, 2, 1.
        range.step = -1;
        n = -n;
        available = (int)start + 1;
    }
    double visited = std::min(n, available);
    range.count = visited > 0 ? (int)visited : 0;
    // Length 5, offset 5, count -3 becomes start 4, count 2.
    if (range.step < 0 && range.start >= length && range.count > 0) {
        // The position at the end holds no element.
        range.start = length - 1;
        --range.count;
    }
    return range;
}
