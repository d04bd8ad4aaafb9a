// The interface family, `funzioni_sulle_interfacce`: the dialog commands and
// the commands that put widgets (check boxes, switches, option groups,
// sliders) into the run window. The widgets themselves are objects of the
// run host (app/runhost/widgets.h); the family creates them and sets what
// the statement says, in the same statement.
#pragma once

#include <string>

class CInstance;

// Objects of the widgets as the game data numbers them.
constexpr int kObjectCheckBox = 40;
constexpr int kObjectSliderHorizontal = 41;
constexpr int kObjectSliderVertical = 42;
constexpr int kObjectSwitch = 43;
constexpr int kObjectOptionGroup = 44;
constexpr int kObjectOptionChoice = 45;

// A dialog text with its embedded expressions ("< punti >") replaced by
// their values, as the message and the question show it. `text` is the
// value as the command received it.
std::string Interface_EmbeddedExpressions(CInstance* self, CInstance* other, const std::string& text);

// The widget-creation commands, each run on the statement at j whose
// phrase it is.
void Interface_CreateCheckBox(CInstance* self, CInstance* other, int j);
void Interface_CreateSwitch(CInstance* self, CInstance* other, int j);
void Interface_CreateOptionGroup(CInstance* self, CInstance* other, int j);
void Interface_CreateSliderHorizontal(CInstance* self, CInstance* other, int j);
void Interface_CreateSliderVertical(CInstance* self, CInstance* other, int j);
