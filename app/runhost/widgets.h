// What every widget of a running program shares (check box, switch, option
// group, sliders): its Create values, the entry of its name into the run
// controller's variable table at its first alarm, and the write-back of its
// value into every entry of that name in each Draw event. A program reads a
// widget only through that variable.
//
// What must hold: a widget never keeps where its entry is. The table is
// scanned anew every frame, so a program variable declared before the
// widget, or a second widget of the same name, gets every write too.
#pragma once

#include "app/base/app_event.h"
#include "gamedata/asset_indices.h"

#include <string>

class CInstance;
struct RValue;

// The font the widgets' labels are drawn and measured in.
constexpr int kFontWidget = game_font::fnt_widget;
// The check mark the check box draws, origin at its centre.
constexpr int kSpriteCheckMark = game_sprite::spr_spunta;

// The Create values all widgets share; `name` is the widget's own default
// (the empty text for the check box).
void Widget_Create(CInstance* self, CInstance* other, const RValue& name);
// The prefix followed by `string(irandom(100))`, the Create event's name.
RValue Widget_CreateName(CInstance* self, CInstance* other, const char* prefix);
// Appends `nome` with the value to every run controller's table.
void Widget_Register(CInstance* self, CInstance* other, const RValue& value);
// Writes the value into every entry named `nome` of every run controller.
void Widget_WriteBack(CInstance* self, CInstance* other, const RValue& value);
// A left press: `stato` becomes the negation of its truth value, "1" or "0".
void Widget_Toggle(CInstance* self, CInstance* other);
// `stato` is exactly the text.
bool Widget_StateIs(CInstance* self, const char* text);
// Where the widget stands and how large it is: its x and y, and the
// scales it keeps its width and height in.
struct WidgetBox {
    double x, y, w, h;
};
WidgetBox Widget_Box(CInstance* self);
// The label's drawing state: font 3, colour `colore_testo`, alpha
// `image_alpha`; and the state a widget leaves behind: alpha 1, colour 0,
// the editor's font and, where the widget set them, the alignments back at
// left and top.
void Widget_LabelStyle(CInstance* self, CInstance* other);
enum class WidgetAlign { None, Vertical, Both };
void Widget_ResetStyle(CInstance* self, CInstance* other, WidgetAlign align);
void Widget_EditorFont(CInstance* self, CInstance* other);
// The number `string` writes for a value ("50", "0.50").
RValue Widget_NumberText(double value);
// A rounded rectangle with both corner radii `radius`, filled from c1 at
// the centre to c2 at the rim, or as its outline in c2.
void Widget_RoundRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double radius,
                      double c1, double c2, bool outline);
// The colour half-way between white and the widget's own: a track's
// filled part.
double Widget_HalfWhite(CInstance* self, CInstance* other, double colour);

// The colours the widgets draw with.
constexpr double kWidgetWhite = 16777215, kWidgetGrey = 8421504, kWidgetSilver = 12632256, kWidgetGreen = 32768;

#define WIDGET_EVENT(object, name) APP_EVENT(kxl_Object_##object##_##name)
