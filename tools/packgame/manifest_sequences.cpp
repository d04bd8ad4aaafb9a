/*
 * Packs animation curves, sequences and timelines into the ACRV, SEQN and TMLN chunks. A sequence
 * is read as a tree: ReadTrack calls itself for nested tracks, reads curves through the same
 * ReadCurve that serves the top-level list, and passes its keyframes to ReadKeyframe with the
 * entry kind its track kind calls for. Messages and moments of a sequence go through the same
 * keyframe reader. Texts are pointers into the JSON, except the prefixed track kinds, which are
 * built here and held by the pack; both must last until the chunk is written.
 */
#include "tools/packgame/manifest_sequences.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_json.h"

namespace {

// Names one list element for messages, so At("sequences", 2) gives sequences[2]. Nested calls
// build up the full place of a value.
std::string At(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// The limit is tested on the double, before narrowing to float; infinity and NaN fail as well.
float Finite(json_object* value, const std::string& where) {
    double number = Manifest_Number(value, where);
    if (!std::isfinite(number) || std::fabs(number) > 1e9) Manifest_Fail(where, "holds a number out of range");
    return float(number);
}

void TakeFloat(ManifestMembers& m, const char* key, float& field) {
    if (json_object* v = m.Take(key)) field = Finite(v, m.Where(key));
}

CurveChannelSource ReadChannel(json_object* item, const std::string& where) {
    CurveChannelSource channel;
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) channel.name = Manifest_Text(v, m.Where("name"));
    if (json_object* v = m.Take("type")) {
        const char* type = Manifest_Text(v, m.Where("type"));
        static const char* const kTypes[] = {"linear", "smooth", "bezier"};
        // The position of the word in kTypes is the stored number: linear 0, smooth 1, bezier 2.
        // The -1 marks no match, so an unknown word cannot slip through as the default type.
        // Reordering the table would change the data written.
        channel.type = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (type && std::strcmp(type, kTypes[i]) == 0) channel.type = i;
        if (channel.type < 0) Manifest_Fail(m.Where("type"), "must be \"linear\", \"smooth\" or \"bezier\"");
    }
    Manifest_TakeSigned(m, "iterations", channel.iterations);
    // Applies to the default too when the key is missing.
    if (channel.iterations < 1 || channel.iterations > 1024) Manifest_Fail(m.Where("iterations"), "must be 1 to 1024");
    if (json_object* v = m.Take("points")) {
        Manifest_Array(v, m.Where("points"));
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            std::string at = At(m.Where("points"), i);
            json_object* point = Manifest_Array(json_object_array_get_idx(v, i), at);
            size_t count = json_object_array_length(point);
            if (count != 2 && count != 6) Manifest_Fail(at, "must be [posx, value] or [posx, value, bx0, by0, bx1, by1]");
            // Zeroed so that the short form leaves the four bezier numbers at 0: [0.5, 1] becomes
            // (0.5, 1, 0, 0, 0, 0). The short form is accepted for each curve type, bezier
            // included.
            float numbers[6] = {};
            for (size_t k = 0; k < count; ++k) numbers[k] = Finite(json_object_array_get_idx(point, k), at);
            channel.points.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
        }
    }
    m.CheckAllTaken();
    return channel;
}

