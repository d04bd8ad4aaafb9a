// The options record: the game's options from the OPTN chunk (reset to their
// defaults before every walk) and the host settings of "options.ini" beside
// the game data file (read before the walk; the reset leaves them). The
// host's readers fill it; the window, the drawing and the run cycle read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"

struct OptionsRecord : OptionsChunk {
    // From the chunk.
    uint32_t windowColourArgb = 0xffffffff;  // H with alpha 0xff
    int32_t drawColour = int32_t(0xff000000);
    int32_t drawColourCopy = int32_t(0xffffffff);
    int32_t sleepMargin = 10;  // ms
    int32_t versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;
    std::vector<std::string> constantNames, constantValues;
    bool showErrors = true;

    // From "options.ini"; the options reset leaves these.
    struct IniSettings {
        int32_t sleepMargin = -1;  // -1: not given
        bool singleBufferChoice = false;
        bool secondVertexMethod = false;
        bool manualVSync = false;
        bool orientLandscape = false, orientLandscapeFlipped = false;
        bool orientPortrait = false, orientPortraitFlipped = false;
        uint32_t debugOverlayFlags = 0;
        bool trace = false;
    } ini;
};

extern OptionsRecord g_Options;

// Every chunk option back to its default (the walk runs this before any chunk).
void Options_Reset();
