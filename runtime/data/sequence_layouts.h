// The layouts of the chunks of timed animation: ACRV (animation curves), SEQN
// (sequences: tracks of keyframes) and TMLN (timelines of moments), written
// once for the reader and the packer as chunk_layouts.h does.
//
// A sequence record is not a table of fixed fields: its lists follow one
// another, so these layouts walk a cursor (`at`) through the record. Every
// count is checked against what is left of the image before anything is
// sized by it, and nesting of tracks is bounded, so a hostile file ends with
// a message instead of a huge allocation or a deep recursion.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/data/chunk_in.h"

// ---- shared ----------------------------------------------------------------------------------

// A signed count at the cursor followed by items of at least minEach bytes; a
// count of 0 or below is an empty list. Moves the cursor past the count.
template <class IO, class T>
void SeqList_Count(IO& io, uint32_t& at, std::vector<T>& items, uint32_t minEach) {
    int32_t count = int32_t(items.size());
    io.I32(at, count);
    at += 4;
    if constexpr (!IO::kWriting) {
        if (!io.Ok() || count <= 0) return items.clear();
        if (uint64_t(at) + uint64_t(count) * minEach > io.Size()) {
            io.Fail("a list whose count runs past the data");
            return items.clear();
        }
        items.assign(size_t(count), T{});
    }
}

// The writer claims a table of record offsets before it appends the records.
template <class IO>
void SeqOffsetTable_Reserve(IO& io, uint32_t at, size_t count) {
    if constexpr (IO::kWriting) {
        for (uint32_t i = 0; i < count; ++i) io.U32(at + 4 * i, 0);
    }
}

// ---- curves (ACRV, and curves embedded in sequence tracks) -----------------------------------

struct CurvePointSource {
    float posx = 0, value = 0;
    float bezierX0 = 0, bezierY0 = 0, bezierX1 = 0, bezierY1 = 0;
};
struct CurveChannelSource {
    const char* name = nullptr;
    int32_t type = 0;  // 0 linear, 1 smooth, 2 bezier
    int32_t iterations = 16;
    std::vector<CurvePointSource> points;
};
struct CurveSource {
    bool present = false;
    const char* name = nullptr;
    std::vector<CurveChannelSource> channels;
};

constexpr uint32_t CURVE_POINT_SIZE = 24;
constexpr uint32_t CURVE_CHANNEL_MIN_SIZE = 16;
constexpr uint32_t CURVE_RECORD_MIN_SIZE = 12;

// {name, type, iterations, point count, points of six floats}.
template <class IO>
void CurveChannel_Layout(IO& io, uint32_t& at, CurveChannelSource& c) {
    io.Text(at, c.name);
    io.I32(at + 4, c.type);
    io.I32(at + 8, c.iterations);
    at += 12;
    SeqList_Count(io, at, c.points, CURVE_POINT_SIZE);
    for (CurvePointSource& p : c.points) {
        float* fields[] = {&p.posx, &p.value, &p.bezierX0, &p.bezierY0, &p.bezierX1, &p.bezierY1};
        for (uint32_t k = 0; k < 6; ++k) io.F32(at + 4 * k, *fields[k]);
        at += CURVE_POINT_SIZE;
    }
}

// {unused word, channel count, channels}: the curve record without its name.
template <class IO>
void CurveBody_Layout(IO& io, uint32_t& at, CurveSource& curve) {
    uint32_t unused = 0;
    io.U32(at, unused);
    at += 4;
    SeqList_Count(io, at, curve.channels, CURVE_CHANNEL_MIN_SIZE);
    for (CurveChannelSource& c : curve.channels) CurveChannel_Layout(io, at, c);
}

template <class IO>
void CurveRecord_Layout(IO& io, CurveSource& curve) {
    io.Text(0, curve.name);
    uint32_t at = 4;
    CurveBody_Layout(io, at, curve);
}

