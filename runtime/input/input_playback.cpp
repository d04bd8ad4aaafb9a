/*
 * Records the input state of each frame into a buffer of int32 values and later feeds it back into
 * `g_IOFrame`, so a run can be repeated. All of it works on the one `g_InputPlayback`. A recording
 * starts with a header that holds the random generator's state, gains one block per
 * InputPlayback_Step, and is compressed and written by the save. For a replay, the load restores
 * the random state and leaves the read position at the first frame; playback is then started
 * separately, and the same step call consumes the frames.
 */
#include "runtime/input/input_playback.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "runtime/core/memory_manager.h"
#include "runtime/core/random.h"
#include "runtime/input/input_record.h"
#include "runtime/input/io_state.h"
#include "runtime/io/async_request.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"

// Recording and playing exclude each other: each start refuses while the other is under way.
InputPlayback g_InputPlayback;

namespace {

// Appends the value in the machine's own byte order. The copy through bytes matters, as the
// buffer's end need not be aligned for an int32.
void Put(std::vector<uint8_t>& out, int32_t value) {
    uint8_t b[4];
    std::memcpy(b, &value, 4);
    out.insert(out.end(), b, b + 4);
}

// One int32 of the play buffer; 0 past its end.
int32_t Take() {
    InputPlayback& p = g_InputPlayback;
    int32_t value = 0;
    // A value that doesn't fit whole reads as 0, yet the position still moves on: in a buffer of
    // 10 bytes, a read at 8 gives 0 and leaves the position at 12. That keeps the end test of
    // playback working on a cut-off recording.
    if (p.playPosition + 4 <= p.play.size()) std::memcpy(&value, &p.play[p.playPosition], 4);
    p.playPosition += 4;
    return value;
}

// Each recorded value in turn, written or read through one walk so that the
// two layouts cannot drift apart.
template <class Visit>
void WalkFrame(int32_t flags, Visit visit) {
    InputFrameState& f = g_IOFrame;
    // Bit 2 takes all devices and wins over bit 1, which takes device 0 alone; bit 4 adds the
    // keyboard. So 5 means device 0 and the keys, and 3 is the same as 2. The order of the visits
    // below is the file layout, so changing it without a new version number makes existing
    // recordings read wrongly.
    int32_t devices = (flags & 2) ? IO_DEVICES : (flags & 1) ? 1 : 0;
    for (int32_t d = 0; d < devices; ++d) {
        visit(f.deviceX[d]);
        visit(f.deviceY[d]);
        visit(f.mouseLastButton[d]);
        visit(f.mouseButton[d]);
        for (int32_t b = 0; b < IO_BUTTONS; ++b) {
            visit(f.mouseHeld[d][b]);
            visit(f.mouseReleased[d][b]);
            visit(f.mousePressed[d][b]);
        }
        visit(f.wheelUp[d]);
        visit(f.wheelDown[d]);
    }
    if (!(flags & 4)) return;
    visit(f.lastKey);
    visit(f.currentKey);
    for (int32_t k = 0; k < IO_KEYS; ++k) {
        visit(f.keyHeld[k]);
        visit(f.keyReleased[k]);
        visit(f.keyPressed[k]);
    }
    visit(f.anyKeyPressFlag);
    visit(f.anyKeyReleaseFlag);
    visit(f.anyKeyHeldFlag);
}

}  // namespace

void InputPlayback_Reset() {
    // Assigning a fresh object also drops both buffers and the recording's name.
    g_InputPlayback = InputPlayback{};
}

void InputPlayback_StartRecording(int32_t flags) {
    InputPlayback& p = g_InputPlayback;
    if (p.playing) return Log_Runner("Input already playing back, can't record\n");
    if (p.recording) return Log_Runner("Input already recording, can't record\n");
    // A buffer can outlast its recording when a save fails to compress it; it is kept rather than
    // overwritten.
    if (p.hasRecordBuffer) return Log_Runner("Record buffer already set, can't record\n");
    p.record.clear();
    p.record.reserve(1024);
    p.hasRecordBuffer = true;
    p.recording = true;
    p.recordFlags = flags;
    // The random state goes in before any frame, because the same input repeats a run just when
    // the random draws repeat too. The load reads these words in exactly this order.
    RandomStateRecord random;
    Random_GetState(&random);
    Put(p.record, INPUT_PLAYBACK_VERSION);
    Put(p.record, int32_t(random.m_seed));
    Put(p.record, int32_t(random.m_index));
    for (uint32_t word : random.m_state) Put(p.record, int32_t(word));
    Put(p.record, p.headerWord);
    // The number of frames isn't known yet, so a 0 holds its place and the save patches it. An
    // offset is kept, not a pointer, since the vector may move as it grows.
    p.countPosition = int32_t(p.record.size());
    Put(p.record, 0);
    Put(p.record, flags);
    // The name ends with a zero byte, by which the load finds the first frame. With a name of 4
    // characters this part takes 5 bytes, so the frames may start at an unaligned offset.
    p.record.insert(p.record.end(), p.recordingName.begin(), p.recordingName.end());
    p.record.push_back(0);
    p.frameIndex = 0;
}

void InputPlayback_RecordFrame() {
    InputPlayback& p = g_InputPlayback;
    if (!p.recording) return Log_Runner("Not recording, can't record frame\n");
    if (!p.hasRecordBuffer) return Log_Runner("Unable to find RecordBuffer, can't record frame\n");
    ++p.frameCount;
    ++p.frameIndex;
    // Fields of every width are widened to an int32, so a block's size depends on the flags alone.
    WalkFrame(p.recordFlags, [&](auto& field) { Put(p.record, int32_t(field)); });
}

