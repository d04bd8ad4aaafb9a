// Recording and playing back the frame input.
//
// The command line's "-record" and "-playback" files hold one raw record of
// the frame state per frame (5146 bytes, no header). The script-driven
// recorder (InputPlayback) keeps a compact, compressed recording in a buffer,
// with the random generator's state, and replays it over the live state.
#pragma once

#include <cstdint>

constexpr int IO_FILE_RECORD_SIZE = 5146;

// Opens the command line's file, if any (playback wins over recording).
void IO_RecordFileOpen();
void IO_RecordFileClose();
// With a playback file: reads one frame's record over the frame state unless
// the file is at its end; true when the frame is played from the file.
bool IO_PlaybackFileFrame();
// With a record file: appends this frame's record and flushes.
void IO_RecordFileFrame();
// The raw record of the frame state, and reading one back.
void IO_FileRecordWrite(uint8_t out[IO_FILE_RECORD_SIZE]);
void IO_FileRecordRead(const uint8_t in[IO_FILE_RECORD_SIZE]);

// The script-driven recorder's step of IO_Update: a recorded frame while
// recording, else a played one while playing.
void InputPlayback_Step();
