// Drawing the sequence elements of room layers.
#pragma once

struct CLayer;
struct CLayerSequenceElement;

// Draws the element's sequence at its head, over the current world matrix.
void Sequence_DrawElement(CLayer* layer, CLayerSequenceElement* element);
