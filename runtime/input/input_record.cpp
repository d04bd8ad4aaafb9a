#include "runtime/input/input_record.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/runner_flags.h"
#include "runtime/input/io_state.h"
#include "runtime/io/load_save.h"

namespace {

FILE* g_file = nullptr;
bool g_playback = false;

// Copies each field in turn, in the record's order, one way or the other.
template <bool kWrite>
void Walk(uint8_t* record) {
    InputFrameState& f = g_IOFrame;
    size_t at = 0;
    auto field = [&](void* p, size_t n) {
        if (kWrite)
            std::memcpy(record + at, p, n);
        else
            std::memcpy(p, record + at, n);
        at += n;
    };
    field(&f.lastChar, 4);
    field(f.typedText, sizeof f.typedText);
    field(&f.lastKey, 4);
    field(&f.currentKey, 4);
    field(f.keyHeld, sizeof f.keyHeld);
    field(f.keyReleased, sizeof f.keyReleased);
    field(f.keyPressed, sizeof f.keyPressed);
    field(f.mouseLastButton, sizeof f.mouseLastButton);
    field(f.mouseButton, sizeof f.mouseButton);
    field(f.mouseHeld, sizeof f.mouseHeld);
    field(f.mouseReleased, sizeof f.mouseReleased);
    field(f.mousePressed, sizeof f.mousePressed);
    field(f.wheelUp, sizeof f.wheelUp);
    field(f.wheelDown, sizeof f.wheelDown);
    field(f.cursorScreen, sizeof f.cursorScreen);
    field(&f.mouseX, 4);
    field(&f.mouseY, 4);
}

}  // namespace

void IO_FileRecordWrite(uint8_t out[IO_FILE_RECORD_SIZE]) {
    Walk<true>(out);
}
void IO_FileRecordRead(const uint8_t in[IO_FILE_RECORD_SIZE]) {
    Walk<false>(const_cast<uint8_t*>(in));
}

void IO_RecordFileOpen() {
    IO_RecordFileClose();
    const std::string& name =
        !g_RunnerFlags.playbackFile.empty() ? g_RunnerFlags.playbackFile : g_RunnerFlags.recordFile;
    if (name.empty()) return;
    g_playback = !g_RunnerFlags.playbackFile.empty();
    // The names come from the command line but go through the file sandbox
    // like every other file a game touches: a recording is written into the
    // save area, never over whatever path was named; a playback is read from
    // the save area first (where a recording lands), else the program folder.
    std::string path = LoadSave_SavePath(name.c_str());
    if (g_playback) {
        if (path.empty() || !LoadSave_FileExists(path.c_str())) path = LoadSave_ReadPath(name.c_str());
    } else if (!path.empty()) {
        File_CreatePathDirectory(path.c_str());
    }
    if (path.empty()) {
        g_playback = false;
        return;
    }
    g_file = LoadSave_wfopen(path.c_str(), g_playback ? "rb" : "w+b");
    if (!g_file) g_playback = false;
    if (g_file) std::setvbuf(g_file, nullptr, _IONBF, 0);
}

void IO_RecordFileClose() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_playback = false;
}

bool IO_PlaybackFileFrame() {
    if (!g_file || !g_playback) return false;
    uint8_t record[IO_FILE_RECORD_SIZE];
    if (std::fread(record, 1, sizeof record, g_file) == sizeof record) IO_FileRecordRead(record);
    return true;
}

void IO_RecordFileFrame() {
    if (!g_file || g_playback) return;
    uint8_t record[IO_FILE_RECORD_SIZE];
    IO_FileRecordWrite(record);
    std::fwrite(record, 1, sizeof record, g_file);
    std::fflush(g_file);
}
