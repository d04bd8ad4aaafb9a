// Questions about the run room that the element commands answer into a
// program variable: the mouse on an element, an element at or beyond the
// window's edges, the element nearest to or furthest from a point, how many
// elements there are, whether two elements touch, whether anything covers a
// point, and the gap between two elements' boxes; and the move of elements
// beyond an edge to the opposite one.
//
// The gap is measured between probes (`puntatore1` on every element
// ELEMENTO_1 designates, `puntatore2` on every one ELEMENTO_2 designates)
// that carry the elements' pictures unscaled and unrotated; the searches
// place a `puntatore` on each designated element. Every probe in the room
// is gone again when the statement ends.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/command_block.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr int kObjectProbe = game_object::puntatore;
constexpr int kObjectProbe1 = game_object::puntatore1;
constexpr int kObjectProbe2 = game_object::puntatore2;
// The runtime's value for no instance.
constexpr double kNoInstance = -4;
constexpr const char* kNothingGiven = "***";

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// A value command's triples follow "target f= command -->".
std::vector<std::pair<BlockLabelText, RValue>> ValueTriples(CInstance* self, CInstance* other, int j) {
    std::vector<std::pair<BlockLabelText, RValue>> read;
    Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken label, int at) {
        read.emplace_back(BlockLabelText{std::string(label.Text())}, Stmt_TokValue(self, at));
    });
    Stmt_Set(self, g_var_arg0, Stmt_Text("?"));
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    return read;
}

void StoreResult(CInstance* self, CInstance* other, int j, const RValue& value) {
    Stmt_Set(self, g_var_output_result, Stmt_Text(TextOf(Stmt_Builtin(g_fn_string, self, {value}))));
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

std::vector<CInstance*> InstancesOf(CInstance* self, int object) {
    std::vector<CInstance*> found;
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(object)});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, self, {RValue(object), RValue(n)});
        if (CInstance* instance = Instance_FindById(RValue_ToInt32(&id))) found.push_back(instance);
    }
    return found;
}

bool SameText(const RValue* held, const std::string& text) {
    return held && held->Kind() == VALUE_STRING && Stmt_TextOf(held) == text;
}

// A designation left at its default names nothing here: the elements made
// without an object carry that same text as their object's name, and an
// omitted ELEMENTO_2 must not measure to them.
bool Designates(CInstance* element, CInstance* other, const RValue& designation) {
    return TextOf(designation) != kNothingGiven && Elem_Designates(element, other, designation);
}

RValue BuiltinOf(CInstance* instance, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(instance, variable.id, ARRAY_INDEX_NONE, &value);
    return value;
}

void DestroyAll(CInstance* self, int kind) {
    for (CInstance* probe : InstancesOf(self, kind)) Stmt_Builtin(g_fn_instance_destroy, probe, {});
}

// A probe of the given kind on the element, holding its picture invisibly.
void PlaceProbe(CInstance* element, CInstance* other, int kind) {
    const RValue probe = Stmt_Call(kxl_Script_instance_create, element, other,
                                   {BuiltinOf(element, g_var_x), BuiltinOf(element, g_var_y), RValue(kind)});
    Stmt_Set(element, g_var_p, probe);
    CInstance* placed = Instance_FindById(RValue_ToInt32(&probe));
    if (!placed) return;
    const RValue sprite = BuiltinOf(element, g_var_sprite_index);
    Stmt_SetBuiltin(placed, g_var_sprite_index, RValue_ToReal(&sprite));
    Stmt_SetBuiltin(placed, g_var_image_alpha, 0);
}

// "target = ottieni risultato controllo se ci sono elementi in questo
// punto": "1" when any instance's mask covers the point, elements or not.
void SomethingAtPoint(CInstance* self, CInstance* other, int j) {
    RValue x = Stmt_Text("0"), y = Stmt_Text("0");
    for (const auto& [label, value] : ValueTriples(self, other, j)) {
        if (label == "(X:") x = value;
        if (label == "(Y:") y = value;
    }
    Stmt_Set(self, g_var_arg1, x);
    Stmt_Set(self, g_var_arg2, y);
    Stmt_Set(self, g_var_risultato, RValue(kNoInstance));
    const RValue evaluatedX = Stmt_Call(kxl_Script_calculate_string, self, other, {x});
    const RValue evaluatedY = Stmt_Call(kxl_Script_calculate_string, self, other, {y});
    const RValue pointX = Stmt_Call(kxl_Script_string_is_real, self, other, {evaluatedX});
    const RValue pointY = Stmt_Call(kxl_Script_string_is_real, self, other, {evaluatedY});
    const RValue empty = Stmt_Builtin(g_fn_position_empty, self, {pointX, pointY});
    StoreResult(self, other, j, RValue(RValue_ToBool(&empty) ? 0 : 1));
}

