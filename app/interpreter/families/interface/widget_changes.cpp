// The two commands that act on widgets already made, finding them by the
// name they publish under: a new text for every text box of a name, and
// the removal of every widget of a name, whatever its kind. Names are
// compared with the token as written, so a quoted name finds only a
// virtual key made with that quoted name (the other widgets keep theirs
// unquoted).
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "runtime/core/chash.h"

namespace {

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : "";
}

std::vector<CInstance*> Named(CInstance* self, int object, const std::string& name) {
    std::vector<CInstance*> found;
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(object)});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, self, {RValue(object), RValue(n)});
        CInstance* widget = Instance_FindById(RValue_ToInt32(&id));
        const RValue* held = widget ? Stmt_Member(widget, g_var_nome) : nullptr;
        if (held && TextOf(*held) == name) found.push_back(widget);
    }
    return found;
}

// The row's labels (NOME, and for the text command TESTO), tokens as
// written, every triple tested against each, into arg1 and arg2; the
// removal, which reads no text, leaves NOME's default in arg2 as well.
void ReadNameAndText(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    RValue held[3];
    for (const CommandArg& arg : row.args) held[arg.arg] = Stmt_Literal(arg.defaultText);
    if (row.args.size() == 1) held[2] = held[1];
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        for (const CommandArg& arg : row.args)
            if (token == arg.label) held[arg.arg] = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
    Stmt_Set(self, g_var_arg1, held[1]);
    Stmt_Set(self, g_var_arg2, held[2]);
}

std::string Arg(CInstance* self, const NameIdRecord& slot) {
    const RValue* held = Stmt_Member(self, slot);
    return held ? TextOf(*held) : "";
}

}  // namespace

std::string Interface_BoxLines(const std::string& text, bool multiline) {
    return Stmt_ReplaceAll(text, "/carriage_return/", multiline ? "\n" : " ");
}

void Interface_SetBoxText(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    ReadNameAndText(row, self, other, j);
    const std::string name = Arg(self, g_var_arg1), given = Arg(self, g_var_arg2);
    Stmt_Set(self, g_var_na, Stmt_Text(name));
    Stmt_Set(self, g_var_testo_casella, Stmt_Text(given));
    for (const int object : {kObjectTextBox, kObjectTextBoxMultiline}) {
        for (CInstance* box : Named(self, object, name)) {
            const RValue filled = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(given)});
            const std::string text =
                Interface_BoxLines(Stmt_ReplaceAll(TextOf(filled), "\"", ""), object == kObjectTextBoxMultiline);
            // Before its first alarm a box has no field yet: the text waits
            // in `testo`, which that alarm hands to the field.
            if (Stmt_Number(box, g_var_ok) == 1) {
                const RValue* held = Stmt_Member(box, g_var_minibox);
                const RValue field = held ? *held : RValue();
                Stmt_Call(kxl_Script_input_text_set_enabled, self, other, {field, RValue(0)});
                Stmt_Call(kxl_Script_input_text_set_text, self, other, {field, Stmt_Text(text)});
            }
            Stmt_Set(box, g_var_testo, Stmt_Text(text));
            if (CInstance* controller = Stmt_Controller()) {
                const int size = int(Stmt_Number(controller, g_var_vari_size));
                const std::string published = "\"" + text + "\"";
                for (int k = Stmt_FindVariable(controller, name, 0, size); k >= 0;
                     k = Stmt_FindVariable(controller, name, k + 1, size))
                    Stmt_SetElement(controller, g_var_val, k, Stmt_Text(published));
            }
        }
    }
    Stmt_Set(self, g_var_exx, RValue(1));
}

void Interface_Destroy(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    ReadNameAndText(row, self, other, j);
    const std::string name = Arg(self, g_var_arg1);
    // An option group's choices go by themselves once they find it gone.
    for (const int object : {kObjectTextBox, kObjectTextBoxMultiline, kObjectCheckBox, kObjectVirtualKey,
                             kObjectOptionGroup, kObjectSwitch, kObjectSliderHorizontal, kObjectSliderVertical})
        for (CInstance* widget : Named(self, object, name)) Stmt_Builtin(g_fn_instance_destroy, widget, {});
    Stmt_Set(self, g_var_exx, RValue(1));
}
