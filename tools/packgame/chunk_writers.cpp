#include "tools/packgame/chunk_writers.h"

void Pack_GEN8(FormWriter& writer, GameHeader& header) {
    Pack_Chunk(writer, ChunkTag("GEN8"), header, GEN8_Layout<ChunkOut>);
}

void Pack_OPTN(FormWriter& writer, OptionsChunk& options, uint32_t formatVersion) {
    ChunkOut out = writer.AddChunk(ChunkTag("OPTN"));
    OPTN_Layout(out, options, formatVersion);
}

void Pack_FEAT(FormWriter& writer, std::vector<const char*>& features) {
    Pack_Chunk(writer, ChunkTag("FEAT"), features, TextTable_Layout<ChunkOut>);
}

void Pack_TXTR(FormWriter& writer, std::vector<TexturePage>& pages) {
    Pack_Chunk(writer, ChunkTag("TXTR"), pages, TXTR_Layout<ChunkOut>);
}

void Pack_TPAG(FormWriter& writer, std::vector<TexturePageEntry>& entries) {
    Pack_Chunk(writer, ChunkTag("TPAG"), entries, TPAG_Layout<ChunkOut>);
}
