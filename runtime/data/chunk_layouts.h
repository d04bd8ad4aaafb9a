// The layouts of the game data chunks, written once for both directions.
//
// Each layout is a function template over an IO that is either ChunkIn (the
// runtime's bounds-checked reader) or the packer's ChunkOut (the writer). The
// IO's operations take a chunk offset and a field by reference: the reader
// fills the field, the writer stores it. So the reader and the writer cannot
// drift apart, and the writer writes exactly what the reader reads.
//
// Offsets are bytes from the start of the chunk's data. Text fields and
// records hold u32 file offsets (0 = none). A layout that adds a chunk
// kind adds its record here with its layout function.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/data/chunk_in.h"
#include "runtime/data/code_references.h"
#include "runtime/data/sequence_layouts.h"

// ---- tables of record offsets ---------------------------------------------------------------

// u32 count, then count file offsets of records of recordSize bytes, each of
// which must be there (missing names the fault).
template <class IO, class T, class Layout>
void RecordTable_Layout(IO& io, std::vector<T>& items, uint32_t recordSize, Layout layout,
                        const char* missing) {
    io.Count(0, items, 4);
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!io.Record(4 + 4 * i, recordSize, items[i], layout)) io.Fail(missing);
    }
}

// In a table where offset 0 leaves an index empty, whether the writer has
// left the offset at "at" empty for an item not in the file (the reader
// learns it from the offset instead).
template <class IO, class T>
bool AbsentRecord_Layout(IO& io, uint32_t at, const T& item) {
    if constexpr (IO::kWriting) {
        if (!item.present) {
            io.U32(at, 0);
            return true;
        }
    }
    return false;
}

// The same as a record table where offset 0 leaves that index empty: the
// item's present flag says whether it stands in the file.
template <class IO, class T, class Layout>
void OptionalRecordTable_Layout(IO& io, std::vector<T>& items, uint32_t recordSize, Layout layout) {
    io.Count(0, items, 4);
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, items[i])) continue;
        items[i].present = io.Record(4 + 4 * i, recordSize, items[i], layout);
    }
}

// ---- GEN8: the game header ----------------------------------------------------------------

struct GameHeader {
    uint8_t debuggerQuiet = 0;
    uint8_t version = 15;  // format version
    const char* configName = nullptr;
    uint32_t nextInstanceId = 100000;
    uint32_t secondIdCounter = 10000000;
    uint32_t gameId[5] = {};
    const char* gameName = nullptr;
    uint32_t gameModel = 2;                                       // 2 or more: the new game model
    uint32_t windowWidth = 0, windowHeight = 0, windowFlags = 0;  // version 8 and above
    const char* displayName = nullptr;                            // version 10 and above
    uint64_t optionWord = 0;                                      // version 11 and above
    uint64_t featureMask = ~uint64_t(0);                          // version 12 and above
    uint32_t word120 = 0;                                         // version 13 and above
    uint32_t word124 = 0;                                         // version 14 and above
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 0;  // version 14 and above with the new game model
};

// Window flag bits of the header.
constexpr uint32_t HEADER_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t HEADER_FLAG_NO_EXTERNALS = 0x1000;
constexpr uint32_t HEADER_FLAG_ROAMING_SAVE = 0x2000;
constexpr uint32_t HEADER_FLAG_EXTENSION_START = 0x10000;

// Where the room-order count stands for a format version; the indices follow it.
constexpr uint32_t GEN8_RoomOrderOffset(uint8_t version) {
    return version < 8     ? 44
           : version < 10  ? 100
           : version == 10 ? 104
           : version == 11 ? 112
           : version == 12 ? 120
           : version == 13 ? 124
                           : 128;
}

template <class IO>
void GEN8_Layout(IO& io, GameHeader& h) {
    io.U8(0, h.debuggerQuiet);
    io.U8(1, h.version);
    io.Text(8, h.configName);
    io.U32(12, h.nextInstanceId);
    io.U32(16, h.secondIdCounter);
    for (uint32_t i = 0; i < 5; ++i) io.U32(20 + 4 * i, h.gameId[i]);
    io.Text(40, h.gameName);
    // Below version 8 the word at 44 is also the room-order count, which the
    // room order below rewrites (so it must equal the room count there).
    io.U32(44, h.gameModel);
    const uint8_t v = h.version;
    if (v >= 8) {
        io.U32(60, h.windowWidth);
        io.U32(64, h.windowHeight);
        io.U32(68, h.windowFlags);
    }
    if (v >= 10) io.Text(100, h.displayName);
    if (v >= 11) io.U64(104, h.optionWord);
    if (v >= 12) io.U64(112, h.featureMask);
    if (v >= 13) io.U32(120, h.word120);
    if (v >= 14) io.U32(124, h.word124);
    const uint32_t at = GEN8_RoomOrderOffset(v);
    io.Count(at, h.roomOrder, 4);
    for (uint32_t i = 0; i < h.roomOrder.size(); ++i) io.U32(at + 4 + 4 * i, h.roomOrder[i]);
    if (v >= 14 && h.gameModel >= 2) io.F32(172 + 4 * uint32_t(h.roomOrder.size()), h.gameSpeed);
}

// ---- OPTN: the options chunk --------------------------------------------------------------

// A constant of the options chunk: name and value texts.
struct OptionConstant {
    const char* name = nullptr;
    const char* value = nullptr;
};

// The chunk's fields, named by their letters (and by their use where they have one).
struct OptionsChunk {
    bool newLayout = true;
    uint32_t layoutVersion = 2;  // new layout; any other value makes the chunk ignored
    bool fullscreen = false;     // A
    bool optionB = false, optionC = false;
    bool showCursor = true;  // D
    int32_t optionE = 100;
    bool optionF = false, optionG = false;
    int32_t windowColour = 0xffffff;  // H
    bool optionI = false;
    int32_t optionJ = 0;
    bool altEnterToggles = true;  // K
    bool optionL = true, optionM = true, optionN = true, optionO = true, optionP = true;
    int32_t optionQ = 0;
    bool freezeWhenInactive = false;  // R
    bool optionR1 = false, optionR2 = false;
    bool optionS = true;
    const char* textT = nullptr;
    bool optionU = false;
    int32_t optionV = 255;  // read as 0 or 1
    bool optionW = true, optionX = false;
    bool errorDialogMode = false;  // Y
    bool optionZ = false, optionAA = false;
    bool collisionCompatibility = false, fileSandboxFlag = false, arrayCopyOnWrite = true;
    std::vector<OptionConstant> constants;
};

// Where each flag stands: its bit in the new layout's flag word, and its word
// in the old layout (-1: not in the old layout).
struct OptionsFlagField {
    const char* name;  // the manifest's name of the field
    bool OptionsChunk::*field;
    int8_t newBit;
    int16_t oldOffset;
};

inline constexpr OptionsFlagField kOptionsFlagFields[] = {
    {"fullscreen", &OptionsChunk::fullscreen, 0, 0},
    {"optionB", &OptionsChunk::optionB, 1, 4},
    {"optionC", &OptionsChunk::optionC, 3, 12},
    {"showCursor", &OptionsChunk::showCursor, 4, 16},
    {"optionF", &OptionsChunk::optionF, 5, 24},
    {"optionG", &OptionsChunk::optionG, 6, 28},
    {"optionI", &OptionsChunk::optionI, 8, 52},
    {"altEnterToggles", &OptionsChunk::altEnterToggles, 9, 60},
    {"optionL", &OptionsChunk::optionL, 10, 64},
    {"optionM", &OptionsChunk::optionM, 11, 68},
    {"optionN", &OptionsChunk::optionN, 12, 72},
    {"optionO", &OptionsChunk::optionO, 13, 76},
    {"optionP", &OptionsChunk::optionP, 14, 80},
    {"freezeWhenInactive", &OptionsChunk::freezeWhenInactive, 15, 88},
    {"optionS", &OptionsChunk::optionS, 16, 92},
    {"optionU", &OptionsChunk::optionU, 17, 108},
    {"optionW", &OptionsChunk::optionW, 18, 116},
    {"optionX", &OptionsChunk::optionX, 20, 124},
    {"errorDialogMode", &OptionsChunk::errorDialogMode, 21, 128},
    {"optionZ", &OptionsChunk::optionZ, 22, 132},
    {"optionAA", &OptionsChunk::optionAA, 23, 136},  // old layout: format version 5 and above only
    {"optionR1", &OptionsChunk::optionR1, 24, -1},
    {"optionR2", &OptionsChunk::optionR2, 25, -1},
    {"collisionCompatibility", &OptionsChunk::collisionCompatibility, 27, -1},
    {"fileSandboxFlag", &OptionsChunk::fileSandboxFlag, 28, -1},
    {"arrayCopyOnWrite", &OptionsChunk::arrayCopyOnWrite, 29, -1},
};

struct OptionsValueField {
    const char* name;
    int32_t OptionsChunk::*field;
    int16_t newOffset;
    int16_t oldOffset;
};

inline constexpr OptionsValueField kOptionsValueFields[] = {
    {"optionE", &OptionsChunk::optionE, 16, 20},
    {"windowColour", &OptionsChunk::windowColour, 20, 32},
    {"optionJ", &OptionsChunk::optionJ, 36, 56},
    {"optionQ", &OptionsChunk::optionQ, 40, 84},
};

// u32 count at the offset, then count {name, value} text pairs.
template <class IO>
void OptionConstants_Layout(IO& io, uint32_t at, std::vector<OptionConstant>& constants) {
    io.Count(at, constants, 8);
    for (uint32_t i = 0; i < constants.size(); ++i) {
        io.Text(at + 4 + 8 * i, constants[i].name);
        io.Text(at + 8 + 8 * i, constants[i].value);
    }
}

