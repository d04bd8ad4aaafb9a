// The interface family, `funzioni_sulle_interfacce`: the dialog commands and
// the commands that put widgets (check boxes, switches, option groups,
// sliders) into the run window. The widgets themselves are objects of the
// run host (app/runhost/widgets.h); the family creates them and sets what
// the statement says, in the same statement.
#pragma once

#include "gamedata/asset_indices.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
struct RValue;
struct CommandArg;
struct CommandRow;

// Objects of the widgets as the game data numbers them.
constexpr int kObjectCheckBox = game_object::check_box;
constexpr int kObjectSliderHorizontal = game_object::control_bar_hor;
constexpr int kObjectSliderVertical = game_object::control_bar_ver;
constexpr int kObjectSwitch = game_object::interruttore;
constexpr int kObjectOptionGroup = game_object::option_ctrl;
constexpr int kObjectOptionChoice = game_object::option_box;
constexpr int kObjectTextBox = game_object::text_box;
constexpr int kObjectTextBoxMultiline = game_object::text_box_multiline;
constexpr int kObjectVirtualKey = game_object::tasto_virtuale;

// The rows of the dialogs, the widgets, the virtual keys and the
// miscellaneous commands (interface_rows.h), in that order.
const std::vector<const CommandRow*>& Interface_Rows();

// A row's default as the widget commands write it into its variable: a
// colour's as the number, any other as its text.
RValue Interface_Default(const CommandArg& arg);

// A dialog text with its embedded expressions ("< punti >") replaced by
// their values, as the message and the question show it. `text` is the
// value as the command received it.
std::string Interface_EmbeddedExpressions(CInstance* self, CInstance* other, const std::string& text);

// The dialog event of a question that a value command asked in this run:
// its target takes the answer ("1" for Sì, "0" for No; the typed text as it
// is, empty when cancelled). Other requests change nothing.
void Interface_DialogAnswered(int32_t id, bool yes, const std::string& typed);
// Questions still waiting belong to the run that asked them: a new run
// forgets them.
void Interface_ForgetDialogs();

// A text meant for a text box with its written line breaks (which reach
// the command as a placeholder) made real: a line feed in a multi-line box,
// a blank on a single line, where a line feed cannot be shown.
std::string Interface_BoxLines(const std::string& text, bool multiline);

// The widget commands, each run on the statement at j whose phrase it is,
// with its row's labels and defaults (interface_rows.h).
void Interface_CreateCheckBox(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateSwitch(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateOptionGroup(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateTextBox(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateTextBoxMultiline(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_SetBoxText(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_Destroy(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateSliderHorizontal(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Interface_CreateSliderVertical(const CommandRow& row, CInstance* self, CInstance* other, int j);
