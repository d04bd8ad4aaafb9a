// What the sound family's files share: the commands of the table in
// sound_commands.cpp that live beside it, and the small readings of sound
// values they all make.
#pragma once

#include <initializer_list>
#include <string>

#include "app/interpreter/command_block.h"

// A value's text: a text as it is, any other value as the interpreter
// writes it.
std::string Sound_TextOf(const RValue& value);
// A builtin's answer read as a truth.
bool Sound_Answers(const NameIdRecord& builtin, CInstance* self, std::initializer_list<RValue> args);
// A text holding "internet/" names a sound on the web.
bool Sound_IsWeb(const std::string& text);
// The address a web sound is fetched from: no quotes, no blanks, and
// "http://" for every "internet/".
std::string Sound_WebAddress(const std::string& text);
// Every instance of the object, in the order instance_find gives them.
std::vector<CInstance*> Sound_InstancesOf(CInstance* self, int object);
// A global transfer variable.
void Sound_SetGlobal(const NameIdRecord& variable, const RValue& value);
RValue Sound_Global(const NameIdRecord& variable);

// Positioned sounds and the listener.
BlockOutcome Sound_PlacedPlay(const BlockArgs& a);
BlockOutcome Sound_PlacedChange(const BlockArgs& a);
BlockOutcome Sound_IsPlaying(const BlockArgs& a);
BlockOutcome Sound_PlacedPause(const BlockArgs& a);
BlockOutcome Sound_PlacedResume(const BlockArgs& a);
BlockOutcome Sound_PlacedStop(const BlockArgs& a);
BlockOutcome Sound_PlacedPaused(const BlockArgs& a);
BlockOutcome Sound_PlacedTrackPosition(const BlockArgs& a);
BlockOutcome Sound_PlacedLength(const BlockArgs& a);
BlockOutcome Sound_MoveListener(const BlockArgs& a);
// The microphone's level.
BlockOutcome Sound_MicrophoneLevel(const BlockArgs& a);
