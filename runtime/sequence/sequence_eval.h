// Track evaluation: the values of a sequence's tracks at a head position, kept
// per sequence instance as a tree of nodes that mirrors the tracks evaluated.
// Each node holds its track's position, rotation, scale, colours, origin and
// image values and its local matrix; drawing reads them afterwards.
//
// A node's values are recomputed only when its head moved or its parent was
// recomputed; nodes are made once per track position and reused.
#pragma once

#include <cstdint>

#include "runtime/gfx/matrix.h"
#include "runtime/sequence/sequence_model.h"

// Parameter ids of parameter tracks, as bits of a node's set and creation masks.
enum SequenceParameter : int32_t {
    PARAM_GAIN = 5,
    PARAM_PITCH = 6,
    PARAM_FALLOFF = 7,
    PARAM_ROTATION = 8,
    PARAM_BLEND_ADD = 9,
    PARAM_BLEND_MULTIPLY = 10,
    PARAM_MASK = 12,
    PARAM_SUBJECT = 13,
    PARAM_POSITION = 14,
    PARAM_SCALE = 15,
    PARAM_ORIGIN = 16,
    PARAM_IMAGE_SPEED = 17,
    PARAM_IMAGE_INDEX = 18,
    PARAM_FRAME_SIZE = 20,
    PARAM_CHARACTER_SPACING = 21,
    PARAM_LINE_SPACING = 22,
    PARAM_PARAGRAPH_SPACING = 23,
};

// The parameter a parameter track drives, from its name (case aside); 0 for none.
int32_t SequenceParameter_FromName(const char* name);

class TrackEvalNode : public CSequenceBaseClass {
public:
    TrackEvalNode();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // Back to the values of a node not evaluated yet.
    void ResetValues();
    // matrix = the local matrix of the node's origin, scale, rotation and position.
    void BuildLocalMatrix();

    CSequenceBaseTrack* m_track = nullptr;
    Matrix m_matrix{};
    float m_evaluatedAt = -1;
    uint8_t m_valueFlags = 0;
    uint32_t m_creationMask = 0, m_setMask = 0;
    float m_posx = 0, m_posy = 0, m_rotation = 0, m_scalex = 1, m_scaley = 1;
    float m_colormultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    float m_coloradd[4] = {0, 0, 0, 0};
    float m_xorigin = 0, m_yorigin = 0;
    float m_gain = 1, m_pitch = 1, m_falloff = 1;
    float m_imageindex = 0, m_imagespeed = 1;
    float m_imagePosition = -1;
    int32_t m_spriteIndex = -1;
    int32_t m_instanceID = -4;
    int32_t m_sequenceID = -1;
    CSequence* m_sequence = nullptr;
    int32_t m_emitterIndex = -1, m_soundIndex = -1;
    float m_frameSizeX = -1, m_frameSizeY = -1;
    float m_characterSpacing = -1, m_lineSpacing = -1, m_paragraphSpacing = -1;
    TrackEvalNode* m_nextNode = nullptr;
    TrackEvalNode* m_parentNode = nullptr;
    // A sequence track's children are the nodes of the tracks of the
    // sequence its key plays (its own sub-tracks are parameters only).
    TrackEvalNode* m_firstChild = nullptr;
};

// Evaluates a sibling list of tracks (and their subtrees) into the nodes of
// *slot onwards. parent is the instance at the top, else the parent node.
// lastHead and direction: where the head was before this update and where it
// goes (audio restarts its sounds where that movement breaks).
void Sequence_EvaluateTracks(CSequence* sequence, TrackEvalNode** slot, QVObjectBase* parent, Matrix& world,
                             CSequenceBaseTrack* parentTrack, const std::vector<CSequenceBaseTrack*>& tracks,
                             float head, float lastHead, float direction, bool force);

// The sequence a sequence track's keyframe covering the head plays, and the
// head inside it: the time since the keyframe's start (up to its extent),
// scaled by the speeds of the two sequences (and the node's image speed
// when a parameter track sets it), wrapped by the nested sequence's loop
// mode. Null when no keyframe covers the head truncated to a whole frame or
// its sequence does not exist. keyframe and key receive what was found.
// Given a last head, *localLast receives it inside the nested sequence (not
// wrapped) and the direction starts backwards when the head went back.
CSequence* Sequence_NestedAt(const CSequence& sequence, CSequenceBaseTrack* track, const TrackEvalNode& node,
                             float head, float* local, float* direction, Keyframe** keyframe, CTrackKeyBase** key,
                             const float* lastHead = nullptr, float* localLast = nullptr);

// The image a sprite-frames track shows at a frame, running evenly from one
// key's image to the next key's (over its own length after the last key);
// -1 when no key is at or after the frame.
float SequenceSpriteFrames_GetImageIndexAt(CSequenceBaseTrack* track, float frame);
