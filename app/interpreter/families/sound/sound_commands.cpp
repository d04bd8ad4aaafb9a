// The sound family's frame and its playing commands: "suona" and
// "suona v2" start voices of built-in sounds, streams, Ogg and WAV files and
// sounds on the web, "ottieni suono" loads a file's stream into a variable,
// and the two stop commands end voices. The positioned sounds, the listener
// and the microphone live in positioned_sounds.cpp.
//
// A missing file never ends the run: the commands that name one show
// "Errore: file NAME non trovato." and go on, leaving the target variable as
// it was.
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/sound/sound_family.h"
#include "app/interpreter/families/sound/sound_rows.h"
#include "app/interpreter/families/sound/wav_files.h"

#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/run_messages.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

// Ids from here on are streams, not sound assets.
constexpr double kFirstStream = 300000;

std::string TextOf(const RValue& value) { return Sound_TextOf(value); }

bool Answers(const NameIdRecord& builtin, CInstance* self, std::initializer_list<RValue> args) {
    return Sound_Answers(builtin, self, args);
}

// A sound file's name as the program wrote it: without its quotes, and with
// ".ogg" when the program left it out and that file is there.
std::string CompletedName(CInstance* self, const std::string& written) {
    std::string name = Stmt_ReplaceAll(written, "\"", "");
    if (!Stmt_Contains(name, ".ogg") && Answers(g_fn_file_exists, self, {Stmt_Text(name + ".ogg")})) name += ".ogg";
    return name;
}

void ReportMissing(CInstance* self, const std::string& name) {
    Stmt_TellOnce(self, "Errore: file " + name + " non trovato.");
}

// A voice of the sound with RIPETI_SUONO (slot 2) as its loop flag, VOLUME
// (slot 4) its gain and INTONAZIONE (slot 3) its pitch, recorded in the
// interpreting instance's `main_snd`.
void PlayVoice(const BlockArgs& a, double sound) {
    CInstance* self = a.self;
    const double loop = a.Number(2);
    const RValue voice = Stmt_Builtin(g_fn_audio_play_sound, self, {RValue(sound), RValue(1), RValue(loop)});
    const double gain = a.Number(4);
    Stmt_Builtin(g_fn_audio_sound_gain, self, {voice, RValue(gain), RValue(0)});
    const double pitch = a.Number(3);
    Stmt_Builtin(g_fn_audio_sound_pitch, self, {voice, RValue(pitch)});
    const int at = int(Stmt_Number(self, g_var_snd_i));
    Stmt_SetElement(self, g_var_main_snd, at, voice);
    Stmt_Set(self, g_var_snd_i, RValue(at + 1));
}

BlockOutcome Play(const BlockArgs& a) {
    const bool quoted = Stmt_Contains(TextOf(a.Text(1)), "\"");
    const RValue evaluated = a.Evaluate(1);
    const double number = a.Convert(evaluated);
    if (!quoted && Answers(g_fn_audio_exists, a.self, {RValue(number)})) {
        PlayVoice(a, number);
    } else if (number >= kFirstStream) {
        // A stream the run made is playable, and took the branch above: this
        // number names none, and would end the run with the runtime's refusal.
        Stmt_TellOnce(a.self, "Errore: suono " + Expr_ValueText(RValue(number)) + " non trovato.");
    } else if (const std::string s = quoted ? TextOf(evaluated) : Expr_ValueText(RValue(number)); Sound_IsWeb(s)) {
        const std::string address = Sound_WebAddress(s);
        const double arrived = Sound_WebStream(address);
        if (arrived >= 0) {
            PlayVoice(a, arrived);
        } else {
            SoundWebUse use;
            use.Set(g_var_loop, RValue(a.Number(2)));
            use.Set(g_var_pitch, RValue(a.Number(3)));
            use.Set(g_var_gain, RValue(a.Number(4)));
            Sound_WebFetch(a.self, a.other, address, use, g_var_web_snd);
        }
    } else {
        const std::string name = CompletedName(a.self, quoted ? TextOf(evaluated) : Expr_ValueText(RValue(number)));
        if (Answers(g_fn_file_exists, a.self, {Stmt_Text(name)})) PlayVoice(a, Sound_StreamOf(a.self, name));
        else ReportMissing(a.self, name);
    }
    return {RValue(), BlockResult::Text};
}

