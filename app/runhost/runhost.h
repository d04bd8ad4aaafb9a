// The run host's shared names: the rooms and objects it addresses by their
// fixed indices in the game data, and the few helpers its files share.
#pragma once

#include "app/base/game_indices.h"

class CInstance;
struct RValue;

// Objects.
constexpr int kObjectPausaCtrl = 4;
constexpr int kObjectMainCodeCtrl = 6;
constexpr int kObjectPerformanceAlert = 66;
constexpr int kObjectTutorialCtrl = 69;
constexpr int kObjectObjMic = 70;
constexpr int kObjectGifCtrl = 71;
constexpr int kObjectTestAntiEpilessia = 74;

// Sprites and fonts.
constexpr int kSpriteWarning = 53;
constexpr int kFontRestart = 4;
// The editor's text font and its bold, and the dyslexia-friendly pair that
// replaces them.
constexpr int kFontEditor = 0;
constexpr int kFontEditorBold = 1;
constexpr int kFontDyslexia = 5;
constexpr int kFontDyslexiaBold = 6;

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
