// Shared by the layer builtin files only: argument checks, layer and element
// arguments, array results, and the element kinds' registration.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/world/layer.h"

struct RValue;
class CRoom;

// False, after raising the text as a runtime error, unless argc is wanted.
bool LayerArgs_Count(int argc, int wanted, const char* text);
// The same with the text "<name>() - wrong number of arguments".
bool LayerArgs_CountNamed(int argc, int wanted, const char* name);
// A layer argument: a string names a layer (first match ignoring case, none
// without a room), anything else is its id.
CLayer* LayerArgs_Layer(CRoom* room, RValue* args, int position);
// The element of the target room whose id the argument gives, when it is of
// that kind; null otherwise.
CLayerElement* LayerArgs_ElementOfKind(RValue* args, int position, LayerElementKind kind);
// 1 when the first element with the id of argument 1 on the layer of
// argument 0 is of that kind, else 0 (also for a missing layer).
int32_t LayerArgs_KindOnLayer(RValue* args, LayerElementKind kind);
// A new array of the numbers.
void LayerResult_Reals(RValue& result, const std::vector<double>& values);

// The background, sprite, tile and sequence element builtins, in that order.
void LayerElementBuiltins_Register();
