// What the open and save screens share of the project store
// (project_index.h): how each keeps the index's list, the row geometry both
// draw and hit-test, the date lines a row shows, and the write that tells
// whether a text reached the disk.
#pragma once

#include <string>

#include "gamedata/asset_indices.h"
#include "runtime/core/value.h"

class CInstance;

constexpr int kSpriteScreenBackground = game_sprite::spr_sfondo_progetti;
constexpr int kSpriteRowActions = game_sprite::spr_azioni_progetto;  // frame 0 delete, frame 1 rename
constexpr int kSpriteProjectIcon = game_sprite::spr_progetto;
constexpr int kFontTitles = game_font::fnt_tasto, kFontDates = game_font::fnt_widget;

// Lists the index newest first into the screen's `progetto` (project_index.h).
// The open screen keeps the number of projects in `files` (-1 without
// section "1"), the save screen the first free section (0 without "1").
void Store_ReadIndex(CInstance* self, bool openScreen);

// The rows: five to a column, 100 apart, columns 550 apart, all shifted by
// the scroll offset; every test of them is strict.
struct StoreRow {
    double left, top, right, bottom;
    bool Holds(double x, double y) const { return x > left && x < right && y > top && y < bottom; }
};
StoreRow Store_Row(double column, double scroll, double row);

// "Lunedì 3 Marzo 2025" and "09:07" of a date-time number.
std::string Store_DateLine(CInstance* self, double date);
std::string Store_TimeLine(CInstance* self, double date);

// Writes a program text to a file of the save area and closes it: true when
// the whole text reached the disk.
bool Store_WriteText(CInstance* self, const std::string& name, const RValue& text);
// Why the last write of a file of the save area failed, in the user's words
// ("il disco è pieno", ...); empty when it did not fail.
std::string Store_WriteFailureReason();
// The same for an errno code (empty for 0).
std::string Store_ReasonOf(int error);
// A failure's message with its reason after it, in brackets, before the
// closing full stop: "Impossibile ... scritto (il disco è pieno)."
std::string Store_WithReason(const std::string& message, const std::string& reason);

// "nome_ultimo_progetto" of "setting.ini" becomes `nome_progetto`.
void Store_RecordLastProject(CInstance* self);
