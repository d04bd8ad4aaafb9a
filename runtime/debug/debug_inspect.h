// The link's inspection requests: the frame report (1), instances (7), the
// state report (11), data-structure pages (13) and element writes (17),
// buffer pages (16) and surface or texture pixels (18). Each reads its
// request body and writes its reply body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WireReader;
class WireWriter;

// The real frame rate of unpaused frames since the last frame report: at
// most 128 samples in the new game model, their sum and count in the old.
struct DebugFrameRateSamples {
    std::vector<float> values;
    double sum = 0;
    int32_t count = 0;
};
void DebugFrameRate_Sample(DebugFrameRateSamples& samples);

// What the replies read of the link.
struct DebugInspectContext {
    bool paused;
    DebugFrameRateSamples& samples;
    // The link's own buffers, left out of the memory figure.
    size_t receiveBufferSize;
    size_t replyBufferSize;
    // Set by the frame report: whether the main loop waits out each frame.
    bool framePacing;
};

void Debug_WriteFrameInfo(WireReader& in, WireWriter& out, DebugInspectContext& link);
void Debug_WriteStateReport(WireReader& in, WireWriter& out, const DebugInspectContext& link);
void Debug_WriteInstances(WireReader& in, WireWriter& out);
void Debug_WriteDataStructures(WireReader& in, WireWriter& out);
void Debug_SetDataStructureElement(WireReader& in, WireWriter& out);
void Debug_WriteBufferPages(WireReader& in, WireWriter& out);
void Debug_WriteTexturePixels(WireReader& in, WireWriter& out);
