/*
 * Turns the packer's records into chunks of a FormWriter. A plain chunk goes through Pack_Chunk;
 * one whose layout also needs a version or a model flag, or whose data must be aligned, is opened
 * here and its layout called directly. Chunks stand in the file in the order of these calls, so
 * the caller decides it. Offsets written here are placeholders until FormWriter::Finish knows
 * where the chunks start.
 */
#include "tools/packgame/chunk_writers.h"

void Pack_GEN8(FormWriter& writer, GameHeader& header) {
    Pack_Chunk(writer, ChunkTag("GEN8"), header, GEN8_Layout<ChunkOut>);
}

// The layout takes the format version as a third argument, which Pack_Chunk has no way to pass, so
// the chunk is opened by hand.
void Pack_OPTN(FormWriter& writer, OptionsChunk& options, uint32_t formatVersion) {
    ChunkOut out = writer.AddChunk(ChunkTag("OPTN"));
    OPTN_Layout(out, options, formatVersion);
}

// The same layout writes the offset table of STRG in FormWriter::Finish; a change to it changes
// both chunks.
void Pack_FEAT(FormWriter& writer, std::vector<const char*>& features) {
    Pack_Chunk(writer, ChunkTag("FEAT"), features, TextTable_Layout<ChunkOut>);
}

void Pack_TXTR(FormWriter& writer, std::vector<TexturePage>& pages) {
    Pack_Chunk(writer, ChunkTag("TXTR"), pages, TXTR_Layout<ChunkOut>);
}

void Pack_SOND(FormWriter& writer, std::vector<SoundRecord>& sounds) {
    Pack_Chunk(writer, ChunkTag("SOND"), sounds, SOND_Layout<ChunkOut>);
}

void Pack_AUDO(FormWriter& writer, std::vector<ImageBytes>& files) {
    Pack_Chunk(writer, ChunkTag("AUDO"), files, AUDO_Layout<ChunkOut>);
}

// A writer of its own keeps the group's offsets counted from the start of the group's file, not
// from the game data file's.
std::vector<uint8_t> Pack_AudioGroupFile(std::vector<ImageBytes>& files) {
    FormWriter writer;
    Pack_AUDO(writer, files);
    return writer.Finish();
}

void Pack_AGRP(FormWriter& writer, std::vector<AudioGroupRecord>& groups) {
    Pack_Chunk(writer, ChunkTag("AGRP"), groups, AGRP_Layout<ChunkOut>);
}

void Pack_EXTN(FormWriter& writer, std::vector<ExtensionPackageSource>& packages) {
    Pack_Chunk(writer, ChunkTag("EXTN"), packages, EXTN_Layout<ChunkOut>);
}

// The runtime reads entries in place as int16 fields: the chunk starts on a
// word, so every 22-byte record after the offset table lands on an even byte.
void Pack_TPAG(FormWriter& writer, std::vector<TexturePageEntry>& entries) {
    ChunkOut out = writer.AddAlignedChunk(ChunkTag("TPAG"));
    TPAG_Layout(out, entries);
}

void Pack_FONT(FormWriter& writer, std::vector<FontRecord>& fonts, uint32_t formatVersion) {
    ChunkOut out = writer.AddChunk(ChunkTag("FONT"));
    FONT_Layout(out, fonts, formatVersion);
}

void Pack_SHDR(FormWriter& writer, std::vector<ShaderRecordSource>& shaders) {
    Pack_Chunk(writer, ChunkTag("SHDR"), shaders, SHDR_Layout<ChunkOut>);
}

void Pack_PATH(FormWriter& writer, std::vector<PathRecord>& paths) {
    Pack_Chunk(writer, ChunkTag("PATH"), paths, PATH_Layout<ChunkOut>);
}

void Pack_FEDS(FormWriter& writer, std::vector<EffectDefinitionSource>& definitions) {
    Pack_Chunk(writer, ChunkTag("FEDS"), definitions, FEDS_Layout<ChunkOut>);
}

void Pack_ACRV(FormWriter& writer, std::vector<CurveSource>& curves) {
    Pack_Chunk(writer, ChunkTag("ACRV"), curves, ACRV_Layout<ChunkOut>);
}

// Track keyframes start on a word of the file: the chunk does too.
void Pack_SEQN(FormWriter& writer, std::vector<SequenceSource>& sequences) {
    ChunkOut out = writer.AddAlignedChunk(ChunkTag("SEQN"));
    SEQN_Layout(out, sequences);
}

