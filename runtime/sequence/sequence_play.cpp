/*
 * Advances the play heads of a room's sequence elements and calls the script methods tied to what
 * the heads pass. In a step, Sequences_Update has SequenceElement_Update move and wrap each head,
 * evaluate the tracks and queue the crossed keyframes; once the elements are done, the shared
 * lists g_messages and g_moments are delivered, messages first. The key search and the loop
 * arithmetic work on plain spans, modes and lengths, so they need no sequence object. Layers reach
 * instances through function pointers set by SequencePlay_Install. Sequences_Prepare has to turn
 * function names into method members before events from the game data can fire.
 */
#include "runtime/sequence/sequence_play.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/service_census.h"
#include "runtime/io/async_request.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/sequence/sequence_audio.h"
#include "runtime/sequence/sequence_draw.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_instances.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/game_object.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/layer_services.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"

SequenceServices g_SequenceServices;
// Must stay below g_SequenceServices: globals of one source file are initialised in order, so the
// table holds its defaults when the census receives it. The bool exists to make the call run at
// start-up.
const bool g_sequenceServicesListed = (ServiceCensus_Add("SequenceServices", g_SequenceServices), true);

namespace {

// The events the head crossed in this step, delivered after every element
// was updated. Both lists hold collected objects only within the step.
struct PendingMessage {
    Keyframe* keyframe;
    // Sent as the broadcast's element_id, so a handler can tell which element the message came
    // from.
    int32_t elementId;
};
struct PendingMoment {
    Keyframe* keyframe;
    // Becomes self when the moment's method is called.
    CSequenceInstance* instance;
};
std::vector<PendingMessage> g_messages;
std::vector<PendingMoment> g_moments;

// Brings a into [0, b), which a single fmod does not do because it keeps the sign of a: -3 and 10
// give -3, adding 10 makes 7, and the outer fmod leaves 7. For 13 the steps are 3, 13 and 3 again.
// A b of zero or less returns a unchanged, so a zero length does not produce NaN.
float FModPositive(float a, float b) {
    if (b <= 0 || (a >= 0 && a < b)) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

// The frame of a keyframe's end (frame + length).
float KeyEnd(const KeySpans& keys, int32_t i) {
    return keys.frame(keys.keys, i) + keys.length(keys.keys, i);
}

// The largest index whose frame passes `test` (0 when none), by bisection.
template <class Test>
int32_t LastWhere(const KeySpans& keys, Test test) {
    // Needs ascending frames. With frames 0, 10, 20, 30 and the test "<= 15", index 2 fails, index
    // 1 passes, and the next midpoint is 1 again, which ends the loop. Index 0 is returned without
    // being tested, so the caller has to rule out the case where no frame passes.
    const int32_t count = keys.count;
    int32_t low = 0, high = count, mid = count / 2;
    while (mid != low) {
        if (test(keys.frame(keys.keys, mid)))
            low = mid;
        else
            high = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// The method a member holds, or null.
const RValue* MethodMember(QVObjectBase* object, const char* name) {
    // A member under an event's name may hold a value of another kind; anything but a method
    // counts as no handler.
    const RValue* member = object ? JS_FindMember(object, name) : nullptr;
    if (!member || member->Kind() != VALUE_STRUCT || !QVObjectBase::IsMethod(member->pObj)) return nullptr;
    return member;
}

// Calls a method with the sequence instance as self; it is unbound first.
void CallMethod(const RValue* method, CSequenceInstance* instance) {
    auto* function = static_cast<CScriptRef*>(method->pObj);
    // The binding is cleared on the method object itself, not on a copy, so it stays cleared after
    // the call.
    function->m_boundSelf = 0.0;
    RValue result;
    JS_CallWithoutArguments(method, instance, &result);
}

// Runs after the head has moved and been wrapped, and recomputes the step's speed the way
// SequenceElement_Update did, because GetKeyRangeBetween needs it to recognise a bounce. The head
// direction used here is the one that holds after the bounce.
void QueueCrossed(CSequenceInstance& instance, const CSequence& sequence, const CKeyFrameStore* store, double fps,
                  bool moments, int32_t elementId) {
    if (!store || store->GetCount() == 0) return;
    float speed = sequence.m_playbackSpeed;
    if (sequence.m_playbackSpeedType == 0) speed = float(speed / fps);
    // A zero scale is left out, which keeps it from the 1 / speed below.
    if (instance.m_speedScale != 0) speed *= instance.m_speedScale;
    float direction = instance.m_headDirection;
    // The search wants a positive speed and the true direction of travel, so a minus sign moves
    // from one to the other. A playback speed of 30 per second at 60 fps is 0.5; a scale of -2
    // makes it -1, which ends as speed 1 with the direction flipped.
    if (speed < 0) {
        speed = -speed;
        direction = -direction;
    }
    int32_t start[2], end[2];
    if (!GetKeyRangeBetween(*store, sequence.m_loopmode, 1 / speed, sequence.m_length, instance.m_lastHeadPosition,
                            instance.m_headPosition, direction, start, end, true, instance.m_wrapped))
        return;
    for (int r = 0; r < 2; ++r) {
        if (start[r] < 0) continue;
        const int32_t step = start[r] <= end[r] ? 1 : -1;
        // Both ends belong to the range, so the exit test comes after the keyframe at end[r] is
        // queued. When the head ran backwards, start[r] is the larger index and the keyframes are
        // queued in the order they were met.
        for (int32_t i = start[r];; i += step) {
            Keyframe* k = store->GetKeyframe(i);
            if (k) {
                if (moments)
                    g_moments.push_back({k, &instance});
                else
                    g_messages.push_back({k, elementId});
            }
            if (i == end[r]) break;
        }
    }
}

void DispatchMessages(CRoom* room) {
    for (size_t i = 0; i < g_messages.size(); ++i) {
        // The entry and the key's texts are copied because a broadcast runs script code:
        // references into the list or the key would dangle if a handler made either one change.
        const PendingMessage entry = g_messages[i];
        CTrackKeyBase* key = entry.keyframe ? entry.keyframe->FirstKey() : nullptr;
        if (!key) continue;
        const std::vector<std::string> texts = key->m_events;
        for (const std::string& text : texts) Sequence_Broadcast(room, text.c_str(), entry.elementId, "sequence event");
    }
}

// The element's place: the sequence's origin, then the element's scale,
// angle and position (with its layer's offset).
void ElementTransform(Matrix& out, const CSequence& sequence, const CLayerSequenceElement& element) {
    const float layerX = element.m_layer ? element.m_layer->m_x : 0, layerY = element.m_layer ? element.m_layer->m_y : 0;
    Matrix_Identity(out);
    // Nothing moves, turns or scales, so the identity already in out is the answer.
    if (sequence.m_xorigin == 0 && sequence.m_yorigin == 0 && element.m_x == 0 && element.m_y == 0 &&
        element.m_angle == 0 && layerX == 0 && layerY == 0 && element.m_xscale == 1 && element.m_yscale == 1)
        return;
    Matrix factor, next;
    Matrix_Identity(factor);
    // The origin goes first so that scale and rotation pivot on it. With origin 10, x scale 2, no
    // angle, element x 100 and layer x 5, a point at 15 becomes 5, then 10, then 115, while the
    // origin itself lands on 105. The products alternate between out and next, so a multiplication
    // never writes over its own operand.
    factor.m[12] = -sequence.m_xorigin;
    factor.m[13] = -sequence.m_yorigin;
    out = factor;
    Matrix_Identity(factor);
    factor.m[0] = element.m_xscale;
    factor.m[5] = element.m_yscale;
    Matrix_Multiply(next, out, factor);
    Matrix_Build_Rotation_Z(factor, element.m_angle);
    Matrix_Multiply(out, next, factor);
    Matrix_Identity(factor);
    factor.m[12] = element.m_x + layerX;
    factor.m[13] = element.m_y + layerY;
    Matrix_Multiply(next, out, factor);
    out = next;
}

// ---- what layers ask ----------------------------------------------------------------------

int32_t CreateInstance(CLayerSequenceElement* element) {
    CSequenceInstance* instance = SequenceInstance_Create();
    instance->m_sequence = element->m_sequence;
    // Both heads begin at the start position, so the first step measures its crossing from there
    // and not from frame 0.
    instance->m_headPosition = instance->m_lastHeadPosition = element->m_startPosition;
    instance->m_speedScale = element->m_speed;
    // The create event runs before the index is returned, so the caller cannot have stored it yet.
    Sequence_RunInstanceEvent(instance, 0, 0);
    return instance->m_index;
}

// The order matters: the clean-up method needs the instance as self, and the controlled instances
// must be let go while the instance that lists them still exists.
void FreeInstance(int32_t id) {
    CSequenceInstance* instance = SequenceInstance_Get(id);
    if (!instance) return;
    Sequence_RunInstanceEvent(instance, 12, 0);
    SequenceInstance_SetInstancesControlled(instance, false);
    SequenceInstance_Destroy(instance);
}

bool GetPlayback(int32_t id, LayerSequencePlayback* state) {
    const CSequenceInstance* instance = SequenceInstance_Get(id);
    if (!instance) return false;
    state->headPosition = instance->m_headPosition;
    state->previousHeadPosition = instance->m_lastHeadPosition;
    state->headDirection = instance->m_headDirection;
    state->speedScale = instance->m_speedScale;
    state->paused = instance->m_paused;
    state->finished = instance->m_finished;
    const CSequence* sequence = Sequence_Get(instance->m_sequence);
    // A length of -1 tells the layer that the instance's sequence no longer resolves.
    state->length = sequence ? sequence->m_length : -1;
    return true;
}

void SetPlayback(int32_t id, const LayerSequencePlayback& state) {
    CSequenceInstance* instance = SequenceInstance_Get(id);
    if (!instance) return;
    instance->m_headPosition = state.headPosition;
    instance->m_lastHeadPosition = state.previousHeadPosition;
    instance->m_headDirection = state.headDirection;
    instance->m_speedScale = state.speedScale;
    if (state.paused)
        instance->Pause();
    else
        instance->Play();
    // Written after Pause or Play so that the caller's value is the one that stands.
    instance->m_finished = state.finished;
}

// Accepts a sequence object, a name or a number. A struct of another kind gives -1 and is not
// tried as a number; a number must name an existing sequence.
int32_t SequenceFromValue(RValue* value) {
    if (value->Kind() == VALUE_STRUCT)
        return value->pObj && value->pObj->m_kind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(value->pObj)->m_index
                                                                          : -1;
    if (value->Kind() == VALUE_STRING) return Sequence_Find(value->CStrOrEmpty());
    int32_t index = RValue_ToInt32(value);
    return Sequence_IndexExists(index) ? index : -1;
}

void SequenceValue(int32_t id, bool instanceItself, RValue& result) {
    CSequenceInstance* instance = SequenceInstance_Get(id);
    // The result is left as the caller set it when the instance is gone.
    if (!instance) return;
    if (instanceItself)
        Sequence_SetObjectResult(result, instance);
    else
        Sequence_SetObjectResult(result, Sequence_Get(instance->m_sequence));
}

// Runs the destroy method and nothing else; the clean-up method and the release belong to
// FreeInstance.
void DestroyEvent(int32_t id) {
    if (CSequenceInstance* instance = SequenceInstance_Get(id)) Sequence_RunInstanceEvent(instance, 1, 0);
}

}  // namespace

void Sequence_Broadcast(CRoom* room, const char* message, int32_t id, const char* eventType) {
    const AsyncMapEntry fields[] = {
        {"event_type", 0, eventType},
        {"element_id", double(id), nullptr},
        {"message", 0, message},
    };
    // The map is published globally for the length of both deliveries, first to the sequences and
    // then to the instances, and destroyed right after. Handlers therefore have to read it during
    // the event; the -1 marks that no map is current.
    g_GameVariables.eventDataMap = g_AsyncMapServices.create(fields, 3);
    Sequences_RunEvent(room, EVENT_OTHER, 76);
    EventPass_Raise(EVENT_OTHER, 76, Run_TakeCreationStamp());
    if (g_GameVariables.eventDataMap >= 0) g_AsyncMapServices.destroy(g_GameVariables.eventDataMap);
    g_GameVariables.eventDataMap = -1;
}

bool FindKeysInRange(const CKeyFrameStore& store, float from, float to, int32_t* start, int32_t* end,
                     float direction, bool inclusive, float length) {
    return FindKeysInRange(store.Spans(), from, to, start, end, direction, inclusive, length);
}

// Consecutive windows share a border, so one end is left open to keep a key from counting twice.
// Take zero-length keys at 0, 10 and 20 and a forward head. From 5 to 10, f becomes 1 and l is 0,
// so nothing is found; from 10 to 15 both are 1 and the key at 10 is reported once. A key with a
// length also counts when its span reaches into the window from before it.
bool FindKeysInRange(const KeySpans& keys, float from, float to, int32_t* start, int32_t* end, float direction,
                     bool inclusive, float length) {
    const int32_t count = keys.count;
    if (count == 0) return false;
    const float lo = std::min(from, to), hi = std::max(from, to);
    const bool reversed = from > to;
    bool loIn, hiIn;
    // The open end closes at the sequence's own border when inclusive is set, since no later
    // window would pick up a key lying exactly there. A length of -1 with inclusive off, as the
    // bounce code passes, disables this.
    if (direction > 0) {
        loIn = true;
        hiIn = inclusive && hi == length;
    } else {
        hiIn = true;
        loIn = inclusive && lo == 0;
    }
    const float first = keys.frame(keys.keys, 0);
    // Once past this test at least the first key lies before the upper end, which makes the index
    // 0 that LastWhere may return for l a real match.
    if (hiIn ? first > hi : first >= hi) return false;
    const int32_t last = count - 1;
    if (!keys.stretch(keys.keys, last) && (lo > KeyEnd(keys, last) || (lo == KeyEnd(keys, last) && !loIn)))
        return false;
    int32_t f = LastWhere(keys, [&](float frame) { return frame <= lo; });
    // The key at or before lo has already ended, so the search starts with the next one.
    if (lo > KeyEnd(keys, f) || (lo == KeyEnd(keys, f) && !loIn)) ++f;
    int32_t l = LastWhere(keys, [&](float frame) { return hiIn ? frame <= hi : frame < hi; });
    // The window fell into a gap between two keys.
    if (l < f) return false;
    *start = reversed ? l : f;
    *end = reversed ? f : l;
    return true;
}

bool GetKeyRangeBetween(const CKeyFrameStore& store, int32_t loopMode, float inverseSpeed, float length, float from,
                        float to, float direction, int32_t start[2], int32_t end[2], bool inclusive, bool wrapped) {
    return GetKeyRangeBetween(store.Spans(), loopMode, inverseSpeed, length, from, to, direction, start, end,
                              inclusive, wrapped);
}

// Splits the head's path into straight pieces and searches each one. At most two pieces are
// considered, so a step that travels several lengths at once reports no more than its first and
// last stretch.
bool GetKeyRangeBetween(const KeySpans& store, int32_t loopMode, float inverseSpeed, float length, float from,
                        float to, float direction, int32_t start[2], int32_t end[2], bool inclusive, bool wrapped) {
    start[0] = start[1] = end[0] = end[1] = -1;
    bool any = false;
    auto range = [&](int r, float a, float b, float dir, bool incl, float len) {
        if (FindKeysInRange(store, a, b, &start[r], &end[r], dir, incl, len)) {
            any = true;
        } else {
            start[r] = end[r] = -1;
        }
    };
    switch (loopMode) {
    case 0:
        range(0, from, to, direction, inclusive, length);
        break;
    case 1:
        if (direction > 0) {
            // Travel that seems to run against the direction means the head passed the border,
            // even if wrapped is not set. With length 60, going from 58 to 3 is searched as 58 to
            // 60 and then 0 to 3.
            if (!wrapped && from <= to) {
                range(0, from, to, direction, inclusive, length);
            } else {
                // A head already standing on the border had its key reported by the inclusive
                // window that ended there.
                if (!(inclusive && from == length)) range(0, from, length, direction, inclusive, length);
                range(1, 0, to, direction, inclusive, length);
            }
        } else {
            if (!wrapped && to <= from) {
                range(0, from, to, direction, inclusive, length);
            } else {
                if (!(inclusive && from == 0)) range(0, from, 0, direction, inclusive, length);
                range(1, length, to, direction, inclusive, length);
            }
        }
        break;
    case 2: {
        // Turns the inverse back into frames per step; an infinite inverse, from a speed of 0,
        // gives 0 here.
        const float speed = inverseSpeed > 0 ? 1 / inverseSpeed : 0;
        if (direction > 0) {
            // After a bounce the head can still lie ahead of where it was, so the distance
            // decides. With speed 4, a head falling from 1 reaches -3 and is reflected to 3: it
            // moved 2, less than 3.96, so it must have turned. The factor 0.99 leaves room for
            // float rounding.
            if (!(wrapped || from > to || 0.99f * speed > to - from)) {
                range(0, from, to, direction, false, -1);
            } else {
                // The stretch before the turn ran the other way, hence the negated direction. It
                // leaves out the turning point, which the second range includes, so a key at 0 is
                // reported once.
                if (!(inclusive && from <= 0)) range(0, from, 0, -direction, false, -1);
                range(1, 0, to, direction, inclusive, length);
            }
        } else {
            if (!(wrapped || to > from || 0.99f * speed > from - to)) {
                range(0, from, to, direction, false, -1);
            } else {
                if (!(inclusive && length <= from)) range(0, from, length, -direction, false, -1);
                range(1, length, to, direction, inclusive, length);
            }
        }
        break;
    }
    default:
        break;
    }
    return any;
}

void Sequence_ApplyLoopMode(const CSequence& sequence, float* head, float* direction, bool* finished, bool* wrapped) {
    Sequence_WrapHead(sequence.m_loopmode, sequence.m_length, head, direction, finished, wrapped);
}

// Resets finished but only ever sets wrapped to true, so the caller must clear wrapped beforehand.
// The head may lie any distance outside the length.
void Sequence_WrapHead(int32_t loopMode, float length, float* head, float* direction, bool* finished, bool* wrapped) {
    *finished = false;
    switch (loopMode) {
    case 0:
        if (*head <= 0) {
            *head = 0;
            // Standing at a border ends the sequence only when the head is moving towards it;
            // otherwise a sequence starting at 0 and playing forwards would finish at once.
            if (*direction < 0) *finished = *wrapped = true;
        } else if (*head >= length) {
            *head = length;
            if (*direction > 0) *finished = *wrapped = true;
        }
        break;
    case 1:
        // The length itself counts as outside and becomes 0. With length 60, 62 becomes 2 and -3
        // becomes 57.
        if (*head < 0 || *head >= length) {
            *wrapped = true;
            *head = FModPositive(*head, length);
        }
        break;
    case 2:
        // A sequence without length (a script's new one) has nowhere to go:
        // dividing by it would leave the head NaN for good.
        if (length <= 0) {
            *head = 0;
            break;
        }
        if (*head < 0 || *head >= length) {
            // Reflects the head by counting whole lengths: an odd count is a backward leg, an even
            // one a forward leg. With length 60, 65 gives r 5 and n 1, so the head is 55 going
            // back; 130 gives r 10 and n 2, so it is 10 going forwards; -5 becomes 5 going
            // forwards.
            float h = *head < 0 ? -*head : *head;
            float r = FModPositive(std::fmod(h, length), length);
            int64_t n = length > 0 ? int64_t(h / length) : 0;
            if (n % 2 != 0) {
                *head = length - r;
                *direction = -1;
            } else {
                *head = r;
                *direction = 1;
            }
            *wrapped = true;
        }
        break;
    default:
        break;
    }
}

void SequenceElement_Update(CLayerSequenceElement* element, bool drawRefresh) {
    CSequenceInstance* instance = SequenceInstance_Get(element->m_instance);
    if (!instance) return;
    // Without pending changes there is nothing to do before drawing or after the end. A paused
    // instance still gets through once while it has not started, so that its track instances and
    // emitters are made.
    if (element->m_changeFlags == 0 &&
        (drawRefresh || instance->m_finished || (instance->m_paused && instance->m_started)))
        return;
    const double fps = g_SequenceServices.gameFps();
    // Cleared here because the loop mode only sets it. The particle tracks read it during
    // evaluation to restart their bursts.
    instance->m_wrapped = false;
    const int32_t layerId = element->m_layer ? element->m_layer->m_id : -1;
    if (!instance->m_started) {
        if (const CSequence* first = Sequence_Get(instance->m_sequence)) {
            SequenceInstance_CreateTrackInstances(instance, *first, layerId);
            SeqTrackStackScope onFirst(first);
            SequenceInstance_CreateAudioEmitters(instance, *first);
        }
        instance->m_started = true;
    }
    CSequence* sequence = Sequence_Get(instance->m_sequence);
    if (!sequence) return;
    SeqTrackStackScope onSequence(sequence);
    // A pass that does not advance still evaluates the tracks at the present head, which is how
    // changes show on a paused or finished sequence.
    const bool advancing = !drawRefresh && !instance->m_paused && !instance->m_finished;
    // Taken before the move, so that the two heads enclose exactly this step's travel; with no
    // move they are equal.
    instance->m_lastHeadPosition = instance->m_headPosition;
    if (advancing) {
        float speed = sequence->m_playbackSpeed;
        if (sequence->m_playbackSpeedType == 0) speed = float(double(speed) / fps);
        instance->m_headPosition = (instance->m_speedScale * instance->m_headDirection) * speed + instance->m_lastHeadPosition;
    }
    bool finished = false;
    // Applied without a move too, since a head set from outside may lie beyond the length. It has
    // to come before the evaluation, which needs the wrapped head.
    Sequence_ApplyLoopMode(*sequence, &instance->m_headPosition, &instance->m_headDirection, &finished,
                           &instance->m_wrapped);
    Matrix world;
    ElementTransform(world, *sequence, *element);
    const bool layerOffset = element->m_layer && (element->m_layer->m_x != 0 || element->m_layer->m_y != 0);
    SequenceEvalScope evaluating(instance, element->m_changeFlags, layerOffset, element->m_blend, element->m_alpha);
    Sequence_EvaluateTracks(sequence, &instance->m_evalRoot, instance, world, nullptr, sequence->m_tracks,
                            instance->m_headPosition, instance->m_lastHeadPosition, instance->m_headDirection, false);
    // Queued only for a real move, so a refresh before drawing cannot fire an event a second time.
    if (advancing) {
        QueueCrossed(*instance, *sequence, sequence->m_messageEventKeyframes, fps, false, element->m_id);
        QueueCrossed(*instance, *sequence, sequence->m_momentKeyframes, fps, true, element->m_id);
    }
    // At its end the sequence lets its instances go on as ordinary instances.
    if (finished) {
        SequenceInstance_SetInstancesControlled(instance, false);
        SequenceInstance_StopSounds(instance);
    }
    // Worked out anew from the head, so a finished sequence whose head was set back from its end
    // plays on after this pass.
    instance->m_finished = finished;
    // Cleared last because the evaluation above is given these flags.
    element->m_changeFlags = 0;
}

void Sequences_Update(CRoom* room) {
    CRoomLayers* layers = room ? Layer_RoomState(room) : nullptr;
    if (!layers) return;
    g_messages.clear();
    g_moments.clear();
    // A copy of the ids, each looked up again in the loop, so elements added or removed meanwhile
    // cannot upset the iteration.
    const std::vector<int32_t> ids = layers->m_sequenceElements;
    for (int32_t id : ids) {
        CLayerElement* element = Layer_FindElement(room, id);
        if (element && element->m_type == LayerElementKind::Sequence)
            SequenceElement_Update(static_cast<CLayerSequenceElement*>(element), false);
    }
    DispatchMessages(room);
    // Moments run from a copy, after the broadcasts, so script code that reaches the list cannot
    // disturb the loop.
    const std::vector<PendingMoment> moments = g_moments;
    for (const PendingMoment& entry : moments) {
        CTrackKeyBase* key = entry.keyframe && entry.instance ? entry.keyframe->FirstKey() : nullptr;
        if (const RValue* method = MethodMember(key, "event")) CallMethod(method, entry.instance);
    }
    g_messages.clear();
    g_moments.clear();
}

void Sequences_RunEvent(CRoom* room, int32_t type, int32_t number) {
    const char* name = nullptr;
    if (type == 3 && number == 1) name = "event_step_begin";
    if (type == 3 && number == 0) name = "event_step";
    if (type == 3 && number == 2) name = "event_step_end";
    if (type == EVENT_OTHER && number == 75) name = "event_async_system";
    if (type == EVENT_OTHER && number == 76) name = "event_broadcast_message";
    CRoomLayers* layers = room ? Layer_RoomState(room) : nullptr;
    if (!name || !layers) return;
    const std::vector<int32_t> ids = layers->m_sequenceElements;
    for (int32_t id : ids) {
        CLayerElement* element = Layer_FindElement(room, id);
        if (!element || element->m_type != LayerElementKind::Sequence) continue;
        CSequenceInstance* instance = SequenceInstance_Get(static_cast<CLayerSequenceElement*>(element)->m_instance);
        // Paused and finished instances hear neither step events nor broadcasts, unlike in
        // Sequence_RunInstanceEvent, which calls the method in either state.
        if (!instance || instance->m_paused || instance->m_finished) continue;
        if (const RValue* method = MethodMember(Sequence_Get(instance->m_sequence), name)) CallMethod(method, instance);
    }
}

// Serves a single instance without asking whether it plays, so create, destroy and clean-up also
// reach one that is paused or at its end.
void Sequence_RunInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number) {
    const char* name = nullptr;
    if (type == 0) name = "event_create";
    if (type == 1) name = "event_destroy";
    if (type == 12) name = "event_clean_up";
    if (type == 3 && number == 0) name = "event_step";
    if (type == 3 && number == 1) name = "event_step_begin";
    if (type == 3 && number == 2) name = "event_step_end";
    if (!name || !instance) return;
    if (const RValue* method = MethodMember(Sequence_Get(instance->m_sequence), name)) CallMethod(method, instance);
}

namespace {

// A script by its name with or without the compiled-code prefix, else any function of that name.
bool FunctionOf(const char* name, int32_t* function) {
    int32_t script = Script_FindIdByName(name);
    if (script >= 0) {
        *function = script;
        return true;
    }
    return Code_Function_Find(name, function);
}

}  // namespace

bool Sequences_Prepare() {
    const int method = Code_Function_FindBuiltin("method");
    // The unbound method of a function id (undefined when the program has no "method").
    auto methodOf = [&](int32_t function, RValue* out) {
        // The value then stays undefined, and the kind checks below keep it from being stored as a
        // member.
        if (method < 0) return;
        RValue args[2];
        args[0].SetUndefined();
        args[1] = double(function);
        Builtin_Call(method, *out, nullptr, nullptr, 2, args);
    };
    for (int32_t index = 0; index < Sequence_Capacity(); ++index) {
        CSequence* sequence = Sequence_Get(index);
        if (!sequence || !sequence->m_fromGameData) continue;
        for (const auto& [slot, name] : sequence->m_eventFunctions) {
            int32_t function = -1;
            // The slot indexes kSequenceEventNames, so it is checked first; a name that matches no
            // function is passed over.
            if (slot < 0 || slot > 6 || !FunctionOf(name.c_str(), &function)) continue;
            RValue value;
            methodOf(function, &value);
            // Stored under the event's name, which is where MethodMember looks when the event
            // runs.
            if (value.Kind() == VALUE_STRUCT && QVObjectBase::IsMethod(value.pObj))
                sequence->SetMemberValue(kSequenceEventNames[slot], &value, MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
        }
        for (Keyframe* keyframe : sequence->m_momentKeyframes->m_keyframes) {
            CTrackKeyBase* key = keyframe->FirstKey();
            if (!key || !key->m_hasText) continue;
            int32_t function = -1;
            if (FunctionOf(key->m_text.c_str(), &function)) {
                RValue value;
                methodOf(function, &value);
                if (value.Kind() == VALUE_STRUCT) key->SetMemberValue("event", &value, MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
            }
            // Dropped whether or not a function was found, so another call passes over this key
            // and leaves its "event" member alone.
            key->m_text.clear();
            key->m_hasText = false;
        }
    }
    return true;
}

void Room_AddSequenceLayer(CRoom* room, const std::vector<int32_t>& sequences) {
    if (!room || sequences.empty()) return;
    CLayer* layer = Layer_Create(room, 0, "Sequence");
    if (!layer) return;
    // Keeps the room's highest layer id from falling behind the layer just made.
    g_HighestRoomLayerId = std::max(g_HighestRoomLayerId, layer->m_id);
    for (int32_t index : sequences) {
        if (index < 0 || index >= Sequence_LiveCount() || index >= Sequence_Capacity() || !Sequence_Get(index)) continue;
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        // Sets just the sequence index; the instance comes later, when the layer code calls
        // CreateInstance through its service table.
        element->m_sequence = index;
        Layer_AddElement(room, layer, element, false);
    }
}

void SequencePlay_Install() {
    SpriteSequences_Install();
    g_RoomServices.loadSequences = [](CRoom* room, const RoomRecord& record) {
        Room_AddSequenceLayer(room, record.sequences);
    };
    // A reference, so the assignments write into the shared table that the layers call through.
    LayerServices& s = g_LayerServices;
    s.createSequenceInstance = CreateInstance;
    s.freeSequenceInstance = FreeInstance;
    s.sequenceGetPlayback = GetPlayback;
    s.sequenceSetPlayback = SetPlayback;
    s.sequenceFromValue = SequenceFromValue;
    s.sequenceValue = SequenceValue;
    s.sequenceDestroyEvent = DestroyEvent;
    s.drawSequenceElement = Sequence_DrawElement;
}
