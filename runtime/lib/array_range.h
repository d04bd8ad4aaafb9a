// The offset-and-length rule shared by every range builtin: where the walk
// starts, which way it goes and how many elements it visits.
#pragma once

struct ArrayRange {
    int start;   // index of the first element visited
    int step;    // +1 forwards, -1 backwards
    int count;   // elements visited
};

// length is the array's length; offset and count default to 0 and length.
ArrayRange Array_ResolveRange(int length, bool hasOffset, double offset, bool hasCount, double count);
