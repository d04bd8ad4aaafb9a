// The script classes of the sequence family: each object gets its class name
// and the shared prototype that holds its native properties.
#pragma once

#include <cstdint>

class QVObjectBase;
class CTrackKeyBase;
class CKeyFrameStore;
class CSequenceBaseTrack;

enum SequenceClassId : int32_t {
    SEQ_CLASS_SEQUENCE,
    SEQ_CLASS_KEYFRAME,
    SEQ_CLASS_CURVE,
    SEQ_CLASS_CURVE_CHANNEL,
    SEQ_CLASS_CURVE_POINT,
    SEQ_CLASS_SEQUENCE_INSTANCE,
    SEQ_CLASS_EVAL_NODE,
};

void SequenceClass_Bind(QVObjectBase* object, SequenceClassId id);
// By the track's type (real, colour and clip-mask tracks have classes of their own).
void SequenceClass_BindTrack(CSequenceBaseTrack* track);
// By the key's type.
void SequenceClass_BindKey(CTrackKeyBase* key);
// A store's "keyframes" member is a property bound to that store.
void SequenceClass_BindStore(CKeyFrameStore* store);
