// Writers of the chunks, each through the layout the runtime reads it with.
#pragma once

#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "runtime/data/particle_layouts.h"
#include "runtime/data/sequence_layouts.h"
#include "tools/packgame/form_writer.h"

// Adds a chunk of the tag and writes the record through the layout.
template <class Record, class Layout>
void Pack_Chunk(FormWriter& writer, uint32_t tag, Record& record, Layout layout) {
    ChunkOut out = writer.AddChunk(tag);
    layout(out, record);
}

void Pack_GEN8(FormWriter& writer, GameHeader& header);
// formatVersion: the header's format version (the old layout writes AA from 5 on).
void Pack_OPTN(FormWriter& writer, OptionsChunk& options, uint32_t formatVersion);
void Pack_FEAT(FormWriter& writer, std::vector<const char*>& features);
void Pack_TXTR(FormWriter& writer, std::vector<TexturePage>& pages);
void Pack_SOND(FormWriter& writer, std::vector<SoundRecord>& sounds);
void Pack_AUDO(FormWriter& writer, std::vector<ImageBytes>& files);
// An audio group's file: a FORM holding only its AUDO chunk.
std::vector<uint8_t> Pack_AudioGroupFile(std::vector<ImageBytes>& files);
void Pack_AGRP(FormWriter& writer, std::vector<AudioGroupRecord>& groups);
void Pack_EXTN(FormWriter& writer, std::vector<ExtensionPackageSource>& packages);
// Frames name TPAG entries by index; the file must have a TPAG chunk with them.
void Pack_SPRT(FormWriter& writer, std::vector<SpriteRecord>& sprites, bool newGameModel);
// An image's entry is named by its index in TPAG; the file must have a TPAG chunk with it.
void Pack_BGND(FormWriter& writer, std::vector<BackgroundRecord>& backgrounds, bool newGameModel);
void Pack_TPAG(FormWriter& writer, std::vector<TexturePageEntry>& entries);
void Pack_SHDR(FormWriter& writer, std::vector<ShaderRecordSource>& shaders);
// Page entries name TPAG entries by index; formatVersion: the header's format
// version (below 17 the old record without metrics).
void Pack_FONT(FormWriter& writer, std::vector<FontRecord>& fonts, uint32_t formatVersion);
// Records whose present flag is false leave their slot empty.
void Pack_PATH(FormWriter& writer, std::vector<PathRecord>& paths);
// Asset tags; the writer keeps one copy of each text, so an asset's tags and
// the name list point at the same texts.
void Pack_FEDS(FormWriter& writer, std::vector<EffectDefinitionSource>& definitions);
void Pack_TAGS(FormWriter& writer, TagsChunk& tags);
void Pack_LANG(FormWriter& writer, LanguageChunk& languages);
void Pack_ACRV(FormWriter& writer, std::vector<CurveSource>& curves);
// Sequences whose present flag is false have no record.
void Pack_SEQN(FormWriter& writer, std::vector<SequenceSource>& sequences);
// Timelines whose present flag is false leave their slot empty.
void Pack_TMLN(FormWriter& writer, std::vector<TimelineSource>& timelines);
// Particle emitter designs and the particle systems that list them by index.
void Pack_PSEM(FormWriter& writer, ParticleEmittersChunk& emitters);
void Pack_PSYS(FormWriter& writer, ParticleSystemsChunk& systems);

void Pack_SCPT(FormWriter& writer, std::vector<ScriptSource>& scripts);
void Pack_ROOM(FormWriter& writer, std::vector<RoomRecord>& rooms);
void Pack_GLOB(FormWriter& writer, std::vector<uint32_t>& codes);
void Pack_KXEN(FormWriter& writer, std::vector<uint32_t>& codes);
// The first occurrence of reference i refers to firstOccurrences[i] (a place
// in the code's chunk) when one is given; else it stays as the record says.
void Pack_VARI(FormWriter& writer, VariableTable& table, const std::vector<ChunkSpot>& firstOccurrences = {});
void Pack_FUNC(FormWriter& writer, FunctionTable& table, const std::vector<ChunkSpot>& firstOccurrences = {});

// formatVersion: the header's format version (physics fields from 6, friction from 9).
void Pack_OBJT(FormWriter& writer, std::vector<ObjectSource>& objects, uint32_t formatVersion);
