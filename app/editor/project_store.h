// The project store: one text file per project in "Progetti salvati" and an
// INI index beside them whose sections "1", "2", ... give each project its
// title and the moment of its last save. What the open and save screens
// share of it: where its files are, how the index is counted and listed
// newest first, the row geometry both screens draw and hit-test, and the
// date lines a row shows.
#pragma once

#include <string>

#include "runtime/core/value.h"

class CInstance;

constexpr int kObjectLoadCtrl = 2;
constexpr int kObjectSaveCtrl = 61;
constexpr int kSpriteScreenBackground = 102;
constexpr int kSpriteRowActions = 103;  // frame 0 delete, frame 1 rename
constexpr int kSpriteProjectIcon = 104;
constexpr int kFontTitles = 2, kFontDates = 3;

// Full names through the working directory, as the screens read them; the
// save screen writes a project under the relative "Progetti salvati/" name,
// which the file sandbox takes to the same folder.
std::string Store_IndexName(CInstance* self);
std::string Store_ProjectName(CInstance* self, const std::string& title);

// Counts the sections standing from "1" without a gap and lists them newest
// "data" first into the screen's `progetto` (entries 1 to n) through its
// priority queue `ds`. The open screen keeps n in `files` (-1 without
// section "1"), the save screen n + 1 (0 without it). Returns n.
int Store_ReadIndex(CInstance* self, bool openScreen);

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

// "nome_ultimo_progetto" of "setting.ini" becomes `nome_progetto`.
void Store_RecordLastProject(CInstance* self);