// {unused word, count, count file offsets of curve records}.
template <class IO>
void ACRV_Layout(IO& io, std::vector<CurveSource>& curves) {
    uint32_t version = 1;
    io.U32(0, version);
    uint32_t at = 4;
    SeqList_Count(io, at, curves, 4);
    SeqOffsetTable_Reserve(io, at, curves.size());
    for (uint32_t i = 0; i < curves.size(); ++i) {
        curves[i].present = io.OpenRecord(8 + 4 * i, CURVE_RECORD_MIN_SIZE, curves[i], CurveRecord_Layout<IO>);
        if (!curves[i].present) io.Fail("a curve without its record");
    }
}

// ---- SEQN: sequences -------------------------------------------------------------------------

// What the entries of a keyframe's channels hold, by the list they are in.
enum class SeqEntryKind : int32_t {
    Message,
    Moment,
    Graphic,
    Audio,
    Real,
    Colour,
    Bool,
    String,
    Sequence,
    SpriteFrames,
    Instance,
    Text,
    Particle,
};

// One channel entry. The words after the channel are a, b, c, d in file
// order; texts and curves where the kind has them.
struct SeqChannelSource {
    int32_t channel = 0;
    int32_t a = 0, b = 0, c = 0, d = 0;
    float value = 0;                  // real entries' value
    const char* text = nullptr;       // string, text and moment entries
    std::vector<const char*> texts;   // message entries
    std::vector<CurveSource> curve;   // one embedded curve when the entry announces it
};
struct SeqKeyframeSource {
    float frame = 0, length = 0;
    bool stretch = false, disabled = false;
    std::vector<SeqChannelSource> channels;
};

struct SeqTagSource {
    int32_t kind = 0;  // 0 link, 1 invisible, 2 disable; others are kept and mean nothing
    int32_t linkedTrackId = -1;
};
struct SeqResourceSource {
    const char* type = nullptr;
    std::vector<CurveSource> curve;  // one curve when the type is "KXAnimCurve"
};

// A track kind by its model name (from its third character).
struct SeqTrackKind {
    const char* name;
    int32_t type;
    bool hasKeys;
    bool parameter;  // an interpolation word leads the keyframes
    SeqEntryKind entry;
};
inline const SeqTrackKind* SeqTrackKind_Find(const char* modelName) {
    static const SeqTrackKind kKinds[] = {
        {"RealTrack", 3, true, true, SeqEntryKind::Real},
        {"GraphicTrack", 1, true, false, SeqEntryKind::Graphic},
        {"InstanceTrack", 14, true, false, SeqEntryKind::Instance},
        {"ParticleTrack", 18, true, false, SeqEntryKind::Particle},
        {"ColourTrack", 4, true, true, SeqEntryKind::Colour},
        {"SpriteFramesTrack", 13, true, false, SeqEntryKind::SpriteFrames},
        {"SequenceTrack", 7, true, false, SeqEntryKind::Sequence},
        {"AudioTrack", 2, true, false, SeqEntryKind::Audio},
        {"TextTrack", 17, true, false, SeqEntryKind::Text},
        {"GroupTrack", 11, false, false, SeqEntryKind::Graphic},
        {"ClipMaskTrack", 8, false, false, SeqEntryKind::Graphic},
        {"ClipMask_Mask", 9, false, false, SeqEntryKind::Graphic},
        {"ClipMask_Subject", 10, false, false, SeqEntryKind::Graphic},
        {"StringTrack", 6, true, false, SeqEntryKind::String},
        {"BoolTrack", 5, true, false, SeqEntryKind::Bool},
    };
    if (!modelName || std::strlen(modelName) < 2) return nullptr;
    for (const SeqTrackKind& kind : kKinds)
        if (std::strcmp(modelName + 2, kind.name) == 0) return &kind;
    return nullptr;
}

