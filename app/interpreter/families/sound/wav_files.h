// WAV files: the one layout of the header (the canonical 44 bytes of a PCM
// RIFF WAVE file, every field at its fixed offset), its getters, and the
// sound a 16-bit file's samples make in a buffer.
//
// The scripts check nothing, as scripts of this layer never do: a file that
// is not 16-bit PCM would end the application with a read or buffer error.
// The commands that play a user's file therefore go through Wav_SoundOf,
// which walks the file's chunks to its format and its samples wherever they
// stand and refuses, with a message naming the reason, what the buffer
// sounds cannot play; it also reads each file once per run, so a command
// that runs every frame reuses one sound instead of piling them up.
#pragma once

#include <string>

class CInstance;

// The WAV sound list (element 0 the buffer sound, element 1 its buffer) of
// the save-area file `name`, read on its first use in this run; -1 when the
// file is not there or cannot play. A file that is there but cannot play
// shows why once per run (Wav_RefusedMessage for samples of another width).
double Wav_SoundOf(CInstance* self, const std::string& name);
// "Errore: file NAME non è un file WAV a 16 bit."
std::string Wav_RefusedMessage(const std::string& name);

// The run's end: stops and frees every WAV sound, buffer and list it read.
void Wav_ReleaseRun(CInstance* self);
