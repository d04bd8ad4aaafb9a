// What the palette's objects share: their indices in the game data, the
// sprites they draw, and the few rules more than one of them applies the same
// way (the insertion at the code box's cursor, closing the palette).
#pragma once

#include <string>

#include "app/base/app_event.h"
#include "app/editor/editor_screen.h"
#include "gamedata/asset_indices.h"

// The palette's objects.
constexpr int kObjectCostruttoInt = game_object::costrutto_int;
constexpr int kObjectTastoPrincFunz = game_object::tasto_princ_funz;
constexpr int kObjectFunzioniInt = game_object::funzioni_int;
constexpr int kObjectFunzioneInt = game_object::funzione_int;
constexpr int kObjectTastieraSimboli = game_object::tastiera_simboli;
constexpr int kObjectCostanteSuonoInt = game_object::costante_suono_int;
constexpr int kObjectVariabileInt = game_object::variabile_int;
constexpr int kObjectColorIcon = game_object::color_icon;
constexpr int kObjectPianoKey = game_object::piano_key;
constexpr int kObjectFontInt = game_object::font_int;
constexpr int kObjectScreenshotCtrl = game_object::screenshot_ctrl;
// The direction game's buttons beside the code; the arrows' frames are 0
// right, 1 down, 2 left, 3 up.
constexpr int kObjectGiocoMovInt = game_object::gioco_mov_int;
constexpr int kSpriteDirectionArrows = game_sprite::spr_frecce;

// The pointer's entry and exit of an entry that answers them with the hand
// alone: `ms_enter` is 1 while the pointer is over it, and the editor's page
// shows the hand while it is.
#define PAL_HAND_EVENTS(object)                                                                      \
    APP_EVENT(kxl_Object_##object##_Mouse_10) { Rh_SetGlobal(g_var_ms_enter, RValue(1)); }           \
    APP_EVENT(kxl_Object_##object##_Mouse_11) { Rh_SetGlobal(g_var_ms_enter, RValue(0)); }
// The same for an entry with a global of its own that follows `ms_enter`.
#define PAL_HAND_EVENTS_AND(object, flag)                                                            \
    APP_EVENT(kxl_Object_##object##_Mouse_10) {                                                      \
        Rh_SetGlobal(g_var_ms_enter, RValue(1));                                                     \
        Rh_SetGlobal(flag, RValue(1));                                                               \
    }                                                                                                \
    APP_EVENT(kxl_Object_##object##_Mouse_11) {                                                      \
        Rh_SetGlobal(g_var_ms_enter, RValue(0));                                                     \
        Rh_SetGlobal(flag, RValue(0));                                                               \
    }

// Its sprites, by role.
constexpr int kSpriteCategoryIcons = game_sprite::spr_icone_palette;
constexpr int kSpriteConstructStart = game_sprite::spr_costrutto_inizia;
// Frame 0 increment, 1 decrement.
constexpr int kSpriteConstructStep = game_sprite::spr_costrutto_aumenta;
constexpr int kSpriteConstructCounted = game_sprite::spr_costrutto_ripeti_per;
constexpr int kSpriteConstructWhile = game_sprite::spr_costrutto_ripeti_finche;
constexpr int kSpriteConstructIf = game_sprite::spr_costrutto_se;
constexpr int kSpriteMarkConstructs = game_sprite::spr_segno_costrutti;
constexpr int kSpriteMarkFunctions = game_sprite::spr_segno_funzioni;
constexpr int kSpriteMarkKits = game_sprite::spr_segno_kit;
constexpr int kSpriteMarkList = game_sprite::spr_segno_lista;
constexpr int kSpriteGroupPanel = game_sprite::spr_pannello_gruppo;
constexpr int kSpriteFunctionLabel = game_sprite::spr_etichetta_funzione;
constexpr int kSpriteFunctionLabelBody = game_sprite::spr_etichetta_corpo;
// Behind the colour and note pages, origin top centre.
constexpr int kSpritePalettePanel = game_sprite::spr_pannello_pagina;
// One frame per note, by the key's index.
constexpr int kSpriteNotePictures = game_sprite::spr_note;
// The name label's rounded end, mirrored on the right.
constexpr int kSpriteLabelEnd = game_sprite::spr_etichetta_nome_fine;
// The name label's middle, one column stretched by the name's width.
constexpr int kSpriteLabelMiddle = game_sprite::spr_etichetta_nome_corpo;
constexpr int kSpriteLabelCap = game_sprite::spr_etichetta_capo;
constexpr int kSpriteLabelBody = game_sprite::spr_etichetta_striscia;
constexpr int kSpriteSymbolKeys = game_sprite::spr_tastiera_simboli;
constexpr int kSpriteFontItem = game_sprite::spr_carattere;
constexpr int kSpriteFontList = game_sprite::spr_lista_caratteri;

// The palette categories of the bar, by the icon's frame.
constexpr int kCategoryConstructs = 0, kCategoryFunctions = 1, kCategoryColours = 2, kCategoryNotes = 3,
              kCategorySounds = 4, kCategoryFonts = 5, kCategoryVariables = 6, kCategoryKits = 7, kCategoryKeyboard = 8,
              kCategoryUndo = 9, kCategoryExport = 10;

// Every palette item object, in the order a category press removes them.
constexpr int kPaletteItemObjects[] = {kObjectCostruttoInt,    kObjectFunzioneInt, kObjectFunzioniInt,
                                       kObjectCostanteSuonoInt, kObjectVariabileInt, kObjectFontInt,
                                       kObjectColorIcon,       kObjectPianoKey,    kObjectTastieraSimboli,
                                       kObjectTastoPrincFunz};

double Pal_Builtin(CInstance* self, const NameIdRecord& variable);

// Whether the pointer is over the entry: the mouse sensor meets it where it
// stands.
bool Pal_UnderPointer(CInstance* self);
// The hand while the pointer is over the entry (`ms_enter`); the entry never
// takes it away, the pointer's next exit does.
void Pal_HandWhenPointed(CInstance* self);

// Inserts `text` at the code box's cursor, which stands right after what the
// box keeps of it (the text without its carriage returns) once the box has
// taken it, wherever in the program it went; the box has the keyboard again,
// so the key typed next lands there. Every road that puts a text in at the
// cursor (a palette item, a hint bar label, a direction button) takes this one.
void Pal_InsertAtCursor(CInstance* self, const std::string& text);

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
bool Pal_LoadKit(CInstance* self, CInstance* other, const RValue& file);