// formatVersion is the header's format version (the old layout reads AA from 5 on).
template <class IO>
void OPTN_Layout(IO& io, OptionsChunk& o, uint32_t formatVersion) {
    // The new layout starts with a negative word; in the old one that word is A.
    int32_t first = o.newLayout ? int32_t(0x80000000u) : int32_t(o.fullscreen);
    io.I32(0, first);
    o.newLayout = first < 0;
    if (o.newLayout) {
        io.U32(4, o.layoutVersion);
        if (o.layoutVersion != 2) return;
        for (const OptionsFlagField& f : kOptionsFlagFields) io.Bit(8, f.newBit, o.*f.field);
        for (const OptionsValueField& f : kOptionsValueFields) io.I32(f.newOffset, o.*f.field);
        io.Text(52, o.textT);
        io.I32(56, o.optionV);
        OptionConstants_Layout(io, 60, o.constants);
    } else {
        for (const OptionsFlagField& f : kOptionsFlagFields) {
            if (f.oldOffset < 0) continue;
            if (f.field == &OptionsChunk::optionAA && formatVersion < 5) continue;
            io.Flag32(uint32_t(f.oldOffset), o.*f.field);
        }
        for (const OptionsValueField& f : kOptionsValueFields) io.I32(uint32_t(f.oldOffset), o.*f.field);
        io.Text(104, o.textT);
        io.I32(112, o.optionV);
        OptionConstants_Layout(io, 140, o.constants);
    }
    if constexpr (!IO::kWriting) o.optionV = o.optionV != 0;
}

// ---- STRG and FEAT: tables of texts -------------------------------------------------------

// u32 count, then count text offsets.
template <class IO>
void TextTable_Layout(IO& io, std::vector<const char*>& texts) {
    io.Count(0, texts, 4);
    for (uint32_t i = 0; i < texts.size(); ++i) io.Text(4 + 4 * i, texts[i]);
}

// ---- SOND: sounds -------------------------------------------------------------------------

// The fields of a sound record the runtime reads (36 bytes are read; a record
// may be longer).
struct SoundRecord {
    bool present = false;
    int32_t kind = 0;         // 100: streamed from its own file; see the audio engine's kinds
    const char* file = nullptr;  // the sound's file name; its name is the text before the last "."
    float volume = 1.0f;
    int32_t group = 0;        // audio group
    int32_t fileIndex = 0;    // its entry in that group's AUDO table
};

constexpr uint32_t SOUND_RECORD_SIZE = 36;

template <class IO>
void SoundRecord_Layout(IO& io, SoundRecord& r) {
    io.I32(4, r.kind);
    io.Text(12, r.file);
    io.F32(20, r.volume);
    io.I32(28, r.group);
    io.I32(32, r.fileIndex);
}

// u32 count, then count file offsets of sound records (0: no sound at that index).
template <class IO>
void SOND_Layout(IO& io, std::vector<SoundRecord>& sounds) {
    OptionalRecordTable_Layout(io, sounds, SOUND_RECORD_SIZE, SoundRecord_Layout<IO>);
}

// ---- AGRP: audio groups ------------------------------------------------------------------

// Group i is the i-th record; group 0's files are the game data's own AUDO
// table, every other group's live in "audiogroup%d.dat" beside it.
struct AudioGroupRecord {
    const char* name = nullptr;  // null: the group has no name
};

constexpr uint32_t AUDIO_GROUP_RECORD_SIZE = 4;

template <class IO>
void AudioGroupRecord_Layout(IO& io, AudioGroupRecord& r) {
    io.Text(0, r.name);
}

// u32 count, then count file offsets of group records, each of which is there.
template <class IO>
void AGRP_Layout(IO& io, std::vector<AudioGroupRecord>& groups) {
    RecordTable_Layout(io, groups, AUDIO_GROUP_RECORD_SIZE, AudioGroupRecord_Layout<IO>,
                       "an audio group without its record");
}

// ---- AUDO: the audio files of group 0 -----------------------------------------------------

// u32 count, then count file offsets of entries (0: none); an entry is a u32
// byte length followed by the bytes of a sound file (RIFF WAVE or Ogg Vorbis).
template <class IO>
void AUDO_Layout(IO& io, std::vector<ImageBytes>& files) {
    io.Count(0, files, 4);
    for (uint32_t i = 0; i < files.size(); ++i) io.SizedData(4 + 4 * i, files[i]);
}

// ---- TXTR: texture pages ------------------------------------------------------------------

struct TexturePage {
    uint32_t flags = 0;      // bit 0 is passed on to the texture's creation
    uint32_t mipLevels = 0;  // extra mip levels the page allows; 0 for none
    uint32_t width = 0, height = 0;
    uint32_t groupValue = 0;
    ImageBytes data;  // encoded image; none for a page without data
};

constexpr uint32_t TEXTURE_PAGE_RECORD_SIZE = 28;

template <class IO>
void TexturePage_Layout(IO& io, TexturePage& p) {
    io.U32(0, p.flags);
    io.U32(4, p.mipLevels);
    io.U32(12, p.width);
    io.U32(16, p.height);
    io.U32(20, p.groupValue);
    io.Blob(24, 8, p.data);
}

// u32 count, then count file offsets of page records.
template <class IO>
void TXTR_Layout(IO& io, std::vector<TexturePage>& pages) {
    RecordTable_Layout(io, pages, TEXTURE_PAGE_RECORD_SIZE, TexturePage_Layout<IO>,
                       "a texture page without its record");
}

// ---- TPAG: texture page entries -----------------------------------------------------------

// Eleven signed 16-bit fields; texture is the page number in the file.
struct TexturePageEntry {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t boundingWidth = 0, boundingHeight = 0;
    int16_t texture = 0;
};

constexpr uint32_t TEXTURE_PAGE_ENTRY_SIZE = 22;
constexpr uint32_t TEXTURE_PAGE_ENTRY_TEXTURE = 20;

template <class IO>
void TexturePageEntry_Layout(IO& io, TexturePageEntry& e) {
    int16_t* fields[] = {&e.sourceX,       &e.sourceY,        &e.sourceWidth, &e.sourceHeight,
                         &e.targetX,       &e.targetY,        &e.targetWidth, &e.targetHeight,
                         &e.boundingWidth, &e.boundingHeight, &e.texture};
    for (uint32_t i = 0; i < 11; ++i) io.S16(2 * i, *fields[i]);
}

// u32 count, then count file offsets of entries.
template <class IO>
void TPAG_Layout(IO& io, std::vector<TexturePageEntry>& entries) {
    RecordTable_Layout(io, entries, TEXTURE_PAGE_ENTRY_SIZE, TexturePageEntry_Layout<IO>,
                       "a texture page entry without its record");
}

// ---- SPRT: sprites ------------------------------------------------------------------------

// A bitmap sprite's record. frames holds, once read, the file offset of each
// frame's texture page entry (shared with TPAG: TXTR_Load patches the
// entries' texture field in place); when written, the index of each frame's
// entry in TPAG. The masks stand in place, maskCount runs of height rows of
// (width + 7) / 8 bytes.
// The nine-slice block a sprite record may point at: the margins, the
// enabled flag and the tile modes of the left, top, right and bottom edges
// and the centre.
struct SpriteNineSlice {
    bool present = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t enabled = 0;
    int32_t tileModes[5] = {};
};

constexpr uint32_t SPRITE_NINE_SLICE_SIZE = 40;

template <class IO>
void SpriteNineSlice_Layout(IO& io, SpriteNineSlice& n) {
    io.I32(0, n.left);
    io.I32(4, n.top);
    io.I32(8, n.right);
    io.I32(12, n.bottom);
    io.I32(16, n.enabled);
    for (uint32_t i = 0; i < 5; ++i) io.I32(20 + 4 * i, n.tileModes[i]);
}

struct SpriteRecord {
    bool present = false;
    const char* name = nullptr;
    int32_t width = 0, height = 0;
    int32_t left = 0, right = 0, bottom = 0, top = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    bool extended = false;      // frame count -1 at 56: the versioned record
    uint32_t version = 1;       // extended record only
    int32_t kind = 0;           // 0 bitmap, 1 vector, 2 skeleton
    float playbackSpeed = 30;   // extended record under the new game model only
    uint32_t playbackSpeedType = 0;
    // Version 2 and above under the new game model: the sprite's own
    // sequence, reached through its offset; a word leads the sequence record.
    SequenceSource sequence;
    SpriteNineSlice nineSlice;    // version 3 and above, through its offset
    std::vector<uint32_t> frames;
    uint32_t maskCount = 0;
    ImageBytes masks;
    // Kind 1: the vector data's format (above 7 the frames are the entries
    // of its bitmap fills) and the vector data. Its length is not stored:
    // read, it runs to the end of the image and its own reader bounds it.
    uint32_t vectorFormat = 0;
    ImageBytes vectorData;
    // Kind 2: the frames are the atlas pages' entries; then the skeleton
    // format version, the JSON and atlas lengths, below version 2 three
    // values for the loader, else the page count; the block holds the JSON
    // text, the atlas text and (version 2 and 3) one 12-byte record per page.
    uint32_t skeletonVersion = 0;
    uint32_t skeletonJsonLength = 0, skeletonAtlasLength = 0;
    uint32_t skeletonValues[3] = {};
    uint32_t skeletonPageCount = 0;
    ImageBytes skeletonBlock;
};

constexpr uint32_t SPRITE_RECORD_MIN_SIZE = 60;

inline uint32_t Sprite_MaskRowBytes(int32_t width) {
    return width > 0 ? (uint32_t(width) + 7) / 8 : 0;
}

