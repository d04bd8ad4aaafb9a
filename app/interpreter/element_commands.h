// What the element commands share between their files.
#pragma once

#include "runtime/core/value.h"

class CInstance;

// An IMMAGINE text in double quotes names a picture file (found with or
// without its extension) or an "internet/" address: the picture is taken
// from the interpreting instance's image cache or loaded once into it, and
// `image` ends holding its sprite; a picture that cannot be had gives the
// image-not-found sprite, a refused address the blocked-address sprite.
// Any other text is left as it is. `setMask` gives a loaded sprite its
// collision mask (the object definitions do, the elements do not).
void Elem_LoadImage(CInstance* self, CInstance* other, RValue& image, bool setMask);

// Whether the designation names the element: by its object's name (never an
// empty one), by its own name, or, when `byId`, by its id, the text
// evaluated with the element as the current instance.
bool Elem_Designates(CInstance* element, CInstance* other, const RValue& designation, bool byId = true);

// The value commands that ask about the run room (the nearest and furthest
// elements, their counts, two elements touching, a point covered, the gap
// between two elements); false, with nothing done, for any other statement.
bool Elem_RunQuery(CInstance* self, CInstance* other, int j);
