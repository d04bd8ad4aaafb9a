// What the debug overlay shows of audio: the engine's sources and emitter
// census for its audio window, and the lines of the sync-group overlay.
// Main thread; with audio off there is nothing to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ALSourceRow;

// The engine's source rows (al.h); false, with none, when there is no source,
// no device, or audio is off.
bool Audio_GetSourceSnapshot(std::vector<ALSourceRow>& rows);
// The emitter census: the slots in use; *highest the highest index in use
// (-1 when none), *total the slot count. 0, -1 and 0 with audio off.
int32_t Audio_GetEmitterStats(int32_t* highest, int32_t* total);

// One line of the sync-group overlay: a text in its colour (0xBBGGRR), or,
// when the text is empty, a row of `bars` bars (one per queued block), the
// first with a red marker at `fill` of its width.
struct AudioOverlayLine {
    std::string text;
    uint32_t colour = 0xFFFFFF;
    int32_t bars = 0;
    float fill = 0.0f;
};

// The audio window's rows: the emitter census, then one row per source.
std::vector<std::string> Audio_DebugWindowRows();
// The sync-group overlay's lines for the group audio_sync_group_debug chose.
std::vector<AudioOverlayLine> Audio_SyncGroupDebugLines();

// The last block the mixer put out, interleaved, and its channel count; false
// while none was seen, or where another observer of the mixer listens. The
// first call starts the watching, so the window's first look shows nothing.
bool Audio_LastMixedBlock(std::vector<float>& samples, int32_t& channels);