// A vector sprite's data at the offset: u32 format; above 7 a u32 count
// and that many texture page entry offsets; then the vector data.
template <class IO>
void SpriteVector_Layout(IO& io, SpriteRecord& r, uint32_t at) {
    io.U32(at, r.vectorFormat);
    at += 4;
    if (r.vectorFormat > 7) {
        uint32_t count = uint32_t(r.frames.size());
        io.U32(at, count);
        at += 4;
        if constexpr (!IO::kWriting) {
            if (count > io.Size() / 4) return io.Fail("a vector sprite with more bitmap entries than the data holds");
        }
        r.frames.resize(count);
        for (uint32_t i = 0; i < count; ++i) io.EntryOffset(at + 4 * i, r.frames[i]);
        at += 4 * count;
    }
    uint32_t size = r.vectorData.size;
    if constexpr (!IO::kWriting) size = io.Size() > at ? io.Size() - at : 0;
    if (size == 0) return io.Fail("a vector sprite without its data");
    io.InPlace(at, size, r.vectorData);
}

// A sprite's own sequence: a word (1) and then a sequence record.
template <class IO>
void SpriteSequence_Layout(IO& io, SequenceSource& s) {
    uint32_t word = 1;
    io.U32(0, word);
    SequenceRecordAt_Layout(io, s, 4);
}

// Written after every field of the record, as appended records must be.
template <class IO>
void SpriteSequenceAt_Layout(IO& io, SpriteRecord& r, uint32_t sequenceAt) {
    if (!sequenceAt || AbsentRecord_Layout(io, sequenceAt, r.sequence)) return;
    r.sequence.present = io.OpenRecord(sequenceAt, 4 + SEQ_RECORD_MIN_SIZE, r.sequence, SpriteSequence_Layout<IO>);
}

template <class IO>
void SpriteRecord_Layout(IO& io, SpriteRecord& r, bool newGameModel) {
    io.Text(0, r.name);
    io.I32(4, r.width);
    io.I32(8, r.height);
    io.I32(12, r.left);
    io.I32(16, r.right);
    io.I32(20, r.bottom);
    io.I32(24, r.top);
    io.Flag32(28, r.transparent);
    io.Flag32(32, r.smooth);
    io.Flag32(36, r.preload);
    io.I32(40, r.bboxMode);
    io.I32(44, r.collisionKind);
    io.I32(48, r.xOrigin);
    io.I32(52, r.yOrigin);
    int32_t frameCount = r.extended ? -1 : int32_t(r.frames.size());
    // Under the new game model a plain record may leave its count to the frame block.
    if (IO::kWriting && newGameModel) frameCount = r.extended ? -1 : 0;
    io.I32(56, frameCount);
    uint32_t at = 60;
    uint32_t nineSliceAt = 0;  // the nine-slice block is appended after the record's own fields
    uint32_t sequenceAt = 0;
    r.extended = frameCount == -1;
    if (r.extended) {
        io.U32(60, r.version);
        io.I32(64, r.kind);
        at = 68;
        if (newGameModel) {
            io.F32(68, r.playbackSpeed);
            io.U32(72, r.playbackSpeedType);
            at = 76;
            if (r.version >= 2) sequenceAt = at, at += 4;
            if (r.version >= 3) nineSliceAt = at, at += 4;
        }
        if (r.kind == 1) {
            SpriteVector_Layout(io, r, at);
        } else if (r.kind == 2) {
            SpriteSkeleton_Layout(io, r, at);
            return SpriteSequenceAt_Layout(io, r, sequenceAt);
        } else if (r.kind != 0) {
            return io.Fail("a sprite of a kind that is not read yet");
        }
        frameCount = 0;
    }
    if (frameCount < 0) return io.Fail("a sprite with a negative frame count");
    if (r.kind == 1) {
        if (nineSliceAt && !AbsentRecord_Layout(io, nineSliceAt, r.nineSlice))
            r.nineSlice.present = io.Record(nineSliceAt, SPRITE_NINE_SLICE_SIZE, r.nineSlice, SpriteNineSlice_Layout<IO>);
        return SpriteSequenceAt_Layout(io, r, sequenceAt);
    }
    uint32_t count = uint32_t(frameCount);
    if (newGameModel && count == 0) {
        count = uint32_t(r.frames.size());
        io.U32(at, count);
        at += 4;
    }
    // Each frame takes four bytes of the record; a count past what the image
    // holds fails at the first field that runs out.
    if constexpr (!IO::kWriting) {
        if (count > io.Size() / 4) return io.Fail("a sprite with more frames than the data holds");
    }
    r.frames.resize(count);
    for (uint32_t i = 0; i < count; ++i) io.EntryOffset(at + 4 * i, r.frames[i]);
    at += 4 * count;
    io.U32(at, r.maskCount);
    at += 4;
    uint64_t maskBytes = uint64_t(Sprite_MaskRowBytes(r.width)) * uint64_t(r.height > 0 ? r.height : 0) *
                         r.maskCount;
    if constexpr (!IO::kWriting) {
        if (maskBytes > io.Size()) return io.Fail("sprite masks that run past the data");
    }
    io.InPlace(at, uint32_t(maskBytes), r.masks);
    if (nineSliceAt && !AbsentRecord_Layout(io, nineSliceAt, r.nineSlice))
        r.nineSlice.present = io.Record(nineSliceAt, SPRITE_NINE_SLICE_SIZE, r.nineSlice, SpriteNineSlice_Layout<IO>);
    SpriteSequenceAt_Layout(io, r, sequenceAt);
}

// A skeleton sprite's data at the offset: u32 count and that many texture
// page entry offsets; u32 format version, one u32 not read, u32 JSON length,
// u32 atlas length; below version 2 three u32 values, else a u32 page
// count; then the JSON bytes, the atlas bytes and the page records.
template <class IO>
void SpriteSkeleton_Layout(IO& io, SpriteRecord& r, uint32_t at) {
    uint32_t count = uint32_t(r.frames.size());
    io.U32(at, count);
    at += 4;
    if constexpr (!IO::kWriting) {
        if (count > io.Size() / 4) return io.Fail("a skeleton sprite with more pages than the data holds");
    }
    r.frames.resize(count);
    for (uint32_t i = 0; i < count; ++i) io.EntryOffset(at + 4 * i, r.frames[i]);
    at += 4 * count;
    uint32_t unread = 0;
    io.U32(at, r.skeletonVersion);
    io.U32(at + 4, unread);
    io.U32(at + 8, r.skeletonJsonLength);
    io.U32(at + 12, r.skeletonAtlasLength);
    at += 16;
    uint64_t size = uint64_t(r.skeletonJsonLength) + r.skeletonAtlasLength;
    if (r.skeletonVersion < 2) {
        for (uint32_t i = 0; i < 3; ++i) io.U32(at + 4 * i, r.skeletonValues[i]);
        at += 12;
    } else {
        io.U32(at, r.skeletonPageCount);
        at += 4;
        size += uint64_t(r.skeletonPageCount) * 12;
    }
    if constexpr (!IO::kWriting) {
        if (size > io.Size()) return io.Fail("skeleton data that runs past the data");
    }
    io.InPlace(at, uint32_t(size), r.skeletonBlock);
}

// u32 count, then count file offsets of sprite records (0: an empty slot).
template <class IO>
void SPRT_Layout(IO& io, std::vector<SpriteRecord>& sprites, bool newGameModel) {
    io.Count(0, sprites, 4);
    for (uint32_t i = 0; i < sprites.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, sprites[i])) continue;
        sprites[i].present = io.OpenRecord(4 + 4 * i, SPRITE_RECORD_MIN_SIZE, sprites[i],
                                           [newGameModel](IO& sub, SpriteRecord& r) {
                                               SpriteRecord_Layout(sub, r, newGameModel);
                                           });
    }
}

// ---- BGND: backgrounds ---------------------------------------------------------------------

// A background record: name, three flags, the file offset of its image's
// texture page entry (0: none; when written, hasEntry says whether entry is
// the index of one in TPAG). Under the new game model a tileset version above
// 1 brings eight tileset values, the frame length and the frame table of
// tileCount x framesPerTile u32 image cells, which stands in place.
struct BackgroundRecord {
    bool present = false;
    const char* name = nullptr;
    bool transparent = false, smooth = false, preload = false;
    bool hasEntry = false;
    uint32_t entry = 0;
    uint32_t tilesetVersion = 0;
    int32_t tileset[8] = {0, 0, 0, 0, 0, 0, 0, -1};  // width, height, separators, columns, frames, count, eighth
    int64_t frameLength = 0;  // microseconds
    ImageBytes frames;
};

constexpr uint32_t BACKGROUND_RECORD_MIN_SIZE = 24;
constexpr uint32_t BACKGROUND_TILESET_FRAMES = 5, BACKGROUND_TILESET_COUNT = 6;

inline bool Background_HasTileset(const BackgroundRecord& r, bool newGameModel) {
    return newGameModel && r.tilesetVersion > 1;
}

template <class IO>
void BackgroundRecord_Layout(IO& io, BackgroundRecord& r, bool newGameModel) {
    io.Text(0, r.name);
    io.Flag32(4, r.transparent);
    io.Flag32(8, r.smooth);
    io.Flag32(12, r.preload);
    uint32_t none = 0;
    if constexpr (IO::kWriting) {
        if (r.hasEntry) io.EntryOffset(16, r.entry);
        else io.U32(16, none);
    } else {
        io.U32(16, none);
        r.hasEntry = none != 0;
        if (r.hasEntry) io.EntryOffset(16, r.entry);
    }
    io.U32(20, r.tilesetVersion);
    if (!Background_HasTileset(r, newGameModel)) return;
    for (uint32_t i = 0; i < 8; ++i) io.I32(24 + 4 * i, r.tileset[i]);
    uint64_t length = uint64_t(r.frameLength);
    io.U64(56, length);
    r.frameLength = int64_t(length);
    int32_t frames = r.tileset[BACKGROUND_TILESET_FRAMES], count = r.tileset[BACKGROUND_TILESET_COUNT];
    if (frames < 0 || count < 0) return io.Fail("a tileset with a negative tile or frame count");
    uint64_t bytes = uint64_t(frames) * uint64_t(count) * 4;
    if constexpr (!IO::kWriting) {
        if (bytes > io.Size()) return io.Fail("a tileset frame table that runs past the data");
    }
    io.InPlace(64, uint32_t(bytes), r.frames);
}