// "target = ottieni distanza tra due elementi": the gap the last probe of
// the first kind measures to its nearest probe of the second; -4 when
// ELEMENTO_1 designates nothing, 1000000 when only ELEMENTO_2 does not.
void DistanceBetween(CInstance* self, CInstance* other, int j) {
    RValue first = Stmt_Text(kNothingGiven), second = Stmt_Text(kNothingGiven);
    for (const auto& [label, value] : ValueTriples(self, other, j)) {
        if (label == "(ELEMENTO_1:") first = value;
        if (label == "(ELEMENTO_2:") second = value;
    }
    Stmt_Set(self, g_var_risultato, RValue(kNoInstance));
    for (CInstance* element : InstancesOf(self, kObjectEsemplare)) {
        if (Designates(element, other, first)) PlaceProbe(element, other, kObjectProbe1);
        if (Designates(element, other, second)) PlaceProbe(element, other, kObjectProbe2);
    }
    RValue distance(kNoInstance);
    for (CInstance* probe : InstancesOf(self, kObjectProbe1))
        distance = Stmt_Builtin(g_fn_distance_to_object, probe, {RValue(kObjectProbe2)});
    // Every probe goes, also one another statement left behind.
    for (int kind : {kObjectProbe1, kObjectProbe2}) DestroyAll(self, kind);
    StoreResult(self, other, j, distance);
}

// "target = ottieni risultato controllo collisione tra": "1" when the
// element found for ELEMENTO_2 (the last one, in visiting order, that
// touches any element) touches the element found for ELEMENTO_1 (the last
// one touching it when visited). A pass starts from the pair the previous
// one left, so an ELEMENTO_1 element visited before the element it touches
// is found in the next pass; from the second pass on every pass finds the
// same pair, so two passes give the answer the room's instance count of
// passes would.
void CollisionBetween(CInstance* self, CInstance* other, int j) {
    RValue first = Stmt_Text(kNothingGiven), second = Stmt_Text(kNothingGiven);
    for (const auto& [label, value] : ValueTriples(self, other, j)) {
        if (label == "(ELEMENTO_1:") first = value;
        if (label == "(ELEMENTO_2:") second = value;
    }
    struct Candidate {
        CInstance* element;
        bool first, second;
    };
    std::vector<Candidate> elements;
    for (CInstance* element : InstancesOf(self, kObjectEsemplare))
        elements.push_back({element, Designates(element, other, first), Designates(element, other, second)});
    const auto meets = [](CInstance* element, const RValue& target) {
        const RValue met = Stmt_Builtin(g_fn_place_meeting, element,
                                        {BuiltinOf(element, g_var_x), BuiltinOf(element, g_var_y), target});
        return RValue_ToBool(&met);
    };
    const RValue instances = BuiltinOf(self, g_var_instance_count);
    const int passes = std::min(int(RValue_ToReal(&instances)), 2);
    CInstance* touched = nullptr;   // found for ELEMENTO_2
    CInstance* touching = nullptr;  // found for ELEMENTO_1
    for (int pass = 0; pass < passes; ++pass) {
        for (const Candidate& c : elements) {
            if (c.second && meets(c.element, RValue(kObjectEsemplare))) touched = c.element;
            if (c.first && touched && meets(c.element, RValue(double(touched->m_id)))) touching = c.element;
        }
        const bool collided = touched && touching && meets(touched, RValue(double(touching->m_id)));
        StoreResult(self, other, j, RValue(collided ? 1 : 0));
    }
}

// The elements the nearest and furthest searches may choose: unlike the
// other questions, a search left without OGGETTO takes the elements made
// without an object, whose object name is that same default text.
bool DesignatesAsWritten(CInstance* element, CInstance* other, const RValue& designation) {
    return Elem_Designates(element, other, designation);
}

