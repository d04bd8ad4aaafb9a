// The manifest's timed animation, three lists in game.json whose positions
// are the asset indices (null leaves an index empty, except for curves):
//   "animCurves": [{"name": "ac_fade", "channels": [{"name": "alpha",
//       "type": "linear" | "smooth" | "bezier", "iterations": 16,
//       "points": [[posx, value], [posx, value, bx0, by0, bx1, by1], ...]}]}]
//   "sequences": [{"name": "seq_intro", "length": 60, "playbackSpeed": 30,
//       "playbackSpeedType": 0, "loopmode": 0, "xorigin": 0, "yorigin": 0,
//       "volume": 1,
//       "tracks": [{"kind": "RealTrack", "name": "x", "tracks": [...],
//           "curves": [<curve>, ...], "interpolation": 0,
//           "keyframes": [{"frame": 0, "length": 10, "stretch": false,
//               "disabled": false, "value": ..., "curve": -1, "channel": 0}]}],
//       "messages": [{"frame": 30, "events": ["hello"]}],
//       "moments": [{"frame": 10, "function": "scr_name"}]}]
//   "timelines": [{"name": "tl_intro", "moments": [{"step": 3,
//       "code": "kxl_Timeline_..."}]}]
// A track kind is one of the game data's kind names ("GraphicTrack",
// "RealTrack", "ColourTrack", "BoolTrack", "StringTrack", "SequenceTrack",
// "SpriteFramesTrack", "InstanceTrack", "AudioTrack", "TextTrack",
// "ParticleTrack", "GroupTrack", ...). A keyframe's "value" is what the kind
// holds: a number (an index, a real value or a colour), true/false, or a text;
// a "ParticleTrack" key's value is the index of the particle system (in
// "particleSystems") that plays while the key is at the head.
// A "ClipMaskTrack" holds a "ClipMask_Mask" and a "ClipMask_Subject" track,
// whose own tracks are drawn as the mask and as what it shows. The first
// track of a list is drawn last, over the others.
#pragma once

#include <string>

struct json_object;
struct ManifestPack;
struct SequenceSource;

// One sequence object of the form above (a sprite's own sequence takes the same form).
void Manifest_ReadSequence(json_object* item, const std::string& where, ManifestPack& pack, SequenceSource& s);

// Write ACRV, SEQN and TMLN.
void Manifest_PackAnimCurves(json_object* value, ManifestPack& pack);
void Manifest_PackSequences(json_object* value, ManifestPack& pack);
void Manifest_PackTimelines(json_object* value, ManifestPack& pack);