// u32 count, then count file offsets of background records (0: an empty slot).
template <class IO>
void BGND_Layout(IO& io, std::vector<BackgroundRecord>& backgrounds, bool newGameModel) {
    io.Count(0, backgrounds, 4);
    for (uint32_t i = 0; i < backgrounds.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, backgrounds[i])) continue;
        backgrounds[i].present = io.OpenRecord(4 + 4 * i, BACKGROUND_RECORD_MIN_SIZE, backgrounds[i],
                                               [newGameModel](IO& sub, BackgroundRecord& r) {
                                                   BackgroundRecord_Layout(sub, r, newGameModel);
                                               });
    }
}

// ---- PATH: paths ---------------------------------------------------------------------------

// A path record: name, kind (1 smooth, else straight), closed flag, the
// smoothing depth, then a count of {x, y, speed} points in place.
struct PathPointSource {
    float x = 0, y = 0, speed = 100;
};
struct PathRecord {
    bool present = false;
    const char* name = nullptr;
    int32_t kind = 0;
    bool closed = false;
    int32_t precision = 4;
    std::vector<PathPointSource> points;
};

constexpr uint32_t PATH_RECORD_MIN_SIZE = 20;
constexpr uint32_t PATH_POINT_SIZE = 12;

template <class IO>
void PathRecord_Layout(IO& io, PathRecord& r) {
    io.Text(0, r.name);
    io.I32(4, r.kind);
    io.Flag32(8, r.closed);
    io.I32(12, r.precision);
    // A point count that runs past the data (or reads as negative) is refused here.
    io.Count(16, r.points, PATH_POINT_SIZE);
    for (uint32_t i = 0; i < r.points.size(); ++i) {
        uint32_t at = 20 + PATH_POINT_SIZE * i;
        io.F32(at, r.points[i].x);
        io.F32(at + 4, r.points[i].y);
        io.F32(at + 8, r.points[i].speed);
    }
}

// u32 count, then count file offsets of path records (0: an empty slot).
template <class IO>
void PATH_Layout(IO& io, std::vector<PathRecord>& paths) {
    io.Count(0, paths, 4);
    for (uint32_t i = 0; i < paths.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, paths[i])) continue;
        paths[i].present = io.OpenRecord(4 + 4 * i, PATH_RECORD_MIN_SIZE, paths[i], PathRecord_Layout<IO>);
    }
}

// ---- FONT: fonts --------------------------------------------------------------------------

// A glyph as the game data stores it: seven signed 16-bit fields, a kerning
// count and that many {preceding char, amount} pairs.
struct FontKerningPair {
    int16_t ch = 0, amount = 0;
};
struct FontGlyphRecord {
    int16_t ch = 0, x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<FontKerningPair> kerning;
};

constexpr uint32_t FONT_GLYPH_RECORD_MIN_SIZE = 16;
constexpr uint32_t FONT_RECORD_MIN_SIZE = 60;
constexpr uint32_t FONT_RECORD_OLD_MIN_SIZE = 44;
// The format version from which a font record carries its real size, its
// ascender, its SDF spread and its line height.
constexpr uint32_t FONT_FORMAT_VERSION_METRICS = 17;

template <class IO>
void FontGlyphRecord_Layout(IO& io, FontGlyphRecord& g) {
    int16_t* fields[] = {&g.ch, &g.x, &g.y, &g.w, &g.h, &g.shift, &g.offset};
    for (uint32_t i = 0; i < 7; ++i) io.S16(2 * i, *fields[i]);
    int16_t count = int16_t(g.kerning.size());
    io.S16(14, count);
    if constexpr (!IO::kWriting) {
        if (count < 0) return io.Fail("a glyph with a negative kerning count");
        if (uint64_t(count) * 4 + FONT_GLYPH_RECORD_MIN_SIZE > io.Size())
            return io.Fail("a glyph whose kerning runs past the data");
        g.kerning.resize(size_t(count));
    }
    for (uint32_t i = 0; i < g.kerning.size(); ++i) {
        io.S16(16 + 4 * i, g.kerning[i].ch);
        io.S16(18 + 4 * i, g.kerning[i].amount);
    }
}

// A font record. The range word packs the first char (bits 0-15), the
// charset (16-23) and the antialias level plus one (24-31). entry is the
// page entry as EntryOffset gives it (a file offset once read, a TPAG index
// to write); hasEntry false stores 0.
struct FontRecord {
    bool present = false;
    const char* name = nullptr;
    const char* faceName = nullptr;
    float size = 12;
    bool bold = false, italic = false;
    uint32_t rangeWord = 32;
    uint32_t last = 128;
    bool hasEntry = false;
    uint32_t entry = 0;
    float scaleX = 1, scaleY = 1;
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0;
    std::vector<FontGlyphRecord> glyphs;
};

template <class IO>
void FontRecord_Layout(IO& io, FontRecord& f, uint32_t formatVersion) {
    const bool metrics = formatVersion >= FONT_FORMAT_VERSION_METRICS;
    io.Text(0, f.name);
    io.Text(4, f.faceName);
    if (metrics) {
        io.F32(8, f.size);
    } else {
        int32_t size = int32_t(f.size);
        io.I32(8, size);
        f.size = float(size);
    }
    io.Flag32(12, f.bold);
    io.Flag32(16, f.italic);
    io.U32(20, f.rangeWord);
    io.U32(24, f.last);
    if constexpr (IO::kWriting) {
        const uint32_t none = 0;
        if (f.hasEntry)
            io.EntryOffset(28, f.entry);
        else
            io.U32(28, none);
    } else {
        uint32_t raw = 0;
        io.U32(28, raw);
        f.hasEntry = raw != 0;
        if (f.hasEntry) io.EntryOffset(28, f.entry);
    }
    io.F32(32, f.scaleX);
    io.F32(36, f.scaleY);
    uint32_t at = 40;
    if (metrics) {
        io.I32(40, f.ascenderOffset);
        io.I32(44, f.ascender);
        io.I32(48, f.sdfSpread);
        io.I32(52, f.lineHeight);
        at = 56;
    }
    io.Count(at, f.glyphs, 4);
    for (uint32_t i = 0; i < f.glyphs.size(); ++i) {
        if (!io.OpenRecord(at + 4 + 4 * i, FONT_GLYPH_RECORD_MIN_SIZE, f.glyphs[i], FontGlyphRecord_Layout<IO>))
            return io.Fail("a font glyph without its record");
    }
}

// u32 count, then count file offsets of font records (0: an empty slot).
template <class IO>
void FONT_Layout(IO& io, std::vector<FontRecord>& fonts, uint32_t formatVersion) {
    const uint32_t minSize =
        formatVersion >= FONT_FORMAT_VERSION_METRICS ? FONT_RECORD_MIN_SIZE : FONT_RECORD_OLD_MIN_SIZE;
    io.Count(0, fonts, 4);
    for (uint32_t i = 0; i < fonts.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, fonts[i])) continue;
        fonts[i].present = io.OpenRecord(4 + 4 * i, minSize, fonts[i], [formatVersion](IO& sub, FontRecord& f) {
            FontRecord_Layout(sub, f, formatVersion);
        });
    }
}

// ---- SHDR: shaders ------------------------------------------------------------------------

// A shader record: name, type word (bit 31: the extended part follows), eight
// code offsets of which the pair at 32 and 36 is ours (GLSL vertex and
// fragment source as texts), then the vertex attribute names. The other six
// code offsets and the extended blobs belong to other back ends: kept, never
// read. offset 0 in the table leaves no index.
struct ShaderRecordSource {
    bool present = true;
    const char* name = nullptr;
    uint32_t type = 0;  // the low 31 bits of the type word
    bool extended = false;
    uint32_t otherCode[6] = {};
    const char* vertex = nullptr;
    const char* pixel = nullptr;
    std::vector<const char*> attributes;
    uint32_t version = 0;  // extended only
    ImageBytes blobs[4];   // version 1 and above
    uint32_t more[2] = {}; // version 2 and above
};

constexpr uint32_t SHADER_RECORD_MIN_SIZE = 44;
constexpr uint32_t SHADER_TYPE_EXTENDED = 0x80000000u;

template <class IO>
void ShaderRecord_Layout(IO& io, ShaderRecordSource& s) {
    io.Text(0, s.name);
    uint32_t word = s.type | (s.extended ? SHADER_TYPE_EXTENDED : 0);
    io.U32(4, word);
    if constexpr (!IO::kWriting) {
        s.extended = (word & SHADER_TYPE_EXTENDED) != 0;
        s.type = word & ~SHADER_TYPE_EXTENDED;
    }
    for (uint32_t i = 0; i < 6; ++i) io.U32(8 + 4 * i, s.otherCode[i]);
    io.Text(32, s.vertex);
    io.Text(36, s.pixel);
    io.Count(40, s.attributes, 4);
    uint32_t at = 44;
    for (uint32_t i = 0; i < s.attributes.size(); ++i, at += 4) io.Text(at, s.attributes[i]);
    if (!s.extended) return;
    io.U32(at, s.version);
    if (s.version >= 1)
        for (uint32_t i = 0; i < 4; ++i) io.Blob(at + 4 + 8 * i, at + 8 + 8 * i, s.blobs[i]);
    if (s.version >= 2) {
        io.U32(at + 36, s.more[0]);
        io.U32(at + 44, s.more[1]);
    }
}

