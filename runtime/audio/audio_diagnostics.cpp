/*
 * Turns the state of the audio engine into text rows and coloured lines for the debug overlay.
 * Audio_DebugWindowRows builds on Audio_GetEmitterStats and Audio_GetSourceSnapshot, while
 * Audio_SyncGroupDebugLines reads one chosen sync group through SyncGroup_GetDebug. The functions
 * check Audio_IsOn before they query the engine and give empty or zero results when it is off.
 * Nothing is cached between calls, so each one reports the state at that moment.
 */
#include "runtime/audio/audio_diagnostics.h"

#include <cstdio>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_sync_groups.h"

namespace {

// The overlay's colours (0xBBGGRR).
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kBlue = 0xFF0000, kGreen = 0x00FF00, kRed = 0x0000FF;

template <class... Args>
std::string Format(const char* format, Args... args) {
    char line[512];
    // Longer text is cut to 511 characters plus the NUL, so a long buffer or track name shortens
    // its row. The arguments pass through C varargs, so strings must come in as c_str().
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

}  // namespace

bool Audio_GetSourceSnapshot(std::vector<ALSourceRow>& rows) {
    rows.clear();
    // The rows are cleared beforehand, so a failure never leaves the caller with rows from an
    // earlier snapshot.
    if (!Audio_IsOn() || !AL_GetSourceRows(rows)) return false;
    return !rows.empty();
}

int32_t Audio_GetEmitterStats(int32_t* highest, int32_t* total) {
    if (!Audio_IsOn()) {
        // Either pointer may be null here when the caller does not need that figure.
        if (highest) *highest = -1;
        if (total) *total = 0;
        return 0;
    }
    return Audio_EmitterCensus(highest, total);
}

std::vector<std::string> Audio_DebugWindowRows() {
    std::vector<std::string> rows;
    if (!Audio_IsOn()) return rows;
    int32_t highest = -1, total = 0;
    const int32_t inUse = Audio_GetEmitterStats(&highest, &total);
    rows.push_back(Format("Emitters %d in use, highest %d, %d slots", inUse, highest, total));
    static const char* const kStates[] = {"initial", "playing", "paused", "stopped"};
    std::vector<ALSourceRow> sources;
    // The result can be ignored: on failure the vector is empty and only the census row is shown.
    Audio_GetSourceSnapshot(sources);
    for (const ALSourceRow& s : sources)
        rows.push_back(Format("Source %d : buffer %d (%s) : %d processed %d queued : gain %d : sample %d (%.3f) : %s",
                              s.source, s.buffer, s.bufferText.c_str(), s.buffersProcessed, s.buffersQueued, s.gain,
                              s.position, double(s.fraction), kStates[s.state & 3]));
    return rows;
}

std::vector<AudioOverlayLine> Audio_SyncGroupDebugLines() {
    std::vector<AudioOverlayLine> lines;
    if (!Audio_IsOn()) return lines;
    SyncGroupDebug debug;
    // When the chosen index names no group, the count alone is shown.
    if (!SyncGroup_GetDebug(g_AudioDebugSyncGroup, debug)) {
        lines.push_back({Format("Audio Sync Count %d", SyncGroup_Count())});
        return lines;
    }
    lines.push_back({Format("Audio Sync Count %d Debug %d, %d channels, %d fails", SyncGroup_Count(), debug.index,
                            debug.trackCount, debug.fails)});
    // The empty text marks this as the bar row: with 3 blocks queued and a fill of 0.5, it asks
    // for three bars with the marker halfway along the first.
    lines.push_back({"", kWhite, debug.buffersQueued, debug.fill});
    lines.push_back({Format("%d buffers queued", debug.buffersQueued)});
    for (size_t i = 0; i < debug.channels.size(); ++i) {
        const SyncGroupDebug::Channel& c = debug.channels[i];
        // Stopped yellow, paused blue; while playing, green for a track that has data and red for one that has none.
        const uint32_t colour = debug.state == 0 ? kYellow : debug.state == 2 ? kBlue : c.total > 0 ? kGreen : kRed;
        lines.push_back({Format("Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", int(i),
                                c.name.c_str(), (long long)c.bytes, c.channels, c.rate, (long long)c.syncLength,
                                (long long)c.total),
                         colour});
    }
    return lines;
}
