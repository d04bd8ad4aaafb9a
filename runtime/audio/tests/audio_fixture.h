// A stereo float device at 48 kHz with a current context and a bus graph;
// blocks are rendered into memory, no output device is opened.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(AL_FORMAT_STEREO_FLOAT32); }
    void TearDown() override { Close(); }

    // Format and frequency are set before the panning table and the context are made from the
    // device.
    void Open(int32_t format) {
        device.format = format;
        device.frequency = 48000;
        Mixer_InitPanning(&device);
        context = alcCreateContext(&device);
        alcMakeContextCurrent(context);
        MixerBusGraph_Create();
        // The pending error is process wide, so one left by an earlier test is dropped here. The
        // mix time is global too.
        alGetError();
        Mixer_LastMixTime = 0;
    }

    // Buffers go first, by name, while the context is still current. Sources are then freed
    // directly, and the list ends are cleared so the context holds no freed record when it is
    // destroyed.
    void Close() {
        while (context->bufferHead) alDeleteBuffers(1, &context->bufferHead->name);
        for (SourceRecord* s = context->sourceHead; s;) {
            SourceRecord* next = s->next;
            delete s;
            s = next;
        }
        context->sourceHead = context->sourceTail = nullptr;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        MixerBusGraph_Destroy();
    }

    // The default rate equals the device's, so at pitch 1 one buffer frame makes one output frame.
    uint32_t Buffer(int32_t format, const void* data, int32_t bytes, int32_t rate = 48000) {
        uint32_t b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, format, data, bytes, rate);
        return b;
    }

    uint32_t Source(uint32_t buffer) {
        uint32_t s = 0;
        alGenSources(1, &s);
        if (buffer) alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        return s;
    }

    // Null once the name has been deleted.
    SourceRecord* Record(uint32_t name) { return AL_FindSource(context, name); }

    // Mixes and advances one block; returns its interleaved samples.
    std::vector<float> Mix(int32_t frames) {
        // Filled with -99 so that samples the mixer leaves unwritten stand out.
        std::vector<float> out(static_cast<size_t>(frames) * alFormatChannels(device.format), -99.0f);
        Mixer_MixDevice(&device, out.data(), frames);
        Mixer_AdvanceSources(&device, frames);
        return out;
    }

    ALCdevice_struct device;
    ALCcontext* context = nullptr;
};