template <class IO>
void SHDR_Layout(IO& io, std::vector<ShaderRecordSource>& shaders) {
    io.Count(0, shaders, 4);
    for (uint32_t i = 0; i < shaders.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, shaders[i])) continue;
        shaders[i].present = io.OpenRecord(4 + 4 * i, SHADER_RECORD_MIN_SIZE, shaders[i], ShaderRecord_Layout<IO>);
    }
}

// ---- FEDS: filter and effect definitions ------------------------------------------------

// One definition: the name it is entered under and its JSON text.
struct EffectDefinitionSource {
    const char* name = nullptr;
    const char* text = nullptr;
};

template <class IO>
void EffectDefinition_Layout(IO& io, EffectDefinitionSource& d) {
    io.Text(0, d.name);
    io.Text(4, d.text);
}

// u32 (unused), u32 count, then count file offsets of {u32 name offset, u32
// text offset} records.
template <class IO>
void FEDS_Layout(IO& io, std::vector<EffectDefinitionSource>& definitions) {
    uint32_t unused = 0;
    io.U32(0, unused);
    io.Count(4, definitions, 4);
    for (uint32_t i = 0; i < definitions.size(); ++i)
        io.Record(8 + 4 * i, 8, definitions[i], EffectDefinition_Layout<IO>);
}

// ---- SCPT: scripts ------------------------------------------------------------------------

// u32 count, then count file offsets of {u32 name offset, u32 code index}
// records; offset 0 leaves that script index empty.
constexpr uint32_t SCRIPT_RECORD_SIZE = 8;

template <class IO>
void ScriptRecord_Layout(IO& io, ScriptSource& s) {
    io.Text(0, s.name);
    io.U32(4, s.codeIndex);
}

template <class IO>
void SCPT_Layout(IO& io, std::vector<ScriptSource>& scripts) {
    OptionalRecordTable_Layout(io, scripts, SCRIPT_RECORD_SIZE, ScriptRecord_Layout<IO>);
}

// ---- GLOB and KXEN: lists of code indices -------------------------------------------------

template <class IO>
void CodeList_Layout(IO& io, std::vector<uint32_t>& codes) {
    io.Count(0, codes, 4);
    for (uint32_t i = 0; i < codes.size(); ++i) io.U32(4 + 4 * i, codes[i]);
}

// ---- VARI: variable references (format version 15 layout) ---------------------------------

// {u32 globals, u32 instances, u32 largest local count}, then 20-byte records
// {name, kind, variable id, occurrence count, first occurrence} until fewer
// than 20 bytes remain or a record's name offset is 0. A chunk below 32 bytes
// holds nothing.
constexpr uint32_t VARIABLE_RECORD_SIZE = 20;

template <class IO>
void VariableRecord_Layout(IO& io, uint32_t at, VariableReference& r) {
    io.Text(at, r.name);
    io.I32(at + 4, r.kind);
    io.I32(at + 8, r.variableId);
    io.U32(at + 12, r.occurrences);
    io.U32(at + 16, r.firstOccurrence);
}

template <class IO>
void VARI_Layout(IO& io, VariableTable& v) {
    if constexpr (!IO::kWriting) {
        v.empty = io.Size() < 32;
        if (v.empty) return;
    }
    io.U32(0, v.globals);
    io.U32(4, v.instances);
    io.U32(8, v.locals);
    if constexpr (IO::kWriting) {
        for (uint32_t i = 0; i < v.references.size(); ++i)
            VariableRecord_Layout(io, 12 + VARIABLE_RECORD_SIZE * i, v.references[i]);
    } else {
        v.references.clear();
        for (uint32_t at = 12; io.Ok() && uint64_t(at) + VARIABLE_RECORD_SIZE <= io.Size(); at += VARIABLE_RECORD_SIZE) {
            uint32_t nameOffset = 0;
            io.U32(at, nameOffset);
            if (nameOffset == 0) break;
            VariableRecord_Layout(io, at, v.references.emplace_back());
        }
        // Every local of a script has a record of its own, so no script has
        // more locals than the chunk has records; a larger count would size
        // every call's locals by a damaged number.
        if (io.Ok() && v.locals > v.references.size()) io.Fail("a largest local count beyond its variable records");
    }
}

// ---- FUNC: function references and code locals (format version 15 layout) -----------------

// u32 count, count × {name, occurrence count, first occurrence}; then the
// code locals: u32 count, per entry {u32 n, name, n × {u32 unused, name}}.
constexpr uint32_t FUNCTION_RECORD_SIZE = 12;

template <class IO>
void FUNC_Layout(IO& io, FunctionTable& f) {
    io.Count(0, f.references, FUNCTION_RECORD_SIZE);
    for (uint32_t i = 0; i < f.references.size(); ++i) {
        uint32_t at = 4 + FUNCTION_RECORD_SIZE * i;
        io.Text(at, f.references[i].name);
        io.U32(at + 4, f.references[i].occurrences);
        io.U32(at + 8, f.references[i].firstOccurrence);
    }
    uint32_t at = 4 + FUNCTION_RECORD_SIZE * uint32_t(f.references.size());
    if constexpr (!IO::kWriting) {
        f.locals.clear();
        if (!io.Ok() || at == io.Size()) return;  // no locals table
    }
    uint32_t entries = uint32_t(f.locals.size());
    io.U32(at, entries);
    at += 4;
    for (uint32_t e = 0; e < entries; ++e) {
        if constexpr (!IO::kWriting) {
            if (!io.Ok()) return;
            f.locals.emplace_back();
        }
        CodeLocalsSource& entry = f.locals[e];
        uint32_t count = uint32_t(entry.locals.size());
        io.U32(at, count);
        io.Text(at + 4, entry.name);
        if constexpr (!IO::kWriting) {
            if (uint64_t(at) + 8 + uint64_t(count) * 8 > io.Size()) {
                io.Fail("a code locals entry runs past its end");
                return;
            }
            entry.locals.assign(count, nullptr);
        }
        for (uint32_t l = 0; l < count; ++l) {
            uint32_t unused = 0;
            io.U32(at + 8 + 8 * l, unused);
            io.Text(at + 12 + 8 * l, entry.locals[l]);
        }
        at += 8 + 8 * count;
    }
}

// ---- OBJT: objects and their event tables -------------------------------------------------

// One event entry: its number and the code index of its first action (the
// other actions are neither read nor written).
struct EventSource {
    bool present = true;
    uint32_t number = 0;
    bool hasCode = false;
    uint32_t codeIndex = 0;
};

struct ObjectPointSource {
    float x = 0, y = 0;
};

struct ObjectSource {
    bool present = false;
    const char* name = nullptr;
    uint32_t spriteWord = 0xffffffffu;  // bit 31 may be a marker (see the reader)
    bool visible = true, managed = false, solid = false, persistent = false;
    int32_t depth = 0;
    int32_t parent = -1;
    int32_t mask = -1;
    // Format version 6 and above.
    bool usesPhysics = false, sensor = false;
    int32_t shape = 0;
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    // Format version 9 and above; these defaults stand for older files.
    float friction = 0.2f;
    bool awake = true, kinematic = false;
    std::vector<ObjectPointSource> points;
    // Per event type 0 ... n-1, its entries.
    std::vector<std::vector<EventSource>> events;
};

constexpr uint32_t OBJECT_RECORD_MIN_SIZE = 36;
constexpr uint32_t EVENT_ACTION_SIZE = 36;  // the code index is its ninth word

template <class IO>
void EventAction_Layout(IO& io, EventSource& e) {
    io.U32(32, e.codeIndex);
}

// {u32 number, u32 action count, action count u32 action offsets}.
template <class IO>
void EventEntry_Layout(IO& io, EventSource& e) {
    io.U32(0, e.number);
    uint32_t actions = e.hasCode ? 1 : 0;
    io.U32(4, actions);
    if constexpr (IO::kWriting) {
        if (e.hasCode) io.Record(8, EVENT_ACTION_SIZE, e, EventAction_Layout<IO>);
    } else {
        // A first action at offset 0 is an event without code.
        e.hasCode = actions > 0 && io.Record(8, EVENT_ACTION_SIZE, e, EventAction_Layout<IO>);
    }
}

// {u32 count, count u32 offsets of entries}; an entry offset of 0 is skipped.
template <class IO>
void EventList_Layout(IO& io, std::vector<EventSource>& entries) {
    io.Count(0, entries, 4);
    for (uint32_t i = 0; i < entries.size(); ++i)
        entries[i].present = io.OpenRecord(4 + 4 * i, IO::kWriting && entries[i].hasCode ? 12 : 8, entries[i],
                                           EventEntry_Layout<IO>);
}

// The record's fields, the physics fields as the format version has them,
// the shape points, then the event table (u32 type count, one list offset per type).
template <class IO>
void ObjectRecord_Layout(IO& io, ObjectSource& o, uint32_t formatVersion) {
    io.Text(0, o.name);
    io.U32(4, o.spriteWord);
    io.Flag32(8, o.visible);
    io.Flag32(12, o.managed);
    io.Flag32(16, o.solid);
    io.I32(20, o.depth);
    io.Flag32(24, o.persistent);
    io.I32(28, o.parent);
    io.I32(32, o.mask);
    uint32_t at = 36;
    if (formatVersion >= 6) {
        io.Flag32(36, o.usesPhysics);
        io.Flag32(40, o.sensor);
        io.I32(44, o.shape);
        io.F32(48, o.density);
        io.F32(52, o.restitution);
        io.I32(56, o.group);
        io.F32(60, o.linearDamping);
        io.F32(64, o.angularDamping);
        uint32_t points = uint32_t(o.points.size());
        io.U32(68, points);
        at = 72;
        if (formatVersion >= 9) {
            io.F32(72, o.friction);
            io.Flag32(76, o.awake);
            io.Flag32(80, o.kinematic);
            at = 84;
        }
        if constexpr (!IO::kWriting) {
            if (!io.Ok()) return;
            if (uint64_t(at) + uint64_t(points) * 8 > io.Size())
                return io.Fail("shape points run past the data");
            o.points.assign(points, {});
        }
        for (uint32_t i = 0; i < points; ++i) {
            io.F32(at + 8 * i, o.points[i].x);
            io.F32(at + 8 * i + 4, o.points[i].y);
        }
        at += 8 * points;
    }
    io.Count(at, o.events, 4);
    for (uint32_t t = 0; t < o.events.size(); ++t)
        io.OpenRecord(at + 4 + 4 * t, 4, o.events[t], EventList_Layout<IO>);
}

