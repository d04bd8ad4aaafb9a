// Playing sequences on room layers: each step the sequence pass advances the
// play head of every sequence element of the room, wraps it by the loop
// mode, and queues the message and moment keyframes the head crossed; then
// it delivers them (broadcast messages to the sequences and the instances
// that handle the broadcast event, moments to their functions). Sequences'
// event methods ("event_step" ...) run beside the instances' step events.
#pragma once

#include <cstdint>
#include <vector>

class CKeyFrameStore;
struct KeySpans;
struct SpriteSequence;
class CRoom;
class CSequence;
class CSequenceInstance;
struct CLayerSequenceElement;

// What playback asks of the areas around it: the host's game clock, and the
// audio engine's emitters and voices (SequenceAudio_Install). The audio
// defaults make no emitter, so without the engine no sound or entry is ever
// made.
struct SequenceServices {
    // The game's frames per second (a clock of 60 until the host answers).
    double (*gameFps)() = [] { return 60.0; };
    // A new emitter, -1 when none can be made.
    int32_t (*emitterCreate)() = [] { return int32_t(-1); };
    void (*emitterFree)(int32_t emitter) = [](int32_t) {};
    bool (*emitterExists)(int32_t emitter) = [](int32_t) { return false; };
    void (*emitterSetGain)(int32_t emitter, float gain) = [](int32_t, float) {};
    void (*emitterSetPitch)(int32_t emitter, float pitch) = [](int32_t, float) {};
    void (*emitterSetPosition)(int32_t emitter, float x, float y, float z) = [](int32_t, float, float, float) {};
    // Plays a sound on an emitter at gain 1; the voice, or -1.
    int32_t (*playOnEmitter)(int32_t emitter, int32_t sound, bool loop) = [](int32_t, int32_t, bool) {
        return int32_t(-1);
    };
    void (*soundSetTrackPosition)(int32_t voice, float seconds) = [](int32_t, float) {};
    void (*soundStop)(int32_t voice) = [](int32_t) {};
    void (*soundPause)(int32_t voice) = [](int32_t) {};
    void (*soundResume)(int32_t voice) = [](int32_t) {};
    bool (*soundIsPaused)(int32_t voice) = [](int32_t) { return false; };
};
extern SequenceServices g_SequenceServices;

// The keyframes of the store inside the window between two head positions:
// [from, to) forwards, (to, from] backwards, the ends included as `inclusive`
// says; start and end in the order of travel. False when none is inside.
bool FindKeysInRange(const KeySpans& keys, float from, float to, int32_t* start, int32_t* end, float direction,
                     bool inclusive, float length);
bool FindKeysInRange(const CKeyFrameStore& store, float from, float to, int32_t* start, int32_t* end,
                     float direction, bool inclusive, float length);
// The keyframes crossed between two heads under a loop mode, as up to two
// ranges (start -1 for an unused one), across a wrap or a bounce.
bool GetKeyRangeBetween(const KeySpans& keys, int32_t loopMode, float inverseSpeed, float length, float from,
                        float to, float direction, int32_t start[2], int32_t end[2], bool inclusive, bool wrapped);
bool GetKeyRangeBetween(const CKeyFrameStore& store, int32_t loopMode, float inverseSpeed, float length, float from,
                        float to, float direction, int32_t start[2], int32_t end[2], bool inclusive, bool wrapped);

// Wraps a head by the sequence's loop mode; finished for a play-once end
// reached in the direction of travel, wrapped when the head was changed.
void Sequence_ApplyLoopMode(const CSequence& sequence, float* head, float* direction, bool* finished, bool* wrapped);
// The same by a loop mode and a length, for sequences that are not objects (a sprite's own).
void Sequence_WrapHead(int32_t loopMode, float length, float* head, float* direction, bool* finished, bool* wrapped);

// One update of the element's instance; drawRefresh: the update before drawing.
void SequenceElement_Update(CLayerSequenceElement* element, bool drawRefresh);
// The sequence pass of a step: every element updated, then messages and moments delivered.
void Sequences_Update(CRoom* room);
// The sequences' method for an event (3: step 0, 1 begin, 2 end; 7: 75, 76)
// on every playing instance of the room.
void Sequences_RunEvent(CRoom* room, int32_t type, int32_t number);
// The sequence's method "event_<name>" for one of its instances (create 0,
// destroy 1, clean-up 12, step 3 with its number).
void Sequence_RunInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number);

// One broadcast: its map in event_data while the sequences' method and the
// instances' broadcast event (7, 76) receive it. eventType: "sequence event"
// or "sprite event"; id: the element (or the sprite's owner).
void Sequence_Broadcast(CRoom* room, const char* message, int32_t id, const char* eventType);
// The messages that sprites with their own frame sequence crossed in this
// step (instances, sprite elements, graphic tracks), delivered right after
// the step event and then forgotten.
void Sprites_DispatchMessages(CRoom* room);
// Queues the broadcast keys of a sprite's own sequence crossed between two heads.
void SpriteSequence_QueueMessages(const SpriteSequence& sequence, int32_t owner, double fps, float speedScale,
                                  float direction, float from, float to);
// How many of a sprite sequence's frames pass in one frame of the sequence
// that plays it (0 when that one stands still).
float SpriteSequence_Rate(const SpriteSequence& sequence, const CSequence& parent);
// The image of the frames key covering a position (wrapped by the sprite
// sequence's loop mode first); -1 when none covers it.
float SpriteSequence_ImageAt(const SpriteSequence& sequence, float position, float direction);
float SpriteSequence_Wrapped(const SpriteSequence& sequence, float position, float direction);
// Gives instances and sprite elements the sequences' wrap, search and message queue.
void SpriteSequences_Install();

// The sequences a room's data lists, placed at (0, 0) on a new layer
// "Sequence" of depth 0 (their instances are made when the room starts);
// an index that names no sequence is skipped.
void Room_AddSequenceLayer(CRoom* room, const std::vector<int32_t>& sequences);

// Turns the event function names of the game data's sequences into their
// members (once the scripts are known).
bool Sequences_Prepare();

// The sequence instance builtins and layers reach playback through these.
void SequencePlay_Install();
// Audio tracks' emitters and voices from the audio engine.
void SequenceAudio_Install();