// With named set, as for the top-level list, a name is required. Curves inside a track pass false:
// the key is then not taken, so a name given there is left for CheckAllTaken.
CurveSource ReadCurve(json_object* item, const std::string& where, bool named) {
    CurveSource curve;
    curve.present = true;
    ManifestMembers m(item, where);
    if (named) {
        if (json_object* v = m.Take("name")) curve.name = Manifest_Text(v, m.Where("name"));
        if (!curve.name) Manifest_Fail(where, "has no name");
    }
    if (json_object* v = m.Take("channels")) {
        Manifest_Array(v, m.Where("channels"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            curve.channels.push_back(ReadChannel(json_object_array_get_idx(v, i), At(m.Where("channels"), i)));
    }
    m.CheckAllTaken();
    return curve;
}

// One keyframe holding one channel entry of the list's kind.
SeqKeyframeSource ReadKeyframe(json_object* item, const std::string& where, SeqEntryKind kind) {
    SeqKeyframeSource k;
    ManifestMembers m(item, where);
    TakeFloat(m, "frame", k.frame);
    TakeFloat(m, "length", k.length);
    Manifest_TakeFlag(m, "stretch", k.stretch);
    Manifest_TakeFlag(m, "disabled", k.disabled);
    SeqChannelSource e;
    Manifest_TakeSigned(m, "channel", e.channel);
    switch (kind) {
    case SeqEntryKind::Message:
        if (json_object* v = m.Take("events")) {
            Manifest_Array(v, m.Where("events"));
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                e.texts.push_back(Manifest_Text(json_object_array_get_idx(v, i), At(m.Where("events"), i)));
        }
        break;
    case SeqEntryKind::Moment:
        if (json_object* v = m.Take("function")) e.text = Manifest_Text(v, m.Where("function"));
        break;
    case SeqEntryKind::Real:
        TakeFloat(m, "value", e.value);
        // Set before the read so that a keyframe without "curve" holds -1, since 0 would be a
        // valid index.
        e.c = -1;
        Manifest_TakeSigned(m, "curve", e.c);
        break;
    case SeqEntryKind::Colour:
        // Read as unsigned to allow all 32 bits, then stored in the signed slot with the same
        // bits: 0xFF0000FF becomes -16776961.
        if (json_object* v = m.Take("value")) e.a = int32_t(uint32_t(Manifest_Unsigned(v, m.Where("value"), 0xffffffffu)));
        e.c = -1;
        Manifest_TakeSigned(m, "curve", e.c);
        break;
    case SeqEntryKind::Bool: {
        bool flag = false;
        Manifest_TakeFlag(m, "value", flag);
        e.a = flag ? 1 : 0;
        break;
    }
    case SeqEntryKind::String:
        if (json_object* v = m.Take("value")) e.text = Manifest_Text(v, m.Where("value"));
        break;
    // Uses four slots at once: the text, wrap as 0 or 1 in b, alignment in c and the font index in
    // d, which is -1 when none is given.
    case SeqEntryKind::Text: {
        if (json_object* v = m.Take("value")) e.text = Manifest_Text(v, m.Where("value"));
        bool wrap = false;
        Manifest_TakeFlag(m, "wrap", wrap);
        e.b = wrap ? 1 : 0;
        Manifest_TakeSigned(m, "alignment", e.c);
        e.d = -1;
        Manifest_TakeSigned(m, "font", e.d);
        break;
    }
    case SeqEntryKind::Audio:
        // Both the sound and the emitter are indices, so each starts at -1; the mode in c keeps
        // the entry's own default.
        e.a = -1;
        e.b = -1;
        Manifest_TakeSigned(m, "value", e.a);
        Manifest_TakeSigned(m, "emitter", e.b);
        Manifest_TakeSigned(m, "mode", e.c);
        break;
    default:
        // The remaining kinds hold one number in a. For sprite frames that is a frame, where 0 is
        // a sensible start; for the others a missing value is stored as -1.
        e.a = kind == SeqEntryKind::SpriteFrames ? 0 : -1;
        Manifest_TakeSigned(m, "value", e.a);
        break;
    }
    k.channels.push_back(e);
    m.CheckAllTaken();
    return k;
}

void ReadKeyframes(ManifestMembers& m, const char* key, SeqEntryKind kind, std::vector<SeqKeyframeSource>& out) {
    json_object* v = m.Take(key);
    if (!v) return;
    Manifest_Array(v, m.Where(key));
    for (size_t i = 0; i < json_object_array_length(v); ++i)
        out.push_back(ReadKeyframe(json_object_array_get_idx(v, i), At(m.Where(key), i), kind));
}

// Reads one track and, through itself, the tracks below it. The kind has to be settled first,
// because it decides whether and how keyframes are read.
SeqTrackSource ReadTrack(json_object* item, const std::string& where, ManifestPack& pack, int depth) {
    // Top tracks come in at depth 0, so a track at depth SEQ_TRACK_DEPTH_MAX is still accepted and
    // the next level fails. The test comes before any reading, which bounds the recursion.
    if (depth > SEQ_TRACK_DEPTH_MAX) Manifest_Fail(where, "nests tracks too deeply");
    SeqTrackSource t;
    ManifestMembers m(item, where);
    const char* kindName = nullptr;
    if (json_object* v = m.Take("kind")) kindName = Manifest_Text(v, m.Where("kind"));
    // The game data keeps a two-character prefix before the kind's name.
    pack.texts.push_back(std::string("KX") + (kindName ? kindName : ""));
    // The track keeps just this pointer, so the pack owns the string. Nested tracks add more
    // texts, and earlier strings must stay where they are while that happens.
    t.modelName = pack.texts.back().c_str();
    const SeqTrackKind* kind = SeqTrackKind_Find(t.modelName);
    if (!kind) Manifest_Fail(m.Where("kind"), "is not a track kind");
    if (json_object* v = m.Take("name")) t.name = Manifest_Text(v, m.Where("name"));
    Manifest_TakeSigned(m, "subType", t.subType);
    Manifest_TakeSigned(m, "traits", t.traits);
    Manifest_TakeSigned(m, "interpolation", t.interpolation);
    bool visible = true, enabled = true;
    Manifest_TakeFlag(m, "visible", visible);
    Manifest_TakeFlag(m, "enabled", enabled);
    // Tags are added just for the states that differ from normal: 1 for an invisible track, 2 for
    // a disabled one. A track that is both gets two tags in this order, and an ordinary track gets
    // none.
    if (!visible) t.tags.push_back({1, -1});
    if (!enabled) t.tags.push_back({2, -1});
    if (json_object* v = m.Take("curves")) {
        Manifest_Array(v, m.Where("curves"));
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            // Each embedded curve is wrapped in a resource of its own holding that one curve, so
            // the order of the resources is the order of "curves".
            SeqResourceSource r;
            r.type = "KXAnimCurve";
            r.curve.push_back(ReadCurve(json_object_array_get_idx(v, i), At(m.Where("curves"), i), false));
            t.resources.push_back(std::move(r));
        }
    }
    if (json_object* v = m.Take("tracks")) {
        Manifest_Array(v, m.Where("tracks"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            t.tracks.push_back(ReadTrack(json_object_array_get_idx(v, i), At(m.Where("tracks"), i), pack, depth + 1));
    }
    // For a kind without keys the member is not taken, so keyframes given there are reported by
    // the check below instead of being dropped.
    if (kind->hasKeys) ReadKeyframes(m, "keyframes", kind->entry, t.keyframes);
    m.CheckAllTaken();
    return t;
}

}  // namespace

// Fills s from one sequence object. The pack is needed only to hold the track kind texts; nothing
// is written to it here, and the caller sets present.
void Manifest_ReadSequence(json_object* item, const std::string& where, ManifestPack& pack, SequenceSource& s) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) s.name = Manifest_Text(v, m.Where("name"));
    if (!s.name) Manifest_Fail(where, "has no name");
    Manifest_TakeSigned(m, "loopmode", s.loopmode);
    if (s.loopmode < 0 || s.loopmode > 2) Manifest_Fail(m.Where("loopmode"), "must be 0, 1 or 2");
    TakeFloat(m, "playbackSpeed", s.playbackSpeed);
    Manifest_TakeSigned(m, "playbackSpeedType", s.playbackSpeedType);
    TakeFloat(m, "length", s.length);
    Manifest_TakeSigned(m, "xorigin", s.xorigin);
    Manifest_TakeSigned(m, "yorigin", s.yorigin);
    TakeFloat(m, "volume", s.volume);
    if (json_object* v = m.Take("tracks")) {
        Manifest_Array(v, m.Where("tracks"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            s.tracks.push_back(ReadTrack(json_object_array_get_idx(v, i), At(m.Where("tracks"), i), pack, 0));
    }
    ReadKeyframes(m, "messages", SeqEntryKind::Message, s.messageEvents);
    ReadKeyframes(m, "moments", SeqEntryKind::Moment, s.moments);
    m.CheckAllTaken();
}

// List positions are the curve indices. Null entries are not skipped here, unlike in sequences and
// timelines below, so each entry must be a full curve with a name.
void Manifest_PackAnimCurves(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "animCurves");
    std::vector<CurveSource> curves;
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        curves.push_back(ReadCurve(json_object_array_get_idx(value, i), At("animCurves", i), true));
    Pack_ACRV(pack.writer, curves);
}

void Manifest_PackSequences(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "sequences");
    std::vector<SequenceSource> sequences(json_object_array_length(value));
    for (size_t i = 0; i < sequences.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        // The slot stays in the vector without present, so the sequences after a null keep their
        // indices.
        if (!item) continue;
        sequences[i].present = true;
        Manifest_ReadSequence(item, At("sequences", i), pack, sequences[i]);
    }
    Pack_SEQN(pack.writer, sequences);
}