// u32 count, then count file offsets of object records (0: no object at that index).
template <class IO>
void OBJT_Layout(IO& io, std::vector<ObjectSource>& objects, uint32_t formatVersion) {
    io.Count(0, objects, 4);
    auto record = [formatVersion](IO& sub, ObjectSource& o) { ObjectRecord_Layout(sub, o, formatVersion); };
    // Records, lists and entries of a well-formed file never share bytes, so
    // what they hold cannot outgrow the chunk; records pointed at one shared
    // table would multiply it, which the reader refuses before it piles up.
    uint64_t used = 0;
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (AbsentRecord_Layout(io, 4 + 4 * i, objects[i])) continue;
        objects[i].present = io.OpenRecord(4 + 4 * i, OBJECT_RECORD_MIN_SIZE, objects[i], record);
        if constexpr (!IO::kWriting) {
            used += objects[i].points.size() + objects[i].events.size();
            for (const std::vector<EventSource>& list : objects[i].events) used += list.size();
            if (used > uint64_t(io.Size()) / 8) return io.Fail("object records share their tables");
        }
    }
}

// ---- ROOM: rooms --------------------------------------------------------------------------
//
// A room record holds lists: an i32 count then that many file offsets of
// records. The background and view lists hold at most eight entries (a room
// has eight slots of each); the reader refuses more rather than drop some.

constexpr uint32_t ROOM_SLOT_COUNT = 8;

// One legacy background slot (ten i32).
struct RoomBackgroundSource {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};
constexpr uint32_t ROOM_BACKGROUND_RECORD_SIZE = 40;

template <class IO>
void RoomBackground_Layout(IO& io, RoomBackgroundSource& b) {
    io.Flag32(0, b.visible);
    io.Flag32(4, b.foreground);
    io.I32(8, b.index);
    io.I32(12, b.x);
    io.I32(16, b.y);
    io.Flag32(20, b.htiled);
    io.Flag32(24, b.vtiled);
    io.I32(28, b.hspeed);
    io.I32(32, b.vspeed);
    io.Flag32(36, b.stretch);
}

// One view slot (fourteen i32).
struct RoomViewSource {
    bool enabled = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
};
constexpr uint32_t ROOM_VIEW_RECORD_SIZE = 56;

template <class IO>
void RoomView_Layout(IO& io, RoomViewSource& v) {
    io.Flag32(0, v.enabled);
    io.I32(4, v.xview);
    io.I32(8, v.yview);
    io.I32(12, v.wview);
    io.I32(16, v.hview);
    io.I32(20, v.xport);
    io.I32(24, v.yport);
    io.I32(28, v.wport);
    io.I32(32, v.hport);
    io.I32(36, v.hborder);
    io.I32(40, v.vborder);
    io.I32(44, v.hspeed);
    io.I32(48, v.vspeed);
    io.I32(52, v.object);
}

// One instance of a room's data (48 bytes).
struct RoomInstanceEntry {
    int32_t x = 0, y = 0, object = 0, id = 0, creationCode = -1;
    float xscale = 1, yscale = 1, imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xffffffff;  // blend in the low 24 bits, alpha x 255 in the top byte
    float rotation = 0;
    int32_t preCreateCode = -1;
};
constexpr uint32_t ROOM_INSTANCE_RECORD_SIZE = 48;

template <class IO>
void RoomInstance_Layout(IO& io, RoomInstanceEntry& e) {
    io.I32(0, e.x);
    io.I32(4, e.y);
    io.I32(8, e.object);
    io.I32(12, e.id);
    io.I32(16, e.creationCode);
    io.F32(20, e.xscale);
    io.F32(24, e.yscale);
    io.F32(28, e.imageSpeed);
    io.I32(32, e.imageIndex);
    io.U32(36, e.colour);
    io.F32(40, e.rotation);
    io.I32(44, e.preCreateCode);
}

// One legacy tile of a room's data (48 bytes).
struct RoomTileEntry {
    int32_t x = 0, y = 0, background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xffffffff;
};
constexpr uint32_t ROOM_TILE_RECORD_SIZE = 48;

template <class IO>
void RoomTile_Layout(IO& io, RoomTileEntry& t) {
    io.I32(0, t.x);
    io.I32(4, t.y);
    io.I32(8, t.background);
    io.I32(12, t.left);
    io.I32(16, t.top);
    io.I32(20, t.width);
    io.I32(24, t.height);
    io.I32(28, t.depth);
    io.I32(32, t.id);
    io.F32(36, t.xscale);
    io.F32(40, t.yscale);
    io.U32(44, t.colour);
}

// A list: a count, then that many file offsets of records of recordSize
// bytes. More than limit entries (0: no limit) is refused.
template <class IO, class T, class Layout>
void RoomList_Layout(IO& io, std::vector<T>& list, uint32_t recordSize, Layout layout, uint32_t limit) {
    io.Count(0, list, 4);
    if (limit && list.size() > limit) {
        io.Fail("a room holds more than eight backgrounds or views");
        list.clear();
        return;
    }
    for (uint32_t i = 0; i < list.size(); ++i) {
        bool read = io.Record(4 + 4 * i, recordSize, list[i], layout);
        if constexpr (!IO::kWriting)
            if (!read && io.Ok()) io.Fail("a room list entry has no record");
    }
}

// The list at the record offset "at": written only when it has entries (the
// offset stays 0 otherwise), read as empty from offset 0.
template <class IO, class T, class Layout>
void RoomListAt_Layout(IO& io, uint32_t at, std::vector<T>& list, uint32_t recordSize, Layout layout,
                       uint32_t limit = 0) {
    auto read = [recordSize, layout, limit](IO& sub, std::vector<T>& items) {
        RoomList_Layout(sub, items, recordSize, layout, limit);
    };
    if constexpr (IO::kWriting) {
        uint32_t none = 0;
        if (list.empty())
            io.U32(at, none);
        else
            io.OpenRecord(at, 4, list, read);
    } else {
        list.clear();
        io.OpenRecord(at, 4, list, read);
    }
}

// ---- ROOM: layers of a room record ------------------------------------------------------
//
// The record's layer list (record version above 1): i32 count, then offsets
// of layer records. A layer record holds its own fields, its effect
// properties and then the data of its kind. Counts are checked against the
// image before anything is sized from them.

enum class RoomLayerKind : int32_t {
    Background = 1,
    Instances = 2,
    Assets = 3,
    Tilemap = 4,
    Effect = 6,
};

struct RoomLayerEffectProperty {
    int32_t kind = 0;  // 0 float, 1 colour, 2 texture
    const char* name = nullptr;
    const char* value = nullptr;
};
constexpr uint32_t ROOM_LAYER_PROPERTY_SIZE = 12;

struct RoomLayerBackgroundSource {
    bool visible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xffffffff;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
};
constexpr uint32_t ROOM_LAYER_BACKGROUND_SIZE = 40;

// A legacy tile of an asset layer (48 bytes; two words unread).
struct RoomLayerTileSource {
    int32_t x = 0, y = 0, sprite = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xffffffff;
};
constexpr uint32_t ROOM_LAYER_TILE_SIZE = 48;

// A sprite or a sequence of an asset layer (44 bytes, one layout): for a
// sequence the index is the sequence's, the speed its speed and the image
// index its start position.
struct RoomLayerSpriteSource {
    const char* name = nullptr;
    int32_t index = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xffffffff;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float imageIndex = 0, angle = 0;
};
constexpr uint32_t ROOM_LAYER_SPRITE_SIZE = 44;

struct RoomLayerParticleSource {
    const char* name = nullptr;
    int32_t index = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xffffffff;
    float angle = 0;
};
constexpr uint32_t ROOM_LAYER_PARTICLE_SIZE = 32;

struct RoomLayerSource {
    const char* name = nullptr;
    int32_t id = 0;
    int32_t kind = 0;  // a RoomLayerKind; any other value: a layer without elements
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, effectEnabled = false;
    const char* effectType = nullptr;  // none: no effect
    std::vector<RoomLayerEffectProperty> properties;
    RoomLayerBackgroundSource background;       // background layers
    std::vector<int32_t> instances;             // instance layers: the ids of the room's instances
    std::vector<RoomLayerTileSource> tiles;     // asset layers
    std::vector<RoomLayerSpriteSource> sprites;
    std::vector<RoomLayerSpriteSource> sequences;
    std::vector<RoomLayerParticleSource> particles;
    int32_t tileset = -1, width = 0, height = 0;  // tilemap layers
    std::vector<uint32_t> tileWords;             // width x height, row by row
};
constexpr uint32_t ROOM_LAYER_RECORD_MIN_SIZE = 48;

template <class IO>
void RoomLayerBackground_Layout(IO& io, uint32_t at, RoomLayerBackgroundSource& b) {
    io.Flag32(at, b.visible);
    io.Flag32(at + 4, b.foreground);
    io.I32(at + 8, b.sprite);
    io.Flag32(at + 12, b.htiled);
    io.Flag32(at + 16, b.vtiled);
    io.Flag32(at + 20, b.stretch);
    io.U32(at + 24, b.colour);
    io.F32(at + 28, b.imageIndex);
    io.F32(at + 32, b.imageSpeed);
    io.I32(at + 36, b.speedType);
}