struct SeqTrackSource {
    const char* modelName = nullptr;
    const char* name = nullptr;
    int32_t subType = 0, traits = 0;
    bool conditionalApply = false;
    std::vector<SeqTagSource> tags;
    std::vector<SeqResourceSource> resources;
    std::vector<SeqTrackSource> tracks;
    int32_t interpolation = 0;
    std::vector<SeqKeyframeSource> keyframes;
};

struct SeqEventBindingSource {
    int32_t slot = -1;
    const char* function = nullptr;
};
struct SequenceSource {
    bool present = false;
    const char* name = nullptr;
    int32_t loopmode = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    float length = 0;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1;
    std::vector<SeqKeyframeSource> messageEvents;
    std::vector<SeqTrackSource> tracks;
    std::vector<SeqEventBindingSource> eventFunctions;
    std::vector<SeqKeyframeSource> moments;
};

constexpr uint32_t SEQ_RECORD_MIN_SIZE = 48;
constexpr uint32_t SEQ_KEYFRAME_MIN_SIZE = 20;
constexpr uint32_t SEQ_TRACK_MIN_SIZE = 32;
// Deeper nesting than this is refused: no editor makes it, and each level
// costs the reader stack.
constexpr int SEQ_TRACK_DEPTH_MAX = 64;

// The embedded curve that follows a real or colour entry whose second word is nonzero.
template <class IO>
void SeqEmbeddedCurve_Layout(IO& io, uint32_t& at, std::vector<CurveSource>& curve) {
    if constexpr (!IO::kWriting) curve.assign(1, CurveSource{});
    if (curve.empty()) return;
    curve[0].present = true;
    CurveBody_Layout(io, at, curve[0]);
}

template <class IO>
void SeqChannel_Layout(IO& io, uint32_t& at, SeqChannelSource& e, SeqEntryKind kind) {
    io.I32(at, e.channel);
    at += 4;
    switch (kind) {
    case SeqEntryKind::Message: {
        SeqList_Count(io, at, e.texts, 4);
        for (const char*& text : e.texts) {
            io.Text(at, text);
            at += 4;
        }
        break;
    }
    case SeqEntryKind::Moment: {
        // A count above 0 is followed by exactly one name, whatever the count.
        if constexpr (IO::kWriting) e.a = e.text ? 1 : 0;
        io.I32(at, e.a);
        at += 4;
        if (e.a > 0) {
            io.Text(at, e.text);
            at += 4;
        }
        break;
    }
    case SeqEntryKind::Audio:
        io.I32(at, e.a);
        io.I32(at + 4, e.b);
        io.I32(at + 8, e.c);
        at += 12;
        break;
    case SeqEntryKind::Real:
    case SeqEntryKind::Colour:
        if (kind == SeqEntryKind::Real)
            io.F32(at, e.value);
        else
            io.I32(at, e.a);
        if constexpr (IO::kWriting) e.b = e.curve.empty() ? 0 : 1;
        io.I32(at + 4, e.b);
        io.I32(at + 8, e.c);
        at += 12;
        if (e.b != 0) SeqEmbeddedCurve_Layout(io, at, e.curve);
        break;
    case SeqEntryKind::String:
        io.Text(at, e.text);
        at += 4;
        break;
    case SeqEntryKind::Text:
        io.Text(at, e.text);
        io.I32(at + 4, e.b);
        io.I32(at + 8, e.c);
        io.I32(at + 12, e.d);
        at += 16;
        break;
    default:  // one word: sprite, bool, sequence, image, object, particle system
        io.I32(at, e.a);
        at += 4;
        break;
    }
}

template <class IO>
void SeqKeyframes_Layout(IO& io, uint32_t& at, std::vector<SeqKeyframeSource>& keyframes, SeqEntryKind kind) {
    SeqList_Count(io, at, keyframes, SEQ_KEYFRAME_MIN_SIZE);
    for (SeqKeyframeSource& k : keyframes) {
        io.F32(at, k.frame);
        io.F32(at + 4, k.length);
        io.Flag32(at + 8, k.stretch);
        io.Flag32(at + 12, k.disabled);
        at += 16;
        SeqList_Count(io, at, k.channels, 4);
        for (SeqChannelSource& e : k.channels) SeqChannel_Layout(io, at, e, kind);
        if (!io.Ok()) return;
    }
}

