// The run host's shared names: the rooms and objects it addresses by their
// fixed indices in the game data, and the few helpers its files share.
#pragma once

#include "app/base/game_indices.h"
#include "gamedata/asset_indices.h"

class CInstance;
struct RValue;

// Objects.
constexpr int kObjectPausaCtrl = game_object::pausa_ctrl;
constexpr int kObjectMainCodeCtrl = game_object::main_code_ctrl;
constexpr int kObjectPerformanceAlert = game_object::performance_alert;
constexpr int kObjectTutorialCtrl = game_object::tutorial_ctrl;
constexpr int kObjectObjMic = game_object::obj_mic;
constexpr int kObjectGifCtrl = game_object::gif_ctrl;
constexpr int kObjectTestAntiEpilessia = game_object::test_anti_epilessia;

// Sprites and fonts.
constexpr int kSpriteWarning = game_sprite::spr_attenzione;
constexpr int kFontRestart = game_font::fnt_riavvio;
// The editor's text font and its bold, and the dyslexia-friendly pair that
// replaces them.
constexpr int kFontEditor = game_font::fnt_text;
constexpr int kFontEditorBold = game_font::fnt_text_bold;
constexpr int kFontDyslexia = game_font::fnt_dislessia;
constexpr int kFontDyslexiaBold = game_font::fnt_dislessia_bold;

// The window's close command, as the window-command extension names it.
constexpr int kWindowCommandClose = 61536;

// The number `string_is_real` makes of a value text.
double Rh_StringIsReal(CInstance* self, CInstance* other, const RValue& text);
// The guided tour moves on by one step: every instance, or only those
// standing at step 2 or 8.
void Rh_AdvanceTourWhere(CInstance* self, CInstance* other, bool onlyStepsTwoAndEight);
// The measuring tools of the end of drawing.
void Rh_Rulers(CInstance* self, CInstance* other);
void Rh_Protractor(CInstance* self, CInstance* other);