void Pack_TMLN(FormWriter& writer, std::vector<TimelineSource>& timelines) {
    Pack_Chunk(writer, ChunkTag("TMLN"), timelines, TMLN_Layout<ChunkOut>);
}

void Pack_PSEM(FormWriter& writer, ParticleEmittersChunk& emitters) {
    Pack_Chunk(writer, ChunkTag("PSEM"), emitters, PSEM_Layout<ChunkOut>);
}

void Pack_PSYS(FormWriter& writer, ParticleSystemsChunk& systems) {
    Pack_Chunk(writer, ChunkTag("PSYS"), systems, PSYS_Layout<ChunkOut>);
}

void Pack_TAGS(FormWriter& writer, TagsChunk& tags) {
    Pack_Chunk(writer, ChunkTag("TAGS"), tags, TAGS_Layout<ChunkOut>);
}

void Pack_LANG(FormWriter& writer, LanguageChunk& languages) {
    Pack_Chunk(writer, ChunkTag("LANG"), languages, LANG_Layout<ChunkOut>);
}

void Pack_SCPT(FormWriter& writer, std::vector<ScriptSource>& scripts) {
    Pack_Chunk(writer, ChunkTag("SCPT"), scripts, SCPT_Layout<ChunkOut>);
}

void Pack_ROOM(FormWriter& writer, std::vector<RoomRecord>& rooms) {
    Pack_Chunk(writer, ChunkTag("ROOM"), rooms, ROOM_Layout<ChunkOut>);
}

// Shares its layout with KXEN: the two chunks differ only in their tag and in the list they are
// given.
void Pack_GLOB(FormWriter& writer, std::vector<uint32_t>& codes) {
    Pack_Chunk(writer, ChunkTag("GLOB"), codes, CodeList_Layout<ChunkOut>);
}

void Pack_KXEN(FormWriter& writer, std::vector<uint32_t>& codes) {
    Pack_Chunk(writer, ChunkTag("KXEN"), codes, CodeList_Layout<ChunkOut>);
}

// Writes the table first, then asks for the first-occurrence word of the records that have a known
// place to be patched. The loop stops at the shorter of the two lists, so surplus occurrences are
// ignored.
void Pack_VARI(FormWriter& writer, VariableTable& table, const std::vector<ChunkSpot>& firstOccurrences) {
    ChunkOut out = writer.AddChunk(ChunkTag("VARI"));
    VARI_Layout(out, table);
    // The records follow 12 bytes of chunk header fields, and the patched word is 16 bytes into
    // its record: reference 0 is patched at 12 + 16 = 28, reference 1 one VARIABLE_RECORD_SIZE
    // further on. These numbers must follow VARI_Layout if it changes.
    for (uint32_t i = 0; i < firstOccurrences.size() && i < table.references.size(); ++i)
        writer.AddReference({out.Chunk(), 12 + VARIABLE_RECORD_SIZE * i + 16}, firstOccurrences[i]);
}

// Works as Pack_VARI does, with the offsets of its own table.
void Pack_FUNC(FormWriter& writer, FunctionTable& table, const std::vector<ChunkSpot>& firstOccurrences) {
    ChunkOut out = writer.AddChunk(ChunkTag("FUNC"));
    FUNC_Layout(out, table);
    // Only a 4-byte word stands before the records here, and the patched word is 8 bytes into its
    // record, so reference 0 is patched at 4 + 8 = 12.
    for (uint32_t i = 0; i < firstOccurrences.size() && i < table.references.size(); ++i)
        writer.AddReference({out.Chunk(), 4 + FUNCTION_RECORD_SIZE * i + 8}, firstOccurrences[i]);
}

void Pack_OBJT(FormWriter& writer, std::vector<ObjectSource>& objects, uint32_t formatVersion) {
    ChunkOut out = writer.AddChunk(ChunkTag("OBJT"));
    OBJT_Layout(out, objects, formatVersion);
}

// Frames are stored as TPAG indices that become offsets in Finish, so TPAG may be added after this
// chunk.
void Pack_SPRT(FormWriter& writer, std::vector<SpriteRecord>& sprites, bool newGameModel) {
    ChunkOut out = writer.AddChunk(ChunkTag("SPRT"));
    SPRT_Layout(out, sprites, newGameModel);
}

void Pack_BGND(FormWriter& writer, std::vector<BackgroundRecord>& backgrounds, bool newGameModel) {
    ChunkOut out = writer.AddChunk(ChunkTag("BGND"));
    BGND_Layout(out, backgrounds, newGameModel);
}