// A sound asset by its name, or a 16-bit WAV file of the save area. The
// file's one sound of the run plays a voice of its own at priority 10, with
// the gain and pitch on that voice, so a later command never retunes one
// still playing; that voice is not kept in `main_snd`.
BlockOutcome PlayV2(const BlockArgs& a) {
    CInstance* self = a.self;
    const RValue asset = Stmt_Builtin(g_fn_asset_get_index, self, {a.Text(1)});
    if (Answers(g_fn_audio_exists, self, {asset})) {
        PlayVoice(a, RValue_ToReal(&asset));
        return {RValue(), BlockResult::Text};
    }
    const std::string name = Stmt_ReplaceAll(TextOf(a.Text(1)), "\"", "");
    if (!Answers(g_fn_file_exists, self, {Stmt_Text(name)})) return {RValue(), BlockResult::Text};
    const double list = Wav_SoundOf(self, name);
    if (list < 0) return {RValue(), BlockResult::Text};
    const double loop = a.Number(2), pitch = a.Number(3), gain = a.Number(4);
    const RValue sound = Stmt_Builtin(g_fn_ds_list_find_value, self, {RValue(list), RValue(0)});
    const RValue voice = Stmt_Builtin(g_fn_audio_play_sound, self, {sound, RValue(10), RValue(loop)});
    Stmt_Builtin(g_fn_audio_sound_pitch, self, {voice, RValue(pitch)});
    Stmt_Builtin(g_fn_audio_sound_gain, self, {voice, RValue(gain), RValue(0)});
    return {RValue(), BlockResult::Text};
}

// The name is the value as written: quoted or not, never a variable's.
BlockOutcome LoadStream(const BlockArgs& a) {
    Stmt_Set(a.self, g_var_arg0, Stmt_TokValue(a.self, a.j));
    if (const std::string written = TextOf(a.Text(1)); Sound_IsWeb(written)) {
        // The download stores the stream into the variable when it arrives.
        const std::string address = Sound_WebAddress(written);
        const double arrived = Sound_WebStream(address);
        if (arrived >= 0) return {RValue(arrived), BlockResult::String};
        SoundWebUse use;
        use.Set(g_var_loop, RValue(0));
        use.Set(g_var_pitch, RValue(1));
        use.Set(g_var_gain, RValue(1));
        use.Set(g_var_suona_ora, RValue(0));
        use.Set(g_var_var_name, Stmt_TokValue(a.self, a.j));
        Sound_WebFetch(a.self, a.other, address, use, g_var_web_snd);
        return {RValue(), BlockResult::Kept};
    }
    const std::string name = CompletedName(a.self, TextOf(a.Text(1)));
    if (!Answers(g_fn_file_exists, a.self, {Stmt_Text(name)})) {
        ReportMissing(a.self, name);
        return {RValue(), BlockResult::Kept};
    }
    return {RValue(Sound_StreamOf(a.self, name)), BlockResult::String};
}