template <class IO>
void SeqTrack_Layout(IO& io, uint32_t& at, SeqTrackSource& t, int depth) {
    if (depth > SEQ_TRACK_DEPTH_MAX) return io.Fail("tracks nested too deeply");
    io.Text(at, t.modelName);
    io.Text(at + 4, t.name);
    io.I32(at + 8, t.subType);
    io.I32(at + 12, t.traits);
    io.Flag32(at + 16, t.conditionalApply);
    const SeqTrackKind* kind = SeqTrackKind_Find(t.modelName);
    if (!io.Ok()) return;
    if (!kind) return io.Fail("a track of an unknown kind");
    // The three counts stand together before their lists.
    int32_t counts[3] = {int32_t(t.tags.size()), int32_t(t.resources.size()), int32_t(t.tracks.size())};
    for (uint32_t i = 0; i < 3; ++i) io.I32(at + 20 + 4 * i, counts[i]);
    at += 32;
    if constexpr (!IO::kWriting) {
        uint64_t least = uint64_t(counts[0] > 0 ? counts[0] : 0) * 4 + uint64_t(counts[1] > 0 ? counts[1] : 0) * 4 +
                         uint64_t(counts[2] > 0 ? counts[2] : 0) * SEQ_TRACK_MIN_SIZE;
        if (uint64_t(at) + least > io.Size()) return io.Fail("a track whose lists run past the data");
        t.tags.assign(size_t(counts[0] > 0 ? counts[0] : 0), SeqTagSource{});
        t.resources.assign(size_t(counts[1] > 0 ? counts[1] : 0), SeqResourceSource{});
        t.tracks.assign(size_t(counts[2] > 0 ? counts[2] : 0), SeqTrackSource{});
    }
    for (SeqTagSource& tag : t.tags) {
        io.I32(at, tag.kind);
        at += 4;
        if (tag.kind == 0) {
            io.I32(at, tag.linkedTrackId);
            at += 4;
        }
    }
    for (SeqResourceSource& r : t.resources) {
        io.Text(at, r.type);
        at += 4;
        if (r.type && std::strcmp(r.type, "KXAnimCurve") == 0) SeqEmbeddedCurve_Layout(io, at, r.curve);
    }
    for (SeqTrackSource& sub : t.tracks) {
        SeqTrack_Layout(io, at, sub, depth + 1);
        if (!io.Ok()) return;
    }
    if (!kind->hasKeys) return;
    // The keyframe block starts on a word of the image.
    at += (4 - io.ImageOffset(at) % 4) % 4;
    if (kind->parameter) {
        io.I32(at, t.interpolation);
        at += 4;
    }
    SeqKeyframes_Layout(io, at, t.keyframes, kind->entry);
}

// A sequence record whose fields start base bytes into the record (a
// sprite's own sequence follows a leading word).
template <class IO>
void SequenceRecordAt_Layout(IO& io, SequenceSource& s, uint32_t base) {
    io.Text(base, s.name);
    io.I32(base + 4, s.loopmode);
    io.F32(base + 8, s.playbackSpeed);
    io.I32(base + 12, s.playbackSpeedType);
    io.F32(base + 16, s.length);
    io.I32(base + 20, s.xorigin);
    io.I32(base + 24, s.yorigin);
    io.F32(base + 28, s.volume);
    uint32_t at = base + 32;
    SeqKeyframes_Layout(io, at, s.messageEvents, SeqEntryKind::Message);
    SeqList_Count(io, at, s.tracks, SEQ_TRACK_MIN_SIZE);
    for (SeqTrackSource& t : s.tracks) {
        SeqTrack_Layout(io, at, t, 0);
        if (!io.Ok()) return;
    }
    SeqList_Count(io, at, s.eventFunctions, 8);
    for (SeqEventBindingSource& b : s.eventFunctions) {
        io.I32(at, b.slot);
        io.Text(at + 4, b.function);
        at += 8;
    }
    SeqKeyframes_Layout(io, at, s.moments, SeqEntryKind::Moment);
}

