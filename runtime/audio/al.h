// The audio library: an output device, one current context holding the
// listener, sources that play buffers of PCM frames, and a process-wide error
// code. The software mixer (mixer.h) reads these records on the device thread.
//
// Every call takes the current context's recursive lock; the mixer takes the
// bus-graph lock first and this one second, and no call here takes the
// bus-graph lock, so the order never inverts. Calls never raise: a failing
// call records its code and leaves the records unchanged.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ALCdevice_struct;
struct MixerBus;

// Formats.
enum : int32_t {
    AL_FORMAT_MONO8 = 0x1100,
    AL_FORMAT_MONO16 = 0x1101,
    AL_FORMAT_STEREO8 = 0x1102,
    AL_FORMAT_STEREO16 = 0x1103,
    AL_FORMAT_QUAD8 = 0x1204,
    AL_FORMAT_QUAD16 = 0x1205,
    AL_FORMAT_QUAD32 = 0x1206,
    AL_FORMAT_51CHN8 = 0x120A,
    AL_FORMAT_51CHN16 = 0x120B,
    AL_FORMAT_51CHN32 = 0x120C,
    AL_FORMAT_61CHN8 = 0x120D,
    AL_FORMAT_61CHN16 = 0x120E,
    AL_FORMAT_61CHN32 = 0x120F,
    AL_FORMAT_71CHN8 = 0x1210,
    AL_FORMAT_71CHN16 = 0x1211,
    AL_FORMAT_71CHN32 = 0x1212,
    AL_FORMAT_QUAD8_LOKI = 0x10004,
    AL_FORMAT_QUAD16_LOKI = 0x10005,
    AL_FORMAT_MONO_FLOAT32 = 0x10010,
    AL_FORMAT_STEREO_FLOAT32 = 0x10011,
    AL_FORMAT_MONO_DOUBLE_EXT = 0x10012,
    AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013,
};

// Error codes.
enum : int32_t {
    AL_NO_ERROR = 0,
    AL_INVALID_NAME = 0xA001,
    AL_INVALID_ENUM = 0xA002,
    AL_INVALID_VALUE = 0xA003,
};

// Source states, distance models, properties.
enum : int32_t {
    AL_INITIAL = 0x1011,
    AL_PLAYING = 0x1012,
    AL_PAUSED = 0x1013,
    AL_STOPPED = 0x1014,
    AL_UNDETERMINED = 0x1030,

    AL_NONE = 0,
    AL_INVERSE_DISTANCE = 0xD001,
    AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
    AL_LINEAR_DISTANCE = 0xD003,
    AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
    AL_EXPONENT_DISTANCE = 0xD005,
    AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
    AL_INVERSE_DISTANCE_SCALED = 0xD007,
    AL_EXPONENT_DISTANCE_SCALED = 0xD008,

    AL_SOURCE_RELATIVE = 0x202,
    AL_CONE_INNER_ANGLE = 0x1001,
    AL_CONE_OUTER_ANGLE = 0x1002,
    AL_PITCH = 0x1003,
    AL_POSITION = 0x1004,
    AL_DIRECTION = 0x1005,
    AL_VELOCITY = 0x1006,
    AL_LOOPING = 0x1007,
    AL_BUFFER = 0x1009,
    AL_GAIN = 0x100A,
    AL_MIN_GAIN = 0x100D,
    AL_MAX_GAIN = 0x100E,
    AL_ORIENTATION = 0x100F,
    AL_SOURCE_STATE = 0x1010,
    AL_BUFFERS_QUEUED = 0x1015,
    AL_BUFFERS_PROCESSED = 0x1016,
    AL_SOURCE_LOOP_START = 0x1018,
    AL_SOURCE_LOOP_END = 0x1019,
    AL_REFERENCE_DISTANCE = 0x1020,
    AL_ROLLOFF_FACTOR = 0x1021,
    AL_CONE_OUTER_GAIN = 0x1022,
    AL_MAX_DISTANCE = 0x1023,
    AL_SEC_OFFSET = 0x1024,
    AL_SAMPLE_OFFSET = 0x1025,
    AL_BYTE_OFFSET = 0x1026,
    AL_SOURCE_TYPE = 0x1027,
    AL_DOPPLER_FACTOR = 0xC000,
    AL_DISTANCE_MODEL = 0xD000,
    AL_SOURCE_NONSPATIAL = 0xE000,

    AL_FREQUENCY = 0x2001,
    AL_BITS = 0x2002,
    AL_CHANNELS = 0x2003,
    AL_SIZE = 0x2004,
};

struct BufferRecord {
    BufferRecord* next = nullptr;
    BufferRecord* previous = nullptr;
    // A buffer sits in at most one source's queue: the links live here.
    BufferRecord* queueNext = nullptr;
    BufferRecord* queuePrevious = nullptr;
    // Not copied and not owned unless bit 0 of flags is set.
    const void* data = nullptr;
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t frameSize = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t name = 0;
    char* text = nullptr;
};

constexpr float AL_LARGEST_FLOAT = 3.4028235e38f;