// A melody player on the instrument, which the interpreter keeps in its
// `suono` for the next melody when this one names none it can play: a sound
// asset, a stream id, or a quoted Ogg file of the save area.
BlockOutcome PlayMelody(const BlockArgs& a) {
    CInstance* self = a.self;
    std::string e = TextOf(a.Evaluate(1));
    if (Stmt_Contains(e, "\"") && !Stmt_Contains(e, ".ogg")) {
        e = Stmt_ReplaceAll(e, "\"", "");
        // A name that is no file stays a quoted text, for the check below.
        e = "\"" + e + (Answers(g_fn_file_exists, self, {Stmt_Text(e + ".ogg")}) ? ".ogg" : "") + "\"";
    }
    const bool quoted = Stmt_Contains(e, "\"");
    const int at = int(Stmt_Number(self, g_var_mel_index));
    if (Sound_IsWeb(e)) {
        const std::string address = Sound_WebAddress(e);
        const double arrived = Sound_WebStream(address);
        if (arrived < 0) {
            // The downloader makes the player once the instrument is there.
            SoundWebUse use;
            use.Set(g_var_note, a.Text(2));
            use.Set(g_var_gain, a.Text(4));
            use.Set(g_var_bpm, a.Text(5));
            use.Set(g_var_suono, Stmt_Text(address));
            use.Set(g_var_suona_ora, RValue(0));
            use.Set(g_var_suona_melodia, RValue(1));
            Sound_WebFetch(self, a.other, address, use, g_var_mel_web_snd);
            Stmt_Set(self, g_var_mel_index, RValue(at + 1));
            return {RValue(), BlockResult::Text};
        }
        Stmt_Set(self, g_var_suono, RValue(arrived));
    } else if (!quoted && Answers(g_fn_audio_exists, self, {RValue(Expr_StringIsReal(e))})) {
        Stmt_Set(self, g_var_suono, Stmt_Text(e));
    } else if (quoted) {
        const std::string name = Stmt_ReplaceAll(e, "\"", "");
        if (Answers(g_fn_file_exists, self, {Stmt_Text(name)}))
            Stmt_Set(self, g_var_suono, RValue(Sound_StreamOf(self, name)));
        else
            ReportMissing(self, name);
    }
    const RValue made = Stmt_Call(kxl_Script_instance_create, self, a.other,
                                  {RValue(0), RValue(0), RValue(double(kObjectMelodiaCtrl))});
    Stmt_SetElement(self, g_var_mel, at, made);
    if (CInstance* player = Instance_FindById(RValue_ToInt32(&made))) {
        Stmt_Set(player, g_var_melodia, a.Text(2));
        Stmt_Set(player, g_var_ripeti, RValue(a.Number(3)));
        Stmt_Set(player, g_var_bpm, RValue(a.Number(5)));
        Stmt_Set(player, g_var_volume, RValue(a.Number(4)));
        const RValue* instrument = Stmt_Member(self, g_var_suono);
        Stmt_Set(player, g_var_suono, RValue(instrument ? a.Convert(*instrument) : 0.0));
        Stmt_Set(player, g_var_tipo, RValue(0));
    }
    Stmt_Set(self, g_var_mel_index, RValue(at + 1));
    return {RValue(), BlockResult::Text};
}

// The main volume is listener 0's gain: it scales everything that plays.
BlockOutcome SetMainVolume(const BlockArgs& a) {
    Stmt_Builtin(g_fn_audio_master_gain, a.self, {RValue(a.Number(1))});
    return {RValue(), BlockResult::Text};
}

BlockOutcome MainVolume(const BlockArgs& a) {
    return {Stmt_Builtin(g_fn_audio_get_master_gain, a.self, {RValue(0)}), BlockResult::String};
}

// A sound asset's own gain or pitch, by its name as written (not a voice's):
// a name that is no asset answers 0.
BlockOutcome AssetSetting(const BlockArgs& a, const NameIdRecord& builtin) {
    Stmt_Set(a.self, g_var_arg0, Stmt_TokValue(a.self, a.j));
    const RValue asset = Stmt_Builtin(g_fn_asset_get_index, a.self, {a.Text(1)});
    const RValue value = Stmt_Builtin(builtin, a.self, {asset});
    return {RValue(a.Convert(value.Kind() == VALUE_STRING ? value : Stmt_Text(Expr_ValueText(value)))),
            BlockResult::String};
}
BlockOutcome AssetGain(const BlockArgs& a) { return AssetSetting(a, g_fn_audio_sound_get_gain); }
BlockOutcome AssetPitch(const BlockArgs& a) { return AssetSetting(a, g_fn_audio_sound_get_pitch); }

BlockOutcome StopSound(const BlockArgs& a) {
    const RValue asset = Stmt_Builtin(g_fn_asset_get_index, a.self, {a.Text(1)});
    Stmt_Builtin(g_fn_audio_stop_sound, a.self, {asset});
    return {RValue(), BlockResult::Text};
}

BlockOutcome StopAll(const BlockArgs& a) {
    Stmt_Builtin(g_fn_audio_stop_all, a.self, {});
    return {RValue(), BlockResult::Text};
}

constexpr ArgKind N = ArgKind::Number, T = ArgKind::Text;
const std::vector<CommandArg> kPlayArgs = {
    {"(SUONO:", 1, "suono_bau", T}, {"(RIPETI_SUONO:", 2, "0", N}, {"(INTONAZIONE:", 3, "1", N}, {"(VOLUME:", 4, "1", N}};
const std::vector<CommandArg> kNameAsked = {{"(NOME:", 1, "???", T}};
const std::vector<CommandArg> kNameOrAll = {{"(NOME:", 1, "*", T}};