template <class IO>
void SequenceRecord_Layout(IO& io, SequenceSource& s) {
    SequenceRecordAt_Layout(io, s, 0);
}

// {unused word, count, count file offsets of sequence records (0: no record)}.
template <class IO>
void SEQN_Layout(IO& io, std::vector<SequenceSource>& sequences) {
    uint32_t version = 1;
    io.U32(0, version);
    uint32_t at = 4;
    SeqList_Count(io, at, sequences, 4);
    SeqOffsetTable_Reserve(io, at, sequences.size());
    for (uint32_t i = 0; i < sequences.size(); ++i) {
        if constexpr (IO::kWriting) {
            if (!sequences[i].present) {
                io.U32(8 + 4 * i, 0);
                continue;
            }
        }
        sequences[i].present = io.OpenRecord(8 + 4 * i, SEQ_RECORD_MIN_SIZE, sequences[i], SequenceRecord_Layout<IO>);
        if (!io.Ok()) return;
    }
}

// ---- TMLN: timelines -------------------------------------------------------------------------

// A moment: its step and the code index of its one action (none: no action).
struct TimelineMomentSource {
    int32_t step = 0;
    bool hasCode = false;
    uint32_t codeIndex = 0;
};
struct TimelineSource {
    bool present = false;
    const char* name = nullptr;
    std::vector<TimelineMomentSource> moments;
};

constexpr uint32_t TIMELINE_RECORD_MIN_SIZE = 8;
constexpr uint32_t TIMELINE_EVENT_SIZE = 8;
constexpr uint32_t TIMELINE_ACTION_SIZE = 36;  // the code index is its ninth word

template <class IO>
void TimelineAction_Layout(IO& io, TimelineMomentSource& m) {
    io.U32(32, m.codeIndex);
}

// {unused word, file offset of the action record}.
template <class IO>
void TimelineEvent_Layout(IO& io, TimelineMomentSource& m) {
    uint32_t unused = 0;
    io.U32(0, unused);
    if constexpr (IO::kWriting) {
        if (!m.hasCode) return io.U32(4, 0);
    }
    m.hasCode = io.Record(4, TIMELINE_ACTION_SIZE, m, TimelineAction_Layout<IO>);
}

// {name, moment count, moments of {step, file offset of an event record}}.
template <class IO>
void TimelineRecord_Layout(IO& io, TimelineSource& t) {
    io.Text(0, t.name);
    io.Count(4, t.moments, 8);
    for (uint32_t i = 0; i < t.moments.size(); ++i) {
        TimelineMomentSource& m = t.moments[i];
        io.I32(8 + 8 * i, m.step);
        // An event record at offset 0 is a moment without an action.
        io.Record(12 + 8 * i, TIMELINE_EVENT_SIZE, m, TimelineEvent_Layout<IO>);
    }
}

// {count, count file offsets of timeline records (0: an empty slot)}.
template <class IO>
void TMLN_Layout(IO& io, std::vector<TimelineSource>& timelines) {
    io.Count(0, timelines, 4);
    for (uint32_t i = 0; i < timelines.size(); ++i) {
        if constexpr (IO::kWriting) {
            if (!timelines[i].present) {
                io.U32(4 + 4 * i, 0);
                continue;
            }
        }
        timelines[i].present = io.OpenRecord(4 + 4 * i, TIMELINE_RECORD_MIN_SIZE, timelines[i],
                                             TimelineRecord_Layout<IO>);
    }
}
