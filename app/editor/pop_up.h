// The editor's modal dialog, `pop_up`: its layouts and what creators write.
// A creator opens it at the room's centre (its create event runs at once and
// gives the defaults), then writes its title, one mode flag and, for the
// message-box layouts, sprite 64. The layout follows from the sprite and the
// flags; each layout's buttons are one row of a table that both the drawing
// and the press read, so what is drawn is what answers.
#pragma once

#include <string>

class CInstance;
struct NameIdRecord;

enum class PopUpLayout {
    UnsavedWork,       // sprite 63: "Elimina", "Annulla", "Salva"
    DeleteProject,     // sprite 63 and `elimina_file`: "Elimina", "Annulla"
    RenameProject,     // sprite 63 and `rinomina_file`: "Rinomina", "Annulla", the name frame
    TutorialQuestion,  // sprite 64 and `tutorial`: "No", "Sì"
    TutorialMessage,   // sprite 64 and `intro_tutorial`: "Ok"
    RecoveryNotice,    // `recupero`: "Ok"
    None,              // a sprite-64 box with no mode: nothing to answer
};

enum class PopUpAnswer {
    SaveFirst,
    Cancel,
    Discard,
    DeleteProject,
    CancelLater,
    RenameProject,
    CancelRename,
    Close,
    StartTour,
    Nothing,
};

PopUpLayout Ed_PopUpLayout(CInstance* pop);

// The answer a press at (mx, my) gives in the dialog at (x, y): strict on
// every edge, the row between y + 170 and y + 227.
PopUpAnswer Ed_PopUpAnswerAt(PopUpLayout layout, double x, double y, double mx, double my);

// A new dialog at the room's centre, its defaults set; null if none was made.
CInstance* Ed_OpenDialog(CInstance* self, CInstance* other);
// The title and the one mode flag of a question of the project box.
void Ed_SetDialogMode(CInstance* pop, const std::string& text, const NameIdRecord& flag);
// A message box: title, second text and its flag (`tutorial`,
// `intro_tutorial` or `recupero`).
CInstance* Ed_OpenMessageBox(CInstance* self, CInstance* other, const std::string& text, const std::string& text2,
                             const NameIdRecord& flag);

// The first start's welcome question, once a session while the flag says
// the tour was never taken (update_ctrl.cpp).
void Ed_AskFirstStart(CInstance* self, CInstance* other);

// A modal panel's back, as the dialog and the update panel draw it: the
// room veiled in dark grey at three quarters, the panel's own sprite over
// it, and the state its texts start from (the font, white, centred).
void Ed_DrawModalPanel(CInstance* self, int font);

// Carries out an answer (pop_up_answers.cpp).
void Ed_AnswerPopUp(CInstance* pop, CInstance* other, PopUpAnswer answer);
