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
#include <vector>

#include "gamedata/asset_indices.h"
#include "runtime/core/value.h"

class CInstance;
struct NameIdRecord;

// The melody player and the short-lived instance that sounds one note.
constexpr int kObjectMelodiaCtrl = game_object::melodia_ctrl;
constexpr int kObjectSoundInst = game_object::sound_inst;
// The microphone's level, a positioned sound, and a web sound's download.
constexpr int kObjectMic = game_object::obj_mic;
constexpr int kObjectAudioDinamico = game_object::audio_dinamico;
constexpr int kObjectObjGetAudio = game_object::obj_get_audio;

// The stream of the save-area file `name`, opened on its first use in this
// run; -1 when the audio engine is off.
double Sound_StreamOf(CInstance* self, const std::string& name);

// The run's end: stops and frees every stream the run's commands opened.
void Sound_ReleaseRun(CInstance* self);

// Sounds on the web. A run fetches each address once: the first command
// that names it makes an `obj_get_audio` downloader carrying that command's
// use (the variables it sets on the downloader), later commands while it
// travels attach their own uses to it, and once it has arrived they use its
// stream as they would a local file's.
class SoundWebUse {
public:
    void Set(const NameIdRecord& variable, const RValue& value);
    // Writes the settings on the downloader, in the order they were made.
    void ApplyTo(CInstance* downloader) const;

private:
    struct Setting {
        const NameIdRecord* variable;
        bool text;
        double number;
        std::string chars;
    };
    std::vector<Setting> m_settings;
};

// The stream of an address that has arrived in this run, or -1.
double Sound_WebStream(const std::string& address);
// Starts the run's download of `address` with the use, or attaches the use
// to the download on its way; the downloader made is kept in the
// interpreting instance's `holder` (`web_snd`, or `mel_web_snd` for a melody).
void Sound_WebFetch(CInstance* self, CInstance* other, const std::string& address, const SoundWebUse& use,
                    const NameIdRecord& holder);
// The downloader of `address` has made its stream: later commands use it,
// and the uses attached meanwhile are handed back to be carried out.
std::vector<SoundWebUse> Sound_WebArrived(const std::string& address, double stream);
// The downloader of `address` has freed its stream (its room ended): a
// later command fetches the address again.
void Sound_WebGone(const std::string& address);
// The run's end: no address is known any more (each downloader frees its
// own stream and file).
void Sound_ForgetWebSounds();