// "target = ottieni nome dell'esemplare più vicino a" (the element's
// reference text) and "... più lontano da" (its name): a probe stands on
// every designated element, the runtime picks one, and the element standing
// where it stands (the last one visited) is the answer; "-4" for none.
void NearestOrFurthest(CInstance* self, CInstance* other, int j, bool nearest) {
    RValue x = Stmt_Text(kNothingGiven), y = Stmt_Text(kNothingGiven), object = Stmt_Text(kNothingGiven);
    for (const auto& [label, value] : ValueTriples(self, other, j)) {
        if (label == "(X:") x = value;
        if (label == "(Y:") y = value;
        if (label == "(OGGETTO:") object = value;
    }
    Stmt_Set(self, g_var_risultato, RValue(kNoInstance));
    const std::vector<CInstance*> elements = InstancesOf(self, kObjectEsemplare);
    for (CInstance* element : elements)
        if (DesignatesAsWritten(element, other, object))
            Stmt_Call(kxl_Script_instance_create, element, other,
                      {BuiltinOf(element, g_var_x), BuiltinOf(element, g_var_y), RValue(kObjectProbe)});
    RValue answer(kNoInstance);
    if (!InstancesOf(self, kObjectProbe).empty()) {
        const RValue pointX = Stmt_Call(kxl_Script_string_is_real, self, other,
                                        {Stmt_Call(kxl_Script_calculate_string, self, other, {x})});
        const RValue pointY = Stmt_Call(kxl_Script_string_is_real, self, other,
                                        {Stmt_Call(kxl_Script_calculate_string, self, other, {y})});
        const RValue chosen = Stmt_Builtin(nearest ? g_fn_instance_nearest : g_fn_instance_furthest, self,
                                           {pointX, pointY, RValue(kObjectProbe)});
        if (CInstance* probe = Instance_FindById(RValue_ToInt32(&chosen))) {
            const RValue px = BuiltinOf(probe, g_var_x), py = BuiltinOf(probe, g_var_y);
            for (CInstance* element : elements) {
                const RValue ex = BuiltinOf(element, g_var_x), ey = BuiltinOf(element, g_var_y);
                if (RValue_ToReal(&ex) != RValue_ToReal(&px) || RValue_ToReal(&ey) != RValue_ToReal(&py)) continue;
                if (nearest)
                    answer = BuiltinOf(element, g_var_id);
                else if (const RValue* name = Stmt_Member(element, g_var_nome))
                    answer = *name;
            }
        }
    }
    DestroyAll(self, kObjectProbe);
    StoreResult(self, other, j, answer);
}

// "target = ottieni numero esemplari esistenti di": the elements whose
// object name is the text, as written.
void CountOfObject(CInstance* self, CInstance* other, int j) {
    RValue object = Stmt_Text(kNothingGiven);
    for (const auto& [label, value] : ValueTriples(self, other, j))
        if (label == "(OGGETTO:") object = value;
    const std::string text = TextOf(object);
    int count = 0;
    for (CInstance* element : InstancesOf(self, kObjectEsemplare))
        if (SameText(Stmt_Member(element, g_var_ogg), text) && !text.empty()) ++count;
    Stmt_Set(self, g_var_risultato, RValue(count));
    StoreResult(self, other, j, RValue(count));
}

// "target = ottieni numero totale di esemplari esistenti": no arguments read.
void CountOfAll(CInstance* self, CInstance* other, int j) {
    StoreResult(self, other, j, RValue(int(InstancesOf(self, kObjectEsemplare).size())));
}

// The three mouse buttons as the click tests and the last-clicked query
// name them: each word with its double quotes, as a program writes it.
struct Button {
    const char* word;
    const NameIdRecord& state;
    const NameIdRecord& last;
};
const Button kButtons[] = {
    {"\"sinistro\"", g_var_stato, g_var_ultimo_click_sinistro},
    {"\"destro\"", g_var_stato_d, g_var_ultimo_click_destro},
    {"\"centrale\"", g_var_stato_c, g_var_ultimo_click_centrale},
};

// What an element test looks at: a button's click state ("2" pressed in
// this step, "1" held), or the pointer over the element ("1") or just gone
// from it ("0.5").
enum class ElementTest { Pressed, Held, Entered, Left, TouchesEdge, Outside };

