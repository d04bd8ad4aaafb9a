// The chunk walk: every chunk of the image goes to its reader through one
// dispatch table. Chunks that belong to other subsystems go to their readers;
// until a subsystem has one, its row accepts the chunk and reads nothing.
#include <cstdio>

#include "runtime/assets/language.h"
#include "runtime/assets/tags.h"
#include "runtime/assets/timeline_table.h"
#include "runtime/audio/audio_front.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/runner_flags.h"
#include "runtime/draw/effects.h"
#include "runtime/gfx/background.h"
#include "runtime/font/font_table.h"
#include "runtime/gfx/shader.h"
#include "runtime/host/code_chunks.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/options.h"
#include "runtime/host/room_table.h"
#include "runtime/data/particle_layouts.h"
#include "runtime/particles/particle_assets.h"
#include "runtime/particles/particle_draw.h"
#include "runtime/script/code.h"
#include "runtime/script/console_log.h"
#include "runtime/sequence/sequence_load.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/path_table.h"

namespace {

bool g_rejected = false;

// A chunk this walk does not read (the pre-scan did, or nothing does).
bool Chunk_Skip(const GameChunk&) {
    return true;
}
// A chunk whose reader comes with its own subsystem.
bool Chunk_NotYetRead(const GameChunk&) {
    return true;
}

bool Chunk_Options(const GameChunk& chunk) {
    OPTN_Load(chunk);  // an unknown layout version leaves the defaults; the walk goes on
    return !g_rejected;
}

bool Chunk_TexturePageEntries(const GameChunk& chunk) {
    std::vector<TexturePageEntry> entries;
    if (!GameChunk_Read(chunk, entries, TPAG_Layout<ChunkIn>)) return false;
    // Entries are read in place as int16 fields, so each must start on an even byte.
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (Image_ReadU32(chunk.data + 4 + 4 * i) % 2 != 0) {
            GameData_Reject("Malformed game data: TPAG chunk: a texture page entry that does not start on an even byte");
            return false;
        }
    g_GameImage.tpag = chunk.data;
    g_GameImage.tpagSize = chunk.size;
    return true;
}

bool Chunk_Shaders(const GameChunk& chunk) {
    std::vector<ShaderRecordSource> records;
    if (!GameChunk_Read(chunk, records, SHDR_Layout<ChunkIn>)) return false;
    return SHDR_Load(records);
}

bool Chunk_Features(const GameChunk& chunk) {
    ChunkIn in = chunk.In();
    TextTable_Layout(in, g_GameImage.features);
    if (!in.Ok()) {
        g_GameImage.features.clear();
        GameData_Reject(in.Error());
        return false;
    }
    return true;
}

// Sounds and their audio files go to the audio engine; with audio off
// nothing of them is read.
template <bool (*Load)(ChunkIn&)>
bool Chunk_Audio(const GameChunk& chunk) {
    if (g_RunnerFlags.noAudio) return true;
    ChunkIn in = chunk.In();
    if (Load(in)) return true;
    GameData_Reject(in.Error());
    return false;
}

// Sprites keep pointers into the image (their frames' entries, their masks).
bool Chunk_Sprites(const GameChunk& chunk) {
    std::vector<SpriteRecord> records;
    ChunkIn in = chunk.In();
    SPRT_Layout(in, records, g_NewGameModel);
    if (!in.Ok()) {
        GameData_Reject(in.Error());
        return false;
    }
    std::string error;
    if (!SPRT_Load(records, g_pGameData, &error)) {
        GameData_Reject(error.c_str());
        return false;
    }
    return true;
}

// Backgrounds keep their texture page entries and frame tables in the image.
bool Chunk_Backgrounds(const GameChunk& chunk) {
    std::vector<BackgroundRecord> records;
    ChunkIn in = chunk.In();
    BGND_Layout(in, records, g_NewGameModel);
    if (!in.Ok()) {
        GameData_Reject(in.Error());
        return false;
    }
    BGND_Load(records, g_pGameData, g_NewGameModel);
    return true;
}

// Fonts copy their glyphs out of the image; their page entries stay in it.
bool Chunk_Fonts(const GameChunk& chunk) {
    std::vector<FontRecord> records;
    ChunkIn in = chunk.In();
    FONT_Layout(in, records, g_GameHeader.version);
    if (!in.Ok()) {
        GameData_Reject(in.Error());
        return false;
    }
    FONT_Load(records, g_pGameData);
    return true;
}

bool Chunk_Paths(const GameChunk& chunk) {
    std::vector<PathRecord> records;
    ChunkIn in = chunk.In();
    PATH_Layout(in, records);
    if (!in.Ok()) {
        GameData_Reject(in.Error());
        return false;
    }
    PATH_Load(records);
    return true;
}

// A tag table of an unknown version is only logged: the game runs untagged.
bool Chunk_Tags(const GameChunk& chunk) {
    TagsChunk tags;
    if (!GameChunk_Read(chunk, tags, TAGS_Layout<ChunkIn>)) return false;
    TagManager::Load(tags);
    return true;
}

bool Chunk_Languages(const GameChunk& chunk) {
    LanguageChunk languages;
    if (!GameChunk_Read(chunk, languages, LANG_Layout<ChunkIn>)) return false;
    Language_Manager::Load(languages);
    return true;
}

// A moment's action becomes an event with the code of its compiled entry.
bool Chunk_Timelines(const GameChunk& chunk) {
    std::vector<TimelineSource> records;
    if (!GameChunk_Read(chunk, records, TMLN_Layout<ChunkIn>)) return false;
    for (const TimelineSource& record : records) {
        CTimeLine* timeline = TimeLine_Get(TimeLine_AddLoaded(record.present, record.name));
        if (!timeline) continue;
        for (const TimelineMomentSource& moment : record.moments) {
            uintptr_t entry = 0;
            if (moment.hasCode)
                entry = reinterpret_cast<uintptr_t>(Object_NewEvent(-1, new CCode(int(moment.codeIndex), 0)));
            timeline->AppendMoment(moment.step, entry);
        }
    }
    return true;
}

bool Chunk_AnimationCurves(const GameChunk& chunk) {
    std::vector<CurveSource> records;
    if (!GameChunk_Read(chunk, records, ACRV_Layout<ChunkIn>)) return false;
    ACRV_Load(records);
    return true;
}

bool Chunk_Sequences(const GameChunk& chunk) {
    std::vector<SequenceSource> records;
    if (!GameChunk_Read(chunk, records, SEQN_Layout<ChunkIn>)) return false;
    SEQN_Load(records);
    return true;
}

bool Chunk_Effects(const GameChunk& chunk) {
    std::vector<EffectDefinitionSource> definitions;
    if (!GameChunk_Read(chunk, definitions, FEDS_Layout<ChunkIn>)) return false;
    FEDS_Load(definitions);
    return true;
}

bool Chunk_ParticleEmitters(const GameChunk& chunk) {
    ParticleEmittersChunk records;
    if (!GameChunk_Read(chunk, records, PSEM_Layout<ChunkIn>)) return false;
    PSEM_Load(records);
    return true;
}

bool Chunk_ParticleSystems(const GameChunk& chunk) {
    ParticleSystemsChunk records;
    if (!GameChunk_Read(chunk, records, PSYS_Layout<ChunkIn>)) return false;
    PSYS_Load(records);
    return true;
}

// Embedded images named after a particle shape draw in its place.
bool Chunk_EmbeddedImages(const GameChunk& chunk) {
    if (!GameData_ReadEmbeddedImages(chunk)) return false;
    Particle_BindShapeImages();
    return true;
}

bool Chunk_NineSlice(const GameChunk&) {
    Log_Debug("Nine-slice resource type not handled yet\n");
    return true;
}

}  // namespace

