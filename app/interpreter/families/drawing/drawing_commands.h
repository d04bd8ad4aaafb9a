// The drawing family's command table: what each command's block adds to the
// one block shape that drawing_commands.cpp runs for all of them.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/program_table.h"
#include "runtime/core/value.h"

class CInstance;
struct DrawPlan;

// One label of a block: its token as it stands ("(X:"), the argument
// variable (arg0 to arg15) it fills and the default text written first;
// no default text means the value the global `font` holds (Draw_EditorFont).
using DrawLabel = CommandArg;

// The values a drawing call is made with, kept in place: no command reads
// more than a dozen, and a statement run a thousand times a frame should
// not ask for memory to pass them.
class DrawValues {
public:
    static constexpr size_t kMost = 16;
    DrawValues() = default;
    DrawValues(std::initializer_list<RValue> values);
    size_t size() const { return m_size; }
    RValue* data() { return m_values; }
    RValue* begin() { return m_values; }
    RValue* end() { return m_values + m_size; }
    RValue& operator[](size_t k) { return m_values[k]; }
    const RValue& operator[](size_t k) const { return m_values[k]; }
    void push_back(const RValue& value);
    void insert(RValue* at, const RValue& value);

private:
    RValue m_values[kMost];
    size_t m_size = 0;
};

// The statement being run, as an action reads its arguments: evaluation is
// `calculate_string` on the argument variable's text, then `string_is_real`.
struct DrawArgs {
    DrawArgs(CInstance* self, CInstance* other, int j);
    CInstance* self;
    CInstance* other;
    int j;

    RValue Text(int arg) const;              // the raw text held
    RValue Evaluate(int arg) const;          // calculate_string of the text
    RValue Convert(const RValue& evaluated) const;  // string_is_real
    double Number(int arg) const;            // evaluated and converted
    // Every text evaluated first, in order, then every result converted.
    DrawValues Values(std::initializer_list<int> args) const;
    void SetAlpha(int arg) const;            // draw alpha from the argument
    void SetColour(int arg) const;           // draw colour from the argument
    RValue Call(const NameIdRecord& builtin, DrawValues values) const;
    // A value command's result, stored into its target by the frame.
    void SetResult(const RValue& value) const;
    // The index in `tok` of the value token that filled the argument, -1
    // when its label was not given.
    int ValueAt(int arg) const { return valueAt[arg]; }
    int valueAt[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The statement's plan (drawing_plans.h), with the numbers its plain
    // number texts gave before; null keeps none.
    DrawPlan* plan = nullptr;

private:
    // Convert(Evaluate(arg)) for a text whose number is kept or can be: the
    // number, evaluated now where it is not kept. False, with nothing
    // evaluated, for a text of any other form. `facts` holds the tables'
    // facts once found, for a run of such texts with nothing else run in
    // between (an evaluation forgets them).
    bool PlainNumber(int arg, double* number, std::optional<StmtTableFacts>& facts) const;
};

// Command statements start with their command token; value statements are
// "target f= command --> triples" and store a result into the target.
enum class DrawForm { Command, Value };

struct DrawCommand {
    std::string token;
    // In the order the label loop tests them; defaults are written in the
    // same order.
    std::vector<DrawLabel> labels;
    void (*action)(const DrawArgs&);
    DrawForm form = DrawForm::Command;
};

// A command of the family written as its language row (command_rows.h) and
// its action: the block the family runs is the row's token and labels.
struct DrawRow {
    CommandRow row;
    void (*action)(const DrawArgs&);
    DrawForm form = DrawForm::Command;
};
// The blocks of a table of rows, in the rows' order.
std::vector<DrawCommand> Draw_Blocks(const std::vector<DrawRow>& rows);

// After a shape drawn in one colour: black, opaque.
void Draw_ResetColourAndAlpha();
// A global of the program (undefined when never written).
RValue Draw_Global(const NameIdRecord& variable);
// A sprite a run made must lie inside the range the run host frees when the
// run ends, from `tot_img_load` down: sprite indices are never reused, so a
// sprite made beside the cache's own (a pause's photograph, a capture's
// scratch copy) would push the next ones past a range that only counts
// cache entries. Raises `tot_img_load` to the sprite when it is higher.
void Draw_KeepInRunSprites(const RValue& sprite);
// A file name a program gives stays inside its working folder: no absolute
// path, no drive letter and no ".." step out.
bool Draw_NameStaysInside(const std::string& name);
// The global `font`, or "-1" (the built-in font) while it holds none.
RValue Draw_EditorFont();

// The perceived difference of two colours (CIE94), order-dependent.
double Draw_ColourDifference(double first, double second);

// "target = ottieni immagine" (the image cache's other user).
void Draw_CaptureImage(const DrawArgs& a);

// The rows of the chain, each table in its own file. The shapes are written
// as language rows.
const std::vector<DrawRow>& Draw_ShapeRows();
const std::vector<DrawCommand>& Draw_ShapeCommands();
const std::vector<DrawRow>& Draw_ImageRows();
const std::vector<DrawCommand>& Draw_ImageCommands();
// "elimina immagine": the picture a program loaded, named by its sprite.
void Draw_DeleteImage(const DrawArgs& a);
const std::vector<DrawRow>& Draw_SectorRows();
const std::vector<DrawCommand>& Draw_SectorCommands();
const std::vector<DrawRow>& Draw_TextRows();
const std::vector<DrawCommand>& Draw_TextCommands();
// The value commands behind the "ottieni" guard, then the blocks under no
// guard (colour difference, grid, screenshot).
const std::vector<DrawRow>& Draw_ValueRows();
const std::vector<DrawCommand>& Draw_ValueCommands();
const std::vector<DrawRow>& Draw_UnguardedRows();
const std::vector<DrawCommand>& Draw_UnguardedCommands();