template <class IO>
void RoomLayerTile_Layout(IO& io, RoomLayerTileSource& t) {
    io.I32(0, t.x);
    io.I32(4, t.y);
    io.I32(8, t.sprite);
    io.I32(12, t.left);
    io.I32(16, t.top);
    io.I32(20, t.width);
    io.I32(24, t.height);
    io.F32(36, t.xscale);
    io.F32(40, t.yscale);
    io.U32(44, t.colour);
}

template <class IO>
void RoomLayerSprite_Layout(IO& io, RoomLayerSpriteSource& s) {
    io.Text(0, s.name);
    io.I32(4, s.index);
    io.I32(8, s.x);
    io.I32(12, s.y);
    io.F32(16, s.xscale);
    io.F32(20, s.yscale);
    io.U32(24, s.colour);
    io.F32(28, s.imageSpeed);
    io.I32(32, s.speedType);
    io.F32(36, s.imageIndex);
    io.F32(40, s.angle);
}

template <class IO>
void RoomLayerParticle_Layout(IO& io, RoomLayerParticleSource& p) {
    io.Text(0, p.name);
    io.I32(4, p.index);
    io.I32(8, p.x);
    io.I32(12, p.y);
    io.F32(16, p.xscale);
    io.F32(20, p.yscale);
    io.U32(24, p.colour);
    io.F32(28, p.angle);
}

// A count at "at" followed by count items of bytesEach bytes in this record;
// the reader checks they lie in the image before sizing the vector.
template <class IO, class T>
bool RoomLayerCount_Layout(IO& io, uint32_t at, std::vector<T>& items, uint32_t bytesEach) {
    uint32_t count = uint32_t(items.size());
    io.U32(at, count);
    if constexpr (!IO::kWriting) {
        items.clear();
        if (!io.Ok()) return false;
        if (int32_t(count) < 1) return true;  // a count below 1 is an empty list
        if (uint64_t(at) + 4 + uint64_t(count) * bytesEach > io.Size()) {
            io.Fail("a layer's table runs past the data");
            return false;
        }
        items.assign(count, T{});
    }
    return true;
}

template <class IO>
void RoomLayer_Layout(IO& io, RoomLayerSource& l) {
    io.Text(0, l.name);
    io.I32(4, l.id);
    io.I32(8, l.kind);
    io.I32(12, l.depth);
    io.F32(16, l.x);
    io.F32(20, l.y);
    io.F32(24, l.hspeed);
    io.F32(28, l.vspeed);
    io.Flag32(32, l.visible);
    io.Flag32(36, l.effectEnabled);
    io.Text(40, l.effectType);
    if (!RoomLayerCount_Layout(io, 44, l.properties, ROOM_LAYER_PROPERTY_SIZE)) return;
    for (uint32_t i = 0; i < l.properties.size(); ++i) {
        io.I32(48 + 12 * i, l.properties[i].kind);
        io.Text(52 + 12 * i, l.properties[i].name);
        io.Text(56 + 12 * i, l.properties[i].value);
    }
    const uint32_t at = 48 + ROOM_LAYER_PROPERTY_SIZE * uint32_t(l.properties.size());
    switch (RoomLayerKind(l.kind)) {
        case RoomLayerKind::Background:
            RoomLayerBackground_Layout(io, at, l.background);
            break;
        case RoomLayerKind::Instances:
            if (!RoomLayerCount_Layout(io, at, l.instances, 4)) return;
            for (uint32_t i = 0; i < l.instances.size(); ++i) io.I32(at + 4 + 4 * i, l.instances[i]);
            break;
        case RoomLayerKind::Assets:
            if constexpr (IO::kWriting) {
                // The four offsets stand in this record: its bytes come before
                // the lists appended after it.
                uint32_t none = 0;
                io.U32(at + 12, none);
            }
            RoomListAt_Layout(io, at, l.tiles, ROOM_LAYER_TILE_SIZE, RoomLayerTile_Layout<IO>);
            RoomListAt_Layout(io, at + 4, l.sprites, ROOM_LAYER_SPRITE_SIZE, RoomLayerSprite_Layout<IO>);
            RoomListAt_Layout(io, at + 8, l.sequences, ROOM_LAYER_SPRITE_SIZE, RoomLayerSprite_Layout<IO>);
            RoomListAt_Layout(io, at + 12, l.particles, ROOM_LAYER_PARTICLE_SIZE, RoomLayerParticle_Layout<IO>);
            break;
        case RoomLayerKind::Tilemap: {
            io.I32(at, l.tileset);
            io.I32(at + 4, l.width);
            io.I32(at + 8, l.height);
            uint64_t cells = l.width > 0 && l.height > 0 ? uint64_t(l.width) * uint64_t(l.height) : 0;
            if constexpr (!IO::kWriting) {
                l.tileWords.clear();
                if (!io.Ok()) return;
                if (uint64_t(at) + 12 + cells * 4 > io.Size()) return io.Fail("a tilemap runs past the data");
                l.tileWords.assign(size_t(cells), 0);
            }
            for (uint32_t i = 0; i < cells && i < l.tileWords.size(); ++i) io.U32(at + 12 + 4 * i, l.tileWords[i]);
            break;
        }
        default:
            break;  // effect layers and unknown kinds carry no data
    }
}

// The layer list: i32 count, then offsets of layer records. Records of a
// well-formed file never share their tables, so what they hold cannot
// outgrow the image; records pointed at one shared table would multiply it,
// which the reader refuses before it piles up.
template <class IO>
void RoomLayerList_Layout(IO& io, std::vector<RoomLayerSource>& layers) {
    io.Count(0, layers, 4);
    uint64_t used = 0;
    for (uint32_t i = 0; i < layers.size(); ++i) {
        bool read = io.OpenRecord(4 + 4 * i, ROOM_LAYER_RECORD_MIN_SIZE, layers[i], RoomLayer_Layout<IO>);
        if constexpr (!IO::kWriting) {
            if (!read) {
                if (io.Ok()) io.Fail("a room layer entry has no record");
                return;
            }
            const RoomLayerSource& l = layers[i];
            used += 1 + l.properties.size() + l.instances.size() + l.tiles.size() + l.sprites.size() +
                    l.sequences.size() + l.particles.size() + l.tileWords.size();
            if (used > uint64_t(io.Size()) / 4) return io.Fail("room layer records share their tables");
        }
    }
}

// u32 count, then count file offsets of room records (0: no room at that
// index). The record's own fields, its background, view, instance and tile
// lists, and its layer list (record version above 1); above 2, the list of
// sequences placed on a layer of their own at the start (i32 count, then
// count i32 sequence indices; offset 0 when absent).
struct RoomRecord {
    bool present = false;
    const char* name = nullptr;
    const char* caption = nullptr;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xc0c0c0;
    bool showColour = true;
    int32_t creationCode = -1;
    uint16_t flags = 0;  // bit 0 views enabled, bit 1 clear view background, bit 2 keep the display
    int16_t version = 2;
    std::vector<RoomBackgroundSource> backgrounds;
    std::vector<RoomViewSource> views;
    std::vector<RoomInstanceEntry> instances;  // the room's instances, in creation order
    std::vector<RoomTileEntry> tiles;
    bool physics = false;
    float gravityX = 0, gravityY = 0, pixelsToMetres = 0.1f;
    std::vector<RoomLayerSource> layers;
    std::vector<int32_t> sequences;
};
constexpr uint32_t ROOM_RECORD_SIZE = 96;

// Room record flags.
constexpr uint16_t ROOM_FLAG_VIEWS_ENABLED = 0x1;
constexpr uint16_t ROOM_FLAG_CLEAR_VIEW_BACKGROUND = 0x2;
constexpr uint16_t ROOM_FLAG_KEEP_DISPLAY = 0x4;

// A room's sequence list: its count is checked against the image before
// anything is sized from it.
template <class IO>
void RoomSequenceList_Layout(IO& io, std::vector<int32_t>& list) {
    int32_t count = int32_t(list.size());
    io.I32(0, count);
    if constexpr (!IO::kWriting) {
        list.clear();
        if (!io.Ok()) return;
        if (count < 0 || 4 + 4 * uint64_t(count) > io.Size()) return io.Fail("a room's sequence list runs past the data");
        list.assign(size_t(count), -1);
    }
    for (uint32_t i = 0; i < list.size(); ++i) io.I32(4 + 4 * i, list[i]);
}