const std::vector<BlockCommand>& Blocks() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Sound_Rows());
    return kBlocks;
}

bool Matches(const BlockCommand& command, const StmtHead& head) {
    if (command.form == BlockForm::Statement) return head.first == command.phrase;
    return head.valueForm && head.phrase == command.phrase;
}

const BlockCommand* Find(const StmtHead& head) {
    for (const BlockCommand& command : Blocks())
        if (Matches(command, head)) return &command;
    return nullptr;
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form (and a later step across a
// connective) | operation, reading, form; in the order the family tries them.
// The two track commands keep the tokenizer's entries joined across "del",
// and the gain and pitch readings its other spellings: those readers keep them.
const std::vector<BlockRow>& Sound_Rows() {
    constexpr WordColour Red = WordColour::Red, Over = WordColour::RedOverEarlier;
    constexpr BlockReading Walk = BlockReading::Walk, NoLabels = BlockReading::None;
    constexpr BlockForm Statement = BlockForm::Statement;
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniSuono,
          {{"(NOME:", 1, "Not found", T}, {"(PERCORSO:", 1, "Not found", T, true}},
          "nome_variabile = ottieni suono --> (NOME: \"percorso e nome del file\")", nullptr, nullptr, Red},
         LoadStream},
        {{cmd::OttieniVolumeMicrofono, {}, "rumore = ottieni volume microfono", nullptr, nullptr, Red},
         Sound_MicrophoneLevel, NoLabels},
        {{cmd::Suona, kPlayArgs, "suona --> (SUONO:) (RIPETI SUONO:) (INTONAZIONE:) (VOLUME:)", nullptr, "suona --> ", Red},
         Play, Walk, Statement},
        {{cmd::SuonaAudioDinamico,
          {{"(SUONO:", 1, "suono_bau", T}, {"(RIPETI_SUONO:", 2, "0", N}, {"(INTONAZIONE:", 3, "1", N},
           {"(VOLUME:", 4, "1", N}, {"(X:", 5, "0", N}, {"(Y:", 6, "0", N}, {"(Z:", 7, "0", N},
           {"(NOME:", 8, "audio senza nome", T}, {"(POSIZIONE_TRACCIA:", 9, "0", N}},
          "suona audio dinamico --> (NOME:) (SUONO:) (INTONAZIONE:) (VOLUME:) (X:) (Y:) (Z:) (RIPETI SUONO:) "
          "(POSIZIONE TRACCIA:)",
          nullptr, nullptr, Over},
         Sound_PlacedPlay, Walk, Statement},
        // "*" leaves the setting as it is.
        {{cmd::ModificaAudioDinamico,
          {{"(INTONAZIONE:", 3, "*", N}, {"(VOLUME:", 4, "*", N}, {"(X:", 5, "*", N}, {"(Y:", 6, "*", N},
           {"(Z:", 7, "*", N}, {"(NOME:", 8, "*", T}, {"(POSIZIONE_TRACCIA:", 9, "*", N}},
          "modifica audio dinamico --> (NOME:) (INTONAZIONE:) (VOLUME:) (X:) (Y:) (Z:) (POSIZIONE TRACCIA:)", nullptr,
          nullptr, Red},
         Sound_PlacedChange, Walk, Statement},
        // The palette and the hint write this one with "(SUONO:": both name
        // what is asked about.
        {{cmd::OttieniRisultatoControlloSeStaSuonando,
          {{"(NOME:", 1, "???", T}, {"(SUONO:", 1, "???", T, true}},
          "nome_variabile = ottieni risultato controllo se sta suonando --> (SUONO:)", nullptr,
          "sta_suonando = ottieni risultato controllo se sta suonando --> ", Red},
         Sound_IsPlaying},
        {{cmd::MettiInPausaQuestoSuono, kNameOrAll, "metti in pausa questo suono --> (NOME:)", nullptr, nullptr, Red},
         Sound_PlacedPause, Walk, Statement},
        {{cmd::RiprendiASuonareQuestoSuono, kNameOrAll, "riprendi a suonare questo suono --> (NOME:)", nullptr,
          nullptr, Over},
         Sound_PlacedResume, Walk, Statement},
        {{cmd::FermaQuestoSuono, kNameOrAll, "ferma questo suono --> (NOME:)", nullptr, nullptr, Red},
         Sound_PlacedStop, Walk, Statement},
        {{cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa, kNameAsked,
          "pausa = ottieni risultato controllo se questo suono è in pausa --> (NOME:)",
          "controllo se questo suono è in pausa", nullptr, Red},
         Sound_PlacedPaused},
        {{cmd::OttieniPosizioneAttualeTracciaDelSuono, kNameAsked,
          "posizione = ottieni posizione attuale traccia del suono --> (NOME:)", nullptr, nullptr, Red},
         Sound_PlacedTrackPosition},
        {{cmd::OttieniLunghezzaTracciaDelSuono, kNameAsked,
          "durata = ottieni lunghezza traccia del suono --> (NOME:)", nullptr, nullptr, Red},
         Sound_PlacedLength},
        {{cmd::ModificaPosizioneAscoltatore, {{"(X:", 1, "0", N}, {"(Y:", 2, "0", N}, {"(Z:", 3, "0", N}},
          "modifica posizione ascoltatore --> (X:) (Y:) (Z:)", nullptr, nullptr, Red},
         Sound_MoveListener, Walk, Statement},
        {{cmd::SuonaV2, kPlayArgs}, PlayV2, Walk, Statement},
        {{cmd::SuonaMelodia,
          // The repeat label as a program's text reaches the family, with
          // its underscore; the form with a blank, which no token holds, is
          // kept.
          {{"(SUONO:", 1, "no sound", T}, {"(NOTE:", 2, "0", T}, {"(RIPETI MELODIA:", 3, "1", N},
           {"(RIPETI_MELODIA:", 3, "1", N, true}, {"(VOLUME:", 4, "1", N}, {"(BPM:", 5, "1", N}},
          "suona melodia --> (NOTE: Do-Re-Mi- - -) (SUONO:) (BPM:) (RIPETI MELODIA:) (VOLUME:)", nullptr,
          "suona melodia --> ", Over},
         PlayMelody, Walk, Statement},
        {{cmd::ImpostaVolumePrincipale, {{"(VOLUME:", 1, "1", N}}, nullptr, nullptr, nullptr, Red},
         SetMainVolume, Walk, Statement},
        {{cmd::OttieniValoreVolumeDi, {{"(SUONO:", 1, "0", T}}}, AssetGain},
        {{cmd::OttieniVolumePrincipale, {}, nullptr, nullptr, "volume = ottieni volume principale", Red},
         MainVolume, NoLabels},
        {{cmd::OttieniValoreIntonazioneDi, {{"(SUONO:", 1, "0", T}},
          "nome_variabile = ottieni valore intonazione di --> (SUONO:)"},
         AssetPitch},
        {{cmd::InterrompiSuono, {{"(SUONO:", 1, "0", T}}, "interrompi suono --> (SUONO:)", nullptr, nullptr},
         StopSound, Walk, Statement},
        {{cmd::InterrompiTuttiISuoni, {}, nullptr, nullptr, nullptr, Red}, StopAll, NoLabels, Statement},
    };
    return kRows;
}