void Manifest_PackTimelines(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "timelines");
    std::vector<TimelineSource> timelines(json_object_array_length(value));
    for (size_t i = 0; i < timelines.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        if (!item) continue;
        TimelineSource& t = timelines[i];
        t.present = true;
        ManifestMembers m(item, At("timelines", i));
        if (json_object* v = m.Take("name")) t.name = Manifest_Text(v, m.Where("name"));
        if (!t.name) Manifest_Fail(m.Where(), "has no name");
        if (json_object* v = m.Take("moments")) {
            Manifest_Array(v, m.Where("moments"));
            for (size_t k = 0; k < json_object_array_length(v); ++k) {
                ManifestMembers mm(json_object_array_get_idx(v, k), At(m.Where("moments"), k));
                TimelineMomentSource moment;
                Manifest_TakeSigned(mm, "step", moment.step);
                // Steps must strictly rise, which rules out both disorder and two moments on one
                // step: 0, 10, 20 passes and 0, 10, 10 fails at the third. The first moment has
                // nothing to be compared with.
                if (!t.moments.empty() && moment.step <= t.moments.back().step)
                    Manifest_Fail(mm.Where("step"), "must come after the step before it");
                if (json_object* c = mm.Take("code")) {
                    // A missing or null code still adds the moment, with hasCode left at its
                    // default; codeIndex is set only together with hasCode.
                    if (const char* name = Manifest_Text(c, mm.Where("code"))) {
                        moment.hasCode = true;
                        moment.codeIndex = Manifest_CodeIndexOf(name, mm.Where("code"));
                    }
                }
                mm.CheckAllTaken();
                t.moments.push_back(moment);
            }
        }
        m.CheckAllTaken();
    }
    Pack_TMLN(pack.writer, timelines);
}
