// What the palette's objects share: their indices in the game data, the
// sprites they draw, and the few rules more than one of them applies the same
// way (the insertion at the code box's cursor, closing the palette).
#pragma once

#include <string>

#include "app/editor/editor_screen.h"

// The palette's objects.
constexpr int kObjectCostruttoInt = 22;
constexpr int kObjectTastoPrincFunz = 23;
constexpr int kObjectFunzioniInt = 24;
constexpr int kObjectFunzioneInt = 25;
constexpr int kObjectTastieraSimboli = 26;
constexpr int kObjectCostanteSuonoInt = 27;
constexpr int kObjectVariabileInt = 28;
constexpr int kObjectColorIcon = 29;
constexpr int kObjectPianoKey = 30;
constexpr int kObjectFontInt = 32;
constexpr int kObjectScreenshotCtrl = 68;
// The direction game's buttons beside the code; the arrows' frames are 0
// right, 1 down, 2 left, 3 up.
constexpr int kObjectGiocoMovInt = 14;
constexpr int kSpriteDirectionArrows = 37;

// Its sprites, by role.
constexpr int kSpriteCategoryIcons = 65;
constexpr int kSpriteConstructStart = 66;
constexpr int kSpriteConstructStep = 67;  // frame 0 increment, 1 decrement
constexpr int kSpriteConstructCounted = 68;
constexpr int kSpriteConstructWhile = 69;
constexpr int kSpriteConstructIf = 70;
constexpr int kSpriteMarkConstructs = 71;
constexpr int kSpriteMarkFunctions = 72;
constexpr int kSpriteMarkKits = 73;
constexpr int kSpriteMarkList = 74;
constexpr int kSpriteGroupPanel = 77;
constexpr int kSpriteFunctionLabel = 78;
constexpr int kSpriteFunctionLabelBody = 79;
constexpr int kSpritePalettePanel = 26;   // behind the colour and note pages, origin top centre
constexpr int kSpriteNotePictures = 28;   // one frame per note, by the key's index
constexpr int kSpriteLabelEnd = 29;       // the name label's rounded end, mirrored on the right
constexpr int kSpriteLabelMiddle = 46;    // its middle, one column stretched by the name's width
constexpr int kSpriteLabelCap = 93;
constexpr int kSpriteLabelBody = 94;
constexpr int kSpriteSymbolKeys = 95;
constexpr int kSpriteFontItem = 96;
constexpr int kSpriteFontList = 97;

// The palette categories of the bar, by the icon's frame.
constexpr int kCategoryConstructs = 0, kCategoryFunctions = 1, kCategoryColours = 2, kCategoryNotes = 3,
              kCategorySounds = 4, kCategoryFonts = 5, kCategoryVariables = 6, kCategoryKits = 7, kCategoryKeyboard = 8,
              kCategoryUndo = 9, kCategoryExport = 10;

// Every palette item object, in the order a category press removes them.
constexpr int kPaletteItemObjects[] = {kObjectCostruttoInt,    kObjectFunzioneInt, kObjectFunzioniInt,
                                       kObjectCostanteSuonoInt, kObjectVariabileInt, kObjectFontInt,
                                       kObjectColorIcon,       kObjectPianoKey,    kObjectTastieraSimboli,
                                       kObjectTastoPrincFunz};

RValue Pal_Call(CInstance* self, const char* name, std::initializer_list<RValue> args = {});
double Pal_Builtin(CInstance* self, const NameIdRecord& variable);

// Inserts `text` at the code box's cursor and writes the cursor right after
// it, `advance` characters on (what the box keeps of the text).
void Pal_InsertAtCursor(CInstance* self, const std::string& text, double advance);

// White text five times a quarter pixel apart around (x, y): a bolder name.
void Pal_DrawBoldText(CInstance* self, double x, double y, const RValue& text);

// No category open: every icon unselected, `ico_select` 0.
void Pal_ClosePalette(CInstance* self);

// The category bar: the icons the options show, or every one of them.
void Pal_CreateBar(CInstance* self, bool every);
// Ctrl and Up: every icon shown again, in "opzioni.ini" and in the bar.
void Pal_RestoreBar(CInstance* self, CInstance* other);

// The pages of the symbol keyboard, the sounds and the variables, opened
// below their category icon at (x, y) (palette_pages.cpp).
void Pal_LayOutKeyboard(CInstance* self, double x, double y);
void Pal_LayOutSounds(CInstance* self, double x, double y);
void Pal_LayOutVariables(CInstance* self, double x, double y);
// The variable assignment template "Altra variabile..." inserts.
const char* Pal_VariableTemplate();

// The font category's ten items below its icon at (x, y).
void Pal_LayOutFonts(CInstance* self, double x, double y);

// Loads a kit file opened for reading into the slides, slide 1 shown.
void Pal_LoadKit(CInstance* self, CInstance* other, const RValue& file);