void InputPlayback_Save(const char* name) {
    InputPlayback& p = g_InputPlayback;
    // Recording stops here even if one of the steps below fails.
    p.recording = false;
    if (!p.hasRecordBuffer) return Log_Runner("Unable to find RecordBuffer, can't save recording\n");
    std::memcpy(&p.record[size_t(p.countPosition)], &p.frameCount, 4);
    // `size` first holds the largest size the compressed data can have; compress then sets it to
    // the real one, and just that many bytes are written.
    uLongf size = compressBound(uLong(p.record.size()));
    std::vector<uint8_t> packed(size);
    if (compress(packed.data(), &size, p.record.data(), uLong(p.record.size())) != Z_OK)
        return Log_Runner("Unable to Compress buffer\n");
    LoadSave_WriteSaveFile(name ? name : "", packed.data(), int64_t(size));
    p.record.clear();
    p.hasRecordBuffer = false;
}

void InputPlayback_Load(const char* name) {
    InputPlayback& p = g_InputPlayback;
    int64_t size = 0;
    // The bundle is tried first, so a file there hides a save file of the same name.
    char* bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) return Log_Runner("Unable to load file unable to playback input %s\n", name ? name : "");
    // The recording's size is not stored: grow the output until it fits.
    std::vector<uint8_t> out(size_t(size) * 4 + 1024);
    // Starting from this error means that a file too large for even one attempt is reported as a
    // failure. A file of 1000 bytes is tried with 5024 bytes of output, then 10048, doubling while
    // the size is below 1 GiB; any other result ends the loop.
    int result = Z_BUF_ERROR;
    uLongf length = 0;
    while (out.size() < (size_t(1) << 30)) {
        length = uLongf(out.size());
        result = uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(bytes), uLong(size));
        if (result != Z_BUF_ERROR) break;
        out.resize(out.size() * 2);
    }
    // Freed before the result is looked at, so both ways out release it. A failure up to this
    // point leaves a recording loaded earlier in place.
    MemoryManager::Free(bytes);
    if (result != Z_OK)
        return Log_Runner("Unable to load file unable to playback input %s\n", name ? name : "");
    out.resize(length);
    p.play = std::move(out);
    p.hasPlayBuffer = true;
    p.playPosition = 0;
    // The version is checked before the random generator is touched, so a mismatch doesn't disturb
    // the running game's random numbers.
    int32_t version = Take();
    if (version != INPUT_PLAYBACK_VERSION) {
        // Nothing of it may be played: its frames would be read from anything.
        p.play.clear();
        p.hasPlayBuffer = false;
        return Log_Runner("Version mismatch in input playback %d to %d \n", version, INPUT_PLAYBACK_VERSION);
    }
    RandomStateRecord random;
    uint32_t seed = uint32_t(Take());
    // The seed is set first and the full state after it, so the draws go on from the recorded
    // point and not from the start of the seed's sequence.
    Random_SetSeed(seed);
    random.m_seed = seed;
    random.m_index = uint32_t(Take());
    for (uint32_t& word : random.m_state) word = uint32_t(Take());
    Random_SetState(&random);
    Take();  // the header word
    p.frameCount = Take();
    p.recordFlags = Take();
    p.recordingName.clear();
    // The size test ends the loop for a name without its zero byte.
    while (p.playPosition < p.play.size() && p.play[p.playPosition] != 0)
        p.recordingName.push_back(char(p.play[p.playPosition++]));
    ++p.playPosition;
    p.playSize = int32_t(p.play.size());
    p.frameIndex = 0;
    Log_Runner("Found input playback of %d frames \n", p.frameCount);
}

void InputPlayback_StartPlayback() {
    InputPlayback& p = g_InputPlayback;
    if (p.playing) return Log_Runner("Input already playing back\n");
    if (p.recording) return Log_Runner("Input already recording, can't playback\n");
    // The read position isn't moved: playback begins where the load left it, just after the name.
    p.playing = true;
}

namespace {

// The map is made under the data-structure lock and posted after it is let
// go: the request list's lock comes first in the lock order.
void PostPlaybackStopped() {
    AsyncMapEntry entry{"type", 0, "ReplayPlaybackStopped"};
    g_AsyncMapServices.lock();
    int32_t map = g_AsyncMapServices.create(&entry, 1);
    g_AsyncMapServices.unlock();
    // A negative map means that none was made, and then no event is posted.
    if (map >= 0) Async_PostEvent(map, INPUT_PLAYBACK_EVENT_NUMBER);
}

}  // namespace

void InputPlayback_PlayFrame() {
    InputPlayback& p = g_InputPlayback;
    if (p.recording) return Log_Runner("Recording, can't playback frame\n");
    if (!p.hasPlayBuffer) return Log_Runner("Unable to find PlayBuffer, can't playback frame\n");
    // Fewer than 17 bytes left count as the end. The signed arithmetic matters for tiny buffers: a
    // size of 10 gives -6 and ends at once, where an unsigned subtraction would wrap to a huge
    // limit. The frame state keeps the values of the last frame played.
    if (int64_t(p.playPosition) >= int64_t(p.playSize) - 16) {
        Log_Runner("Ending playback as we have reached the end of the buffer %d\n", p.playSize);
        p.playing = false;
        PostPlaybackStopped();
        return;
    }
    ++p.frameIndex;
    // The flags come from the recording's header, so the walk matches the one that wrote it. Each
    // int32 is cast back to its field's own type.
    WalkFrame(p.recordFlags,
              [&](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(Take()); });
}

void InputPlayback_Step() {
    // Meant for one call per frame, as each call writes or consumes one frame; with neither mode
    // on it does nothing.
    if (g_InputPlayback.recording)
        InputPlayback_RecordFrame();
    else if (g_InputPlayback.playing)
        InputPlayback_PlayFrame();
}