// "1" when some designated element passes the test, else "-4".
void TestElements(CInstance* self, CInstance* other, int j, ElementTest test) {
    RValue designation = Stmt_Text(kNothingGiven), button = Stmt_Text(kButtons[0].word);
    const bool clicks = test == ElementTest::Pressed || test == ElementTest::Held;
    for (const auto& [label, value] : ValueTriples(self, other, j)) {
        if (label == "(ELEMENTO:") designation = value;
        if (clicks && label == "(TASTO:") button = value;
    }
    Stmt_Set(self, g_var_risultato, RValue(kNoInstance));
    bool passed = false;
    for (CInstance* element : InstancesOf(self, kObjectEsemplare)) {
        if (!DesignatesAsWritten(element, other, designation)) continue;
        switch (test) {
            case ElementTest::Pressed:
            case ElementTest::Held:
                for (const Button& b : kButtons)
                    if (TextOf(button) == b.word &&
                        SameText(Stmt_Member(element, b.state), test == ElementTest::Pressed ? "2" : "1"))
                        passed = true;
                break;
            case ElementTest::Entered: passed = passed || SameText(Stmt_Member(element, g_var_enter), "1"); break;
            case ElementTest::Left: passed = passed || SameText(Stmt_Member(element, g_var_enter), "0.5"); break;
            case ElementTest::TouchesEdge:
                passed = passed || SameText(Stmt_Member(element, g_var_intersect), "1");
                break;
            case ElementTest::Outside: passed = passed || SameText(Stmt_Member(element, g_var_outside), "1"); break;
        }
    }
    StoreResult(self, other, j, passed ? Stmt_Text("1") : RValue(kNoInstance));
}

// "target = ottieni ultimo esemplare cliccato": the controller's record of
// the element last pressed with the button, as held; "" for no button.
void LastClicked(CInstance* self, CInstance* other, int j) {
    RValue button = Stmt_Text(kButtons[0].word);
    for (const auto& [label, value] : ValueTriples(self, other, j))
        if (label == "(TASTO:") button = value;
    Stmt_Set(self, g_var_arg1, button);
    RValue answer = Stmt_Text("");
    CInstance* controller = Stmt_Controller();
    for (const Button& b : kButtons)
        if (controller && TextOf(button) == b.word)
            if (const RValue* held = Stmt_Member(controller, b.last)) answer = *held;
    StoreResult(self, other, j, answer);
}

// "trasporta elemento al lato opposto quando esce dalla finestra": every
// designated element beyond an edge moves to the opposite one, once; an
// element on an edge stays.
void WrapAround(CInstance* self, CInstance* other, int j) {
    RValue designation = Stmt_Text(kNothingGiven);
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken label, int at) {
        if (label == "(ELEMENTO:") designation = Stmt_TokValue(self, at);
    });
    for (CInstance* element : InstancesOf(self, kObjectEsemplare)) {
        if (!DesignatesAsWritten(element, other, designation)) continue;
        const RValue widthValue = BuiltinOf(element, g_var_room_width), heightValue = BuiltinOf(element, g_var_room_height);
        const double width = RValue_ToReal(&widthValue), height = RValue_ToReal(&heightValue);
        const auto at = [&](const NameIdRecord& axis) {
            const RValue value = BuiltinOf(element, axis);
            return RValue_ToReal(&value);
        };
        const auto place = [&](const NameIdRecord& axis, const NameIdRecord& text, double value) {
            Stmt_SetBuiltin(element, axis, value);
            Stmt_Set(element, text, Stmt_Text(TextOf(Stmt_Builtin(g_fn_string, element, {RValue(value)}))));
        };
        if (at(g_var_x) > width) place(g_var_x, g_var_xx, 0);
        if (at(g_var_y) > height) place(g_var_y, g_var_yy, 0);
        if (at(g_var_x) < 0) place(g_var_x, g_var_xx, width);
        if (at(g_var_y) < 0) place(g_var_y, g_var_yy, height);
    }
}

// A query: its language row, the form it is written in and its handler.
struct Query {
    CommandRow row;
    BlockForm form;
    void (*run)(CInstance*, CInstance*, int);
    std::string token = Command_Token(row);
};

constexpr int L = kArgByLabel;
constexpr WordColour Red = WordColour::Red;
constexpr BlockForm kStatement = BlockForm::Statement, kValue = BlockForm::Value;