bool Sound_Takes(const StmtHead& head) { return Find(head) != nullptr; }

std::string Sound_TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : Expr_ValueText(value);
}

bool Sound_Answers(const NameIdRecord& builtin, CInstance* self, std::initializer_list<RValue> args) {
    RValue answer = Stmt_Builtin(builtin, self, args);
    return RValue_ToReal(&answer) != 0;
}

bool Sound_IsWeb(const std::string& text) { return Stmt_Contains(text, "internet/"); }

std::string Sound_WebAddress(const std::string& text) { return Stmt_WebAddress(text); }

std::vector<CInstance*> Sound_InstancesOf(CInstance* self, int object) {
    std::vector<CInstance*> found;
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(double(object))});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue instance = Stmt_Builtin(g_fn_instance_find, self, {RValue(double(object)), RValue(n)});
        if (CInstance* i = Instance_FindById(RValue_ToInt32(&instance))) found.push_back(i);
    }
    return found;
}

void Sound_SetGlobal(const NameIdRecord& variable, const RValue& value) {
    RValue copy = value;
    Variable_SetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &copy);
}

RValue Sound_Global(const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

RValue& kxl_Script_funzioni_sul_suono(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sul_suono", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const BlockCommand* command = Find(Stmt_Head(self, j));
    if (!command) return result;
    Block_Run(*command, self, other, j);
    Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
