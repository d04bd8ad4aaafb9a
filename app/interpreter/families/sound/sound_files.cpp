// The streams a run's sound commands opened (see the header).
#include <map>
#include <string>

#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/families/sound/wav_files.h"
#include "app/interpreter/statements_state.h"

namespace {

// One run lives at a time, and an element that opened a stream may be gone
// before the run ends: the record belongs to the run.
std::map<std::string, double>& Streams() {
    static std::map<std::string, double> streams;
    return streams;
}

}  // namespace

double Sound_StreamOf(CInstance* self, const std::string& name) {
    const auto found = Streams().find(name);
    if (found != Streams().end()) return found->second;
    RValue made = Stmt_Builtin(g_fn_audio_create_stream, self, {Stmt_Text(name)});
    const double stream = RValue_ToReal(&made);
    // The engine off answers -1 and keeps nothing to free.
    if (stream >= 0) Streams()[name] = stream;
    return stream;
}

void Sound_ReleaseRun(CInstance* self) {
    for (const auto& [name, stream] : Streams()) {
        Stmt_Builtin(g_fn_audio_stop_sound, self, {RValue(stream)});
        Stmt_Builtin(g_fn_audio_destroy_stream, self, {RValue(stream)});
    }
    Streams().clear();
    Wav_ReleaseRun(self);
    Sound_ForgetWebSounds();
}