// The queries, in the order the family tries them: the one statement
// command, then the value forms. words, labels read, hint, hint key,
// palette text, keyword place, colouring step and form, the colouring's
// text, the palette item, the keyword entry, another spelling | form and
// handler. The nearest and furthest element are also written without the
// apostrophe, as the palette writes them.
const std::vector<Query>& QueryRows() {
    static const std::vector<Query> kRows = {
        {{cmd::TrasportaElementoAlLatoOppostoQuandoEsceDallaFinestra, {{"(ELEMENTO:", L, nullptr}},
          "trasporta elemento al lato opposto quando esce dalla finestra --> (ELEMENTO:)",
          "al lato opposto quando esce dalla finestra", nullptr, Red},
         kStatement, WrapAround},
        {{cmd::OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto, {{"(X:", L, nullptr}, {"(Y:", L, nullptr}},
          "nome_variabile = ottieni risultato controllo se ci sono elementi in questo punto --> (X:) (Y:)",
          "controllo se ci sono elementi in questo punto",
          "variabile = ottieni risultato controllo se ci sono elementi in questo punto", Red,
          "ottieni risultato controllo [$=16711935]se [$=0]ci sono elementi in questo punto",
          "controllo se ci sono elementi in questo punto"},
         kValue, SomethingAtPoint},
        {{cmd::OttieniNomeDellEsemplarePiuVicinoA,
          {{"(X:", L, nullptr}, {"(Y:", L, nullptr}, {"(OGGETTO:", L, nullptr}},
          "nome_variabile = ottieni nome dell'esemplare più vicino a --> (X:) (Y:) (OGGETTO:)", nullptr,
          "ottieni nome esemplare più vicino a", Red,
          "ottieni nome[$=16711935] dell'[$=0]esemplare più vicino a", "ottieni nome esemplare più vicino a",
          // The tokenizer gives "nome dell'esemplare" its apostrophe back
          // before the table, so the entry keeps it.
          "ottieni nome dell'esemplare più vicino a", "ottieni nome esemplare più vicino a"},
         kValue, [](CInstance* self, CInstance* other, int j) { NearestOrFurthest(self, other, j, true); }},
        {{cmd::OttieniNomeDellEsemplarePiuLontanoDa,
          {{"(X:", L, nullptr}, {"(Y:", L, nullptr}, {"(OGGETTO:", L, nullptr}},
          "nome_variabile = ottieni nome dell'esemplare più lontano da --> (X:) (Y:) (OGGETTO:)", nullptr,
          "ottieni nome esemplare più lontano da", Red,
          "ottieni nome[$=16711935] dell'[$=0]esemplare più lontano da", "ottieni nome esemplare più lontano da",
          "ottieni nome dell'esemplare più lontano da", "ottieni nome esemplare più lontano da"},
         kValue, [](CInstance* self, CInstance* other, int j) { NearestOrFurthest(self, other, j, false); }},
        {{cmd::OttieniNumeroEsemplariEsistentiDi, {{"(OGGETTO:", L, nullptr}}, nullptr, nullptr, nullptr,
          Red},
         kValue, CountOfObject},
        {{cmd::OttieniNumeroTotaleDiEsemplariEsistenti, {}, nullptr, nullptr, nullptr, Red}, kValue,
         CountOfAll},
        {{cmd::OttieniRisultatoControlloSeElementoEStatoCliccato,
          {{"(ELEMENTO:", L, nullptr}, {"(TASTO:", L, nullptr}},
          "nome_variabile = ottieni risultato controllo se elemento è stato cliccato --> (ELEMENTO:) (TASTO:)",
          "controllo se elemento è stato cliccato",
          "variabile = ottieni risultato controllo se elemento è stato cliccato", Red,
          "ottieni risultato controllo[$=16711935] se [$=0]elemento è stato cliccato",
          "controllo se elemento è stato cliccato"},
         kValue, [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::Pressed); }},
        {{cmd::OttieniRisultatoControlloSeElementoECliccato, {{"(ELEMENTO:", L, nullptr}, {"(TASTO:", L, nullptr}},
          "nome_variabile = ottieni risultato controllo se elemento è cliccato --> (ELEMENTO:)  (TASTO:)",
          "risultato controllo se elemento è cliccato", "variabile = ottieni risultato controllo se elemento è cliccato", Red, "ottieni risultato controllo[$=16711935] se [$=0]elemento è cliccato",
          "controllo se elemento è cliccato"},
         kValue, [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::Held); }},
        {{cmd::OttieniRisultatoControlloSeIlMouseEEntratoInQuestoElemento, {{"(ELEMENTO:", L, nullptr}}, nullptr,
          nullptr, nullptr, Red,
          "ottieni risultato controllo[$=16711935] se [$=0]il mouse è entrato in questo elemento"},
         kValue, [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::Entered); }},
        {{cmd::OttieniRisultatoControlloSeIlMouseEUscitoDaQuestoElemento, {{"(ELEMENTO:", L, nullptr}}, nullptr,
          nullptr, nullptr, Red,
          "ottieni risultato controllo[$=16711935] se [$=0]il mouse è uscito da questo elemento"},
         kValue, [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::Left); }},
        {{cmd::OttieniUltimoEsemplareCliccato, {}, "nome_variabile = ottieni ultimo esemplare cliccato", nullptr, nullptr, Red},
         kValue, LastClicked},
        {{cmd::OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra, {{"(ELEMENTO:", L, nullptr}},
          "nome_variabile = ottieni risultato controllo se elemento ha toccato il bordo della finestra --> (ELEMENTO:)",
          "se elemento ha toccato il bordo della finestra",
          "variabile = ottieni risultato controllo se elemento ha toccato il bordo della finestra", Red,
          "ottieni risultato controllo[$=16711935] se [$=0]elemento ha toccato il bordo[$=16711935] della "
          "[$=0]finestra",
          "controllo se elemento tocca bordo finestra",
          "ottieni risultato controllo se elemento ha toccato il bordo_del_finestra"},
         kValue,
         [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::TouchesEdge); }},
        {{cmd::OttieniRisultatoControlloSeElementoEUscitoDallaFinestra, {{"(ELEMENTO:", L, nullptr}}, nullptr,
          nullptr, nullptr, Red,
          "ottieni risultato controllo[$=16711935] se [$=0]elemento è uscito dalla finestra"},
         kValue, [](CInstance* self, CInstance* other, int j) { TestElements(self, other, j, ElementTest::Outside); }},
        {{cmd::OttieniRisultatoControlloCollisioneTra, {{"(ELEMENTO_1:", L, nullptr}, {"(ELEMENTO_2:", L, nullptr}},
          "nome_variabile = ottieni risultato controllo collisione tra --> (ELEMENTO 1:) (ELEMENTO 2:)", nullptr,
          "variabile = ottieni risultato controllo collisione tra --> (ELEMENTO 1: ) (ELEMENTO 2: )", Red,
          nullptr, "controllo collisione tra"},
         kValue, CollisionBetween},
        {{cmd::OttieniDistanzaTraDueElementi, {{"(ELEMENTO_1:", L, nullptr}, {"(ELEMENTO_2:", L, nullptr}},
          "nome_variabile = ottieni distanza tra due elementi --> (ELEMENTO 1:) (ELEMENTO 2:)", nullptr,
          "distanza = ottieni distanza tra due elementi --> (ELEMENTO 1: ) (ELEMENTO 2: )", Red},
         kValue, DistanceBetween},
    };
    return kRows;
}