template <class IO>
void RoomRecord_Layout(IO& io, RoomRecord& r) {
    io.Text(0, r.name);
    io.Text(4, r.caption);
    io.I32(8, r.width);
    io.I32(12, r.height);
    io.I32(16, r.speed);
    io.Flag32(20, r.persistent);
    io.U32(24, r.colour);
    io.Flag32(28, r.showColour);
    io.I32(32, r.creationCode);
    uint32_t word = uint32_t(r.flags) | uint32_t(uint16_t(r.version)) << 16;
    io.U32(36, word);
    if constexpr (!IO::kWriting) {
        r.flags = uint16_t(word);
        r.version = int16_t(word >> 16);
    }
    RoomListAt_Layout(io, 40, r.backgrounds, ROOM_BACKGROUND_RECORD_SIZE, RoomBackground_Layout<IO>,
                      ROOM_SLOT_COUNT);
    RoomListAt_Layout(io, 44, r.views, ROOM_VIEW_RECORD_SIZE, RoomView_Layout<IO>, ROOM_SLOT_COUNT);
    RoomListAt_Layout(io, 48, r.instances, ROOM_INSTANCE_RECORD_SIZE, RoomInstance_Layout<IO>);
    RoomListAt_Layout(io, 52, r.tiles, ROOM_TILE_RECORD_SIZE, RoomTile_Layout<IO>);
    io.Flag32(56, r.physics);
    io.F32(76, r.gravityX);
    io.F32(80, r.gravityY);
    io.F32(84, r.pixelsToMetres);
    if constexpr (IO::kWriting)
        if (r.version <= 1 && !r.layers.empty()) io.Fail("a room with layers needs a record version above 1");
    if (r.version > 1) {
        if constexpr (IO::kWriting) {
            uint32_t none = 0;
            if (r.layers.empty())
                io.U32(88, none);
            else
                io.OpenRecord(88, 4, r.layers, RoomLayerList_Layout<IO>);
        } else {
            r.layers.clear();
            io.OpenRecord(88, 4, r.layers, RoomLayerList_Layout<IO>);
        }
    }
    if (r.version > 2) {
        if constexpr (IO::kWriting) {
            uint32_t none = 0;
            if (r.sequences.empty())
                io.U32(92, none);
            else
                io.OpenRecord(92, 4, r.sequences, RoomSequenceList_Layout<IO>);
        } else {
            r.sequences.clear();
            io.OpenRecord(92, 4, r.sequences, RoomSequenceList_Layout<IO>);
        }
    } else if constexpr (IO::kWriting) {
        if (!r.sequences.empty()) io.Fail("a room with sequences needs a record version above 2");
    }
}

template <class IO>
void ROOM_Layout(IO& io, std::vector<RoomRecord>& rooms) {
    OptionalRecordTable_Layout(io, rooms, ROOM_RECORD_SIZE, RoomRecord_Layout<IO>);
}

// ---- EXTN: extension packages ------------------------------------------------------------

// A function of an extension file: the name scripts use, its id (unique
// across packages), the name the library exports, and its signature (types:
// 1 text, 2 double). Every argument type is kept here; the runtime stores the
// first 16.
struct ExtensionFunctionSource {
    const char* name = nullptr;
    uint32_t id = 0;
    uint32_t kind = 0;
    uint32_t returnType = 2;
    const char* externalName = nullptr;
    std::vector<uint32_t> argumentTypes;
};

struct ExtensionFileSource {
    const char* fileName = nullptr;
    const char* finalFunction = nullptr;
    const char* initFunction = nullptr;
    uint32_t kind = 0;
    std::vector<ExtensionFunctionSource> functions;
};

// value: base64 of the option's text form; kind 0 boolean, 1 number, 2 text.
struct ExtensionOptionSource {
    const char* name = nullptr;
    const char* value = nullptr;
    uint32_t kind = 2;
};

struct ExtensionPackageSource {
    bool present = false;
    const char* identifier = nullptr;
    const char* name = nullptr;
    const char* version = nullptr;
    const char* further = nullptr;  // carried with the package, read by nothing
    std::vector<ExtensionFileSource> files;
    std::vector<ExtensionOptionSource> options;
};

constexpr uint32_t EXTENSION_PACKAGE_RECORD_SIZE = 24;
constexpr uint32_t EXTENSION_FILE_MIN_SIZE = 20;
constexpr uint32_t EXTENSION_FUNCTION_MIN_SIZE = 24;
constexpr uint32_t EXTENSION_OPTION_RECORD_SIZE = 12;

// {name, u32 id, u32 kind, u32 return type, external name, u32 count A, A u32 types}.
template <class IO>
void ExtensionFunction_Layout(IO& io, ExtensionFunctionSource& f) {
    io.Text(0, f.name);
    io.U32(4, f.id);
    io.U32(8, f.kind);
    io.U32(12, f.returnType);
    io.Text(16, f.externalName);
    io.Count(20, f.argumentTypes, 4);
    for (uint32_t i = 0; i < f.argumentTypes.size(); ++i) io.U32(24 + 4 * i, f.argumentTypes[i]);
}

// {file name, final function, init function, u32 kind, u32 count C, C function offsets};
// an offset of 0 leaves a default function in that slot.
template <class IO>
void ExtensionFile_Layout(IO& io, ExtensionFileSource& f) {
    io.Text(0, f.fileName);
    io.Text(4, f.finalFunction);
    io.Text(8, f.initFunction);
    io.U32(12, f.kind);
    io.Count(16, f.functions, 4);
    for (uint32_t i = 0; i < f.functions.size(); ++i)
        io.OpenRecord(20 + 4 * i, EXTENSION_FUNCTION_MIN_SIZE, f.functions[i], ExtensionFunction_Layout<IO>);
}

template <class IO>
void ExtensionOption_Layout(IO& io, ExtensionOptionSource& o) {
    io.Text(0, o.name);
    io.Text(4, o.value);
    io.U32(8, o.kind);
}

// {u32 count, count offsets}; an offset of 0 leaves an empty item in that slot.
template <class IO>
void ExtensionFileList_Layout(IO& io, std::vector<ExtensionFileSource>& files) {
    io.Count(0, files, 4);
    for (uint32_t i = 0; i < files.size(); ++i)
        io.OpenRecord(4 + 4 * i, EXTENSION_FILE_MIN_SIZE, files[i], ExtensionFile_Layout<IO>);
}

template <class IO>
void ExtensionOptionList_Layout(IO& io, std::vector<ExtensionOptionSource>& options) {
    io.Count(0, options, 4);
    for (uint32_t i = 0; i < options.size(); ++i)
        io.Record(4 + 4 * i, EXTENSION_OPTION_RECORD_SIZE, options[i], ExtensionOption_Layout<IO>);
}

// Texts, then the offsets of the file list and the option list (0: none).
template <class IO>
void ExtensionPackage_Layout(IO& io, ExtensionPackageSource& p) {
    io.Text(0, p.identifier);
    io.Text(4, p.name);
    io.Text(8, p.version);
    io.Text(12, p.further);
    io.OpenRecord(16, 4, p.files, ExtensionFileList_Layout<IO>);
    io.OpenRecord(20, 4, p.options, ExtensionOptionList_Layout<IO>);
}

// u32 count, then count file offsets of package records (0: no package in that slot).
template <class IO>
void EXTN_Layout(IO& io, std::vector<ExtensionPackageSource>& packages) {
    OptionalRecordTable_Layout(io, packages, EXTENSION_PACKAGE_RECORD_SIZE, ExtensionPackage_Layout<IO>);
}

// ---- TAGS: asset tags ---------------------------------------------------------------------

constexpr uint32_t TAGS_VERSION = 1;

// One tagged asset: its key (kind << 24 | index) and the offsets of its tags'
// texts, which are the same texts the name list points at.
struct TaggedAssetRecord {
    int32_t key = 0;
    std::vector<const char*> tags;
};

struct TagsChunk {
    uint32_t version = TAGS_VERSION;
    std::vector<const char*> names;
    std::vector<TaggedAssetRecord> assets;
};

template <class IO>
void TaggedAsset_Layout(IO& io, TaggedAssetRecord& r) {
    io.I32(0, r.key);
    io.Count(4, r.tags, 4);
    for (uint32_t i = 0; i < r.tags.size(); ++i) io.Text(8 + 4 * i, r.tags[i]);
}

// u32 version; u32 count and that many tag-name offsets; u32 count and that
// many offsets of tagged-asset records. A version this reader does not know
// is read no further.
template <class IO>
void TAGS_Layout(IO& io, TagsChunk& t) {
    io.U32(0, t.version);
    if (!IO::kWriting && t.version != TAGS_VERSION) return;
    io.Count(4, t.names, 4);
    for (uint32_t i = 0; i < t.names.size(); ++i) io.Text(8 + 4 * i, t.names[i]);
    uint32_t at = 8 + 4 * uint32_t(t.names.size());
    io.Count(at, t.assets, 4);
    for (uint32_t i = 0; i < t.assets.size(); ++i)
        io.OpenRecord(at + 4 + 4 * i, 8, t.assets[i], TaggedAsset_Layout<IO>);
}

// ---- LANG: the language table -------------------------------------------------------------

struct LanguageRecord {
    const char* name = nullptr;
    const char* second = nullptr;
    std::vector<const char*> texts;  // one per entry key, in key order
};

struct LanguageChunk {
    uint32_t header = 0;
    std::vector<const char*> keys;
    std::vector<LanguageRecord> languages;
};

// u32 header word; i32 language count L; i32 entry count N; N key offsets;
// then L records in place of N + 2 offsets each (name, second text, N texts).
// A table with no language or no entry is read no further.
template <class IO>
void LANG_Layout(IO& io, LanguageChunk& c) {
    io.U32(0, c.header);
    int32_t languages = int32_t(c.languages.size()), entries = int32_t(c.keys.size());
    io.I32(4, languages);
    io.I32(8, entries);
    if (languages <= 0 || entries <= 0) {
        c.languages.clear();
        c.keys.clear();
        return;
    }
    if constexpr (!IO::kWriting) {
        uint64_t end = 12 + 4 * (uint64_t(entries) + (uint64_t(entries) + 2) * uint64_t(languages));
        if (end > io.Size()) {
            io.Fail("a language table that runs past its chunk");
            return;
        }
    }
    c.keys.resize(size_t(entries));
    c.languages.resize(size_t(languages));
    for (uint32_t i = 0; i < uint32_t(entries); ++i) io.Text(12 + 4 * i, c.keys[i]);
    for (uint32_t l = 0; l < uint32_t(languages); ++l) {
        uint32_t at = 12 + 4 * uint32_t(entries) + 4 * (uint32_t(entries) + 2) * l;
        LanguageRecord& record = c.languages[l];
        io.Text(at, record.name);
        io.Text(at + 4, record.second);
        record.texts.resize(size_t(entries));
        for (uint32_t i = 0; i < uint32_t(entries); ++i) io.Text(at + 8 + 4 * i, record.texts[i]);
    }
}