const ChunkReaderRow g_ChunkReaders[] = {
    {ChunkTag("GEN8"), GEN8_Load},
    {ChunkTag("OPTN"), Chunk_Options},
    {ChunkTag("LANG"), Chunk_Languages},
    {ChunkTag("EXTN"), Chunk_Skip},        // read by the pre-scan
    {ChunkTag("SOND"), Chunk_Audio<SOND_Load>},
    {ChunkTag("AGRP"), Chunk_Audio<AGRP_Load>},  // audio groups
    {ChunkTag("AUDO"), Chunk_Audio<AUDO_Load>},  // the audio files of group 0
    {ChunkTag("SPRT"), Chunk_Sprites},
    {ChunkTag("BGND"), Chunk_Backgrounds},
    {ChunkTag("PATH"), Chunk_Paths},
    {ChunkTag("SCPT"), SCPT_Load},
    {ChunkTag("GLOB"), GLOB_Load},
    {ChunkTag("KXEN"), KXEN_Load},
    {ChunkTag("SHDR"), Chunk_Shaders},
    {ChunkTag("FONT"), Chunk_Fonts},
    {ChunkTag("TMLN"), Chunk_Timelines},
    {ChunkTag("OBJT"), OBJT_Load},
    {ChunkTag("FEDS"), Chunk_Effects},
    {ChunkTag("ACRV"), Chunk_AnimationCurves},
    {ChunkTag("SEQN"), Chunk_Sequences},
    {ChunkTag("TAGS"), Chunk_Tags},
    {ChunkTag("ROOM"), ROOM_Load},
    {ChunkTag("TPAG"), Chunk_TexturePageEntries},
    {ChunkTag("TGIN"), GameData_ReadTextureGroups},
    {ChunkTag("EMBI"), Chunk_EmbeddedImages},
    {ChunkTag("PSEM"), Chunk_ParticleEmitters},
    {ChunkTag("PSYS"), Chunk_ParticleSystems},
    {ChunkTag("TXTR"), TXTR_Load},
    {ChunkTag("FUNC"), FUNC_Load},
    {ChunkTag("CODE"), Chunk_NotYetRead},  // interpreted code entries
    {ChunkTag("FEAT"), Chunk_Features},
    {ChunkTag("STRG"), Chunk_Skip},
    {ChunkTag("VARI"), Chunk_Skip},
    {ChunkTag("DAFL"), Chunk_Skip},
    {ChunkTag("HELP"), Chunk_Skip},
    {ChunkTag("RASP"), Chunk_Skip},
    {ChunkTag("PSPS"), Chunk_Skip},
    {ChunkTag("STAT"), Chunk_Skip},
    {ChunkTag("NINE"), Chunk_NineSlice},
    {0, nullptr},
};