const std::vector<PhraseCommand>& Queries() {
    static const std::vector<PhraseCommand> kQueries = [] {
        std::vector<PhraseCommand> queries;
        for (const Query& query : QueryRows()) queries.push_back({query.form, query.token, query.run});
        return queries;
    }();
    return kQueries;
}

}  // namespace

bool Elem_Designates(CInstance* element, CInstance* other, const RValue& designation, bool byId) {
    const std::string text = TextOf(designation);
    if (SameText(Stmt_Member(element, g_var_ogg), text) && !text.empty()) return true;
    if (SameText(Stmt_Member(element, g_var_nome), text)) return true;
    if (!byId) return false;
    const RValue evaluated = Stmt_Call(kxl_Script_calculate_string, element, other, {designation});
    const RValue id = Stmt_Call(kxl_Script_string_is_real, element, other, {evaluated});
    double number = 0;
    return id.Kind() != VALUE_STRING && Stmt_TryReal(id, &number) && number == double(element->m_id);
}

std::vector<const CommandRow*> Elem_QueryRows() { return Elem_RowsOf(QueryRows()); }

bool Elem_QueryTakes(const StmtHead& head) { return Block_FindPhrase(Queries(), head) != nullptr; }

bool Elem_RunQuery(CInstance* self, CInstance* other, int j) {
    const PhraseCommand* query = Block_FindPhrase(Queries(), Stmt_Head(self, j));
    if (!query) return false;
    query->run(self, other, j);
    return true;
}

