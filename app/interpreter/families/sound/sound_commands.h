// The sound family, `funzioni_sul_suono`: built-in sounds, Ogg files of the
// save area and streams held in program variables, played, stopped and
// loaded into variables.
//
// A command that runs every frame must not open its file again every frame:
// the family keeps one stream per file name for the run, which every later
// command with that name reuses (gain and pitch go on each voice, never on
// the stream, so a later command cannot retune voices still playing), and
// the run's end frees them all.
#pragma once

#include <string>

class CInstance;

// The melody player and the short-lived instance that sounds one note.
constexpr int kObjectMelodiaCtrl = 75;
constexpr int kObjectSoundInst = 76;

// The stream of the save-area file `name`, opened on its first use in this
// run; -1 when the audio engine is off.
double Sound_StreamOf(CInstance* self, const std::string& name);

// The run's end: stops and frees every stream the run's commands opened.
void Sound_ReleaseRun(CInstance* self);