void GameData_Reject(const char* message) {
    g_rejected = true;
    Log_Runner("%s\n", message);
    Error_Report("%s", message);
}

bool GEN8_Load(const GameChunk& chunk) {
    GameHeader header;
    if (!GameData_ReadHeader(chunk, header)) return false;
    g_GameHeader = std::move(header);
    g_pHeaderChunk = chunk.data;
    const GameHeader& h = g_GameHeader;
    Room_LoadOrder(h.roomOrder);
    // New instances and tiles are numbered on from the ids the room data uses.
    Instance_SetIdCounters(h.nextInstanceId, h.secondIdCounter);
    if (h.version >= 14 && h.gameModel >= 2) {
        g_HeaderGameSpeed = h.gameSpeed;
        GameData_SetGameSpeed(g_HeaderGameSpeed);
    }
    return true;
}

bool TXTR_Load(const GameChunk& chunk) {
    std::vector<TexturePage> pages;
    if (!GameChunk_Read(chunk, pages, TXTR_Layout<ChunkIn>)) return false;
    std::vector<int32_t> textureIds(pages.size());
    for (uint32_t i = 0; i < pages.size(); ++i) textureIds[i] = GameData_CreatePageTexture(pages[i], i);

    // Entries name their page by number in the file; from here on they hold
    // the texture id. TPAG was checked when it was read: every entry lies in the image.
    if (g_GameImage.tpag) {
        uint32_t count = Image_ReadU32(g_GameImage.tpag);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* field =
                g_pGameData + Image_ReadU32(g_GameImage.tpag + 4 + 4 * i) + TEXTURE_PAGE_ENTRY_TEXTURE;
            int16_t page = int16_t(uint16_t(field[0] | field[1] << 8));
            if (page < 0 || uint32_t(page) >= pages.size()) {
                Log_Debug("what!!!!\n");
                continue;
            }
            uint16_t id = uint16_t(textureIds[uint32_t(page)]);
            field[0] = uint8_t(id);
            field[1] = uint8_t(id >> 8);
        }
    }
    GameData_LinkTextureGroups();
    return true;
}

bool GameData_ProcessChunks(uint8_t* image, uint32_t size) {
    Log_Verbose("initialise everything! %p, %u\n", static_cast<void*>(image), size);
    g_rejected = false;
    g_pGameData = image;
    g_GameDataSize = size;
    g_pGameDataEnd = image ? image + size : nullptr;
    GameData_ResetTables();
    Options_Reset();
    g_GameImage.features.clear();
    g_GameImage.tpag = nullptr;
    g_GameImage.tpagSize = 0;
    Sprite_Free_All();
    Background_Free_All();
    Path_FreeAll();
    TagManager::Reset();
    Language_Manager::Reset();
    TimeLine_Init();
    Sequences_Reset();
    Font_Init_FreeType();
    GameData_BeforeWalk();

    bool unknown = false;
    if (size > 8 && Image_ReadU32(image + 4) == size - 8) {
        for (uint32_t at = 8; at < size && !g_rejected;) {
            // The pre-scan checked the chunk places; a different image must not slip past.
            if (size - at < 8 || Image_ReadU32(image + at + 4) > size - at - 8) {
                GameData_Reject("Malformed game data: a chunk runs past the end of the file");
                break;
            }
            GameChunk chunk{Image_ReadU32(image + at), at + 8, Image_ReadU32(image + at + 4), image + at + 8};
            at += 8 + chunk.size;
            ChunkTagText tag(chunk.tag);
            Log_Verbose("Process Chunk: %s   %u  (%4.2fMB)\n", tag.text, chunk.size, chunk.size / 1048576.0);
            if (chunk.size == 0) continue;
            const ChunkReaderRow* row = g_ChunkReaders;
            while (row->tag && row->tag != chunk.tag) ++row;
            if (!row->tag) {
                Log_Debug("unknown Chunk %s:%d\n", tag.text, int(chunk.tag));
                unknown = true;
                continue;
            }
            if (!row->read(chunk) && !g_rejected) {
                char message[120];
                std::snprintf(message, sizeof message, "Malformed game data: the %s chunk cannot be read",
                              tag.text);
                GameData_Reject(message);
            }
        }
    }
    if (g_rejected || !GameData_AfterWalk()) return false;
    return !unknown;
}

bool LoadGameData() {
    Log_Verbose("LoadGameData()\n");
    ErrorLoadingScope loading;
    // Objects made while the game data loads live in the oldest generation;
    // the name binding after the walk makes new objects young again.
    GC_SetAllocGeneration(4);
    const bool loaded = GameData_ProcessChunks(g_pGameData, g_GameDataSize);
    if (!loaded) GC_SetAllocGeneration(0);
    return loaded;
}
