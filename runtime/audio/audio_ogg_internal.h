// What the decoders of this area share of the integer Ogg Vorbis decoder.
// Only the decoder files include it: the decoder's headers stay private.
#pragma once

#include <tremor/ivorbisfile.h>

// The callbacks that read a sound's Ogg bytes through an AudioOggMemorySource.
ov_callbacks AudioOgg_MemoryCallbacks();