struct SourceRecord {
    SourceRecord* next = nullptr;
    SourceRecord* previous = nullptr;
    BufferRecord* queueHead = nullptr;
    BufferRecord* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t name = 0;
    int32_t state = AL_INITIAL;
    uint8_t justStarted = 0;
    uint8_t nonSpatial = 0;
    // Written by the mixer after every block.
    float appliedGains[9] = {};
    float appliedPitchFactor = 0.0f;
    int64_t startTime = 0;
    int32_t delayedStartFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = AL_LARGEST_FLOAT;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t samplePosition = 0;
    uint32_t fraction = 0;  // 14-bit fixed-point part of a frame
    float dopplerFactor = 1.0f;
    BufferRecord* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    MixerBus* bus = nullptr;  // null: the master bus
};

struct ALCcontext {
    int32_t lastError = 0;
    int32_t distanceModel = AL_NONE;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t nextPlayListenerMask = 1;
    std::recursive_mutex lock;
    SourceRecord* sourceHead = nullptr;
    SourceRecord* sourceTail = nullptr;
    uint32_t nextSourceName = 1;
    SourceRecord* freeSources = nullptr;
    BufferRecord* bufferHead = nullptr;
    BufferRecord* bufferTail = nullptr;
    uint32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;
};

// The audio clock: nanoseconds on the monotonic clock.
int64_t Audio_ClockNow();
// For tests that move time themselves: the clock the audio clock reads
// instead (null: the monotonic clock again).
void Audio_SetClockForTests(int64_t (*clock)());
// Stamped by the audio tick once per frame, and by the mixer after each block.
extern std::atomic<int64_t> Mixer_TickTime;
extern std::atomic<int64_t> Mixer_LastMixTime;

void* AudioAlignedAlloc(size_t size, size_t alignment);
void AudioAlignedFree(void* block);

int32_t alFormatChannels(int32_t format);
int32_t alFormatSampleBytes(int32_t format);

ALCcontext* alcCreateContext(ALCdevice_struct* device);
void alcDestroyContext(ALCcontext* context);
bool alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context);
int32_t alGetError();

void alGenSources(int32_t n, uint32_t* names);
void alDeleteSources(int32_t n, const uint32_t* names);
void alSourcePlay(uint32_t name);
void alSourcePause(uint32_t name);
void alSourceStop(uint32_t name);
void alSourceQueueBuffers(uint32_t name, int32_t n, const uint32_t* buffers);
void alSourceUnqueueBuffers(uint32_t name, int32_t n, uint32_t* names);
void alSourcef(uint32_t name, int32_t parameter, float value);
void alSource3f(uint32_t name, int32_t parameter, float x, float y, float z);
void alSourcei(uint32_t name, int32_t parameter, int32_t value);
void alGetSourcef(uint32_t name, int32_t parameter, float* value);
void alGetSourcei(uint32_t name, int32_t parameter, int32_t* value);

void alGenBuffers(int32_t n, uint32_t* names);
void alDeleteBuffers(int32_t n, const uint32_t* names);
void alBufferData(uint32_t name, int32_t format, const void* data, int32_t size, int32_t frequency);
void alGetBufferi(uint32_t name, int32_t parameter, int32_t* value);
bool alIsBuffer(uint32_t name);

void alListener3f(int32_t parameter, float x, float y, float z);
void alListenerf(int32_t parameter, float value);
void alListenerfv(int32_t parameter, const float* values);
void alDistanceModel(int32_t model);

void alNextPlayListenerMask(uint32_t mask);
void alSourceListenerMask(uint32_t source, uint32_t mask);
void alSourceBus(uint32_t source, MixerBus* bus);
void alSourceLoopPoint(uint32_t source, int32_t parameter, double seconds);
void alBufferName(uint32_t buffer, const char* text);
void alBufferAdoptData(uint32_t buffer);

// Prints a pending error of the library with the label (or none when null)
// and returns its code.
int32_t Audio_ReportALError(const char* label);

// Records a failure of a call outside a context (the device's opening).
void AL_SetError(int32_t code);

// One source of the current context as the debug overlay's audio window
// shows it: its name, its current buffer's name (-1 when none) and text
// ("none" when there is no buffer or it has no text), the buffers processed
// and queued, the applied gain × 65535 truncated, the position in samples
// inside the current buffer and that as a fraction of the buffer's length
// (0 without a buffer), and the state (0 initial, 1 playing, 2 paused, 3 stopped).
struct ALSourceRow {
    int32_t source = 0;
    int32_t buffer = -1;
    std::string bufferText;
    int32_t buffersProcessed = 0;
    int32_t buffersQueued = 0;
    int32_t gain = 0;
    int32_t position = 0;
    float fraction = 0.0f;
    int32_t state = 0;
};
// The rows of every source in the current context's list, in list order,
// taken under the context's lock; false (rows left empty) without a current context.
bool AL_GetSourceRows(std::vector<ALSourceRow>& rows);

// For the mixer and tests: the record of a name in the current context, or null.
SourceRecord* AL_FindSource(ALCcontext* context, uint32_t name);
BufferRecord* AL_FindBuffer(ALCcontext* context, uint32_t name);
