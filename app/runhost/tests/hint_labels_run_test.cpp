// A statement written as the editor's hint writes it does what the hint
// says: where the hint names a value with another label than the command's
// own (ELEMENTO for ESEMPLARE, OGGETTO for ELEMENTO, the vertical slider's
// LARGHEZZA for its ALTEZZA, the melody's repeat with its blank), the
// command takes it. Each test runs the real program and reads the elements
// left, the stored value, the widget's size or the melody player's setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

class HintLabelsRun : public ElementsRun {
protected:
    HintLabelsRun() : ElementsRun("hint_labels_run") {}

    // The program's start section, then `look` before frame 3.
    void RunAndLook(const std::string& start, const std::function<void()>& look) {
        bool looked = false;
        const ProgramRunResult result = Run("INIZIA\n" + start + "CICLO CONTINUO\n", 4, [&](int frames) {
            if (frames != 3) return;
            look();
            looked = true;
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastRoom, "main_room");
        EXPECT_TRUE(looked);
    }
};

std::vector<std::string> ElementNames() {
    std::vector<std::string> names;
    for (CInstance* e : Elements()) names.push_back(Rh_String(Rh_Get(e, g_var_nome)));
    std::sort(names.begin(), names.end());
    return names;
}

// Four elements made without an object, all inside the rectangle and all
// outside the circle: the hint's ELEMENTO names the one to destroy, where
// the default designation would have taken all four.
TEST_F(HintLabelsRun, AnAreaDestroysTheElementTheHintsLabelNames) {
    const std::string made =
        "crea un esemplare --> (NOME: a) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (X: 200) (Y: 100)\n"
        "crea un esemplare --> (NOME: c) (X: 300) (Y: 100)\n"
        "crea un esemplare --> (NOME: d) (X: 400) (Y: 100)\n";
    const char* const statements[] = {
        "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: a) (X: 0) (Y: 0) (BASE: 1000) "
        "(ALTEZZA: 700)",
        "distruggi elementi che si trovano in quest'area circolare --> (ELEMENTO: a) (X: 900) (Y: 600) (RAGGIO: 1)",
        "distruggi elementi che si trovano in quest'area rettangolare --> (ESEMPLARE: a) (X: 0) (Y: 0) (BASE: 1000) "
        "(ALTEZZA: 700)",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        std::vector<std::string> left;
        RunAndLook(made + statement + "\n", [&] { left = ElementNames(); });
        EXPECT_EQ(left, (std::vector<std::string>{"b", "c", "d"}));
    }
}

// The existence test by the hint's OGGETTO, and by the command's ELEMENTO.
TEST_F(HintLabelsRun, TheExistenceTestTakesTheHintsObject) {
    std::vector<std::string> answers;
    RunAndLook(
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "p = ottieni risultato controllo se esistono esemplari di --> (OGGETTO: palla)\n"
        "s = ottieni risultato controllo se esistono esemplari di --> (OGGETTO: sasso)\n"
        "e = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: palla)\n",
        [&] { answers = {ProgramValue("p"), ProgramValue("s"), ProgramValue("e")}; });
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "0", "1"}));
}

// The vertical slider's length by the hint's LARGHEZZA or the command's
// ALTEZZA; the horizontal one's by its LARGHEZZA.
TEST_F(HintLabelsRun, AVerticalSlidersLengthIsItsHeightOrTheHintsWidth) {
    struct Case {
        const char* statement;
        int object;
        const NameIdRecord* length;
        double expected;
    } cases[] = {
        {"crea barra di controllo verticale --> (NOME: v) (X: 100) (Y: 100) (LARGHEZZA: 150)", kObjectSliderVertical,
         &g_var_image_yscale, 150},
        {"crea barra di controllo verticale --> (NOME: v) (X: 100) (Y: 100) (ALTEZZA: 120)", kObjectSliderVertical,
         &g_var_image_yscale, 120},
        {"crea barra di controllo orizzontale --> (NOME: o) (X: 100) (Y: 100) (LARGHEZZA: 150)",
         kObjectSliderHorizontal, &g_var_image_xscale, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        double length = -1;
        RunAndLook(std::string(c.statement) + "\n", [&] {
            const std::vector<CInstance*> sliders = InstancesOf(c.object);
            if (sliders.size() == 1) length = Rh_Number(Rh_GetBuiltin(sliders[0], *c.length));
        });
        EXPECT_EQ(length, c.expected);
    }
}

// The melody's repeat as the hint writes it, which reaches the family with
// an underscore: 0 plays the melody once.
TEST_F(HintLabelsRun, AMelodyTakesItsRepeatAsTheHintWritesIt) {
    for (const auto& [repeat, expected] : {std::pair{"(RIPETI MELODIA: 0)", 0.0}, std::pair{"", 1.0}}) {
        SCOPED_TRACE(repeat);
        double held = -1;
        RunAndLook(std::string("suona melodia --> (NOTE: Do-Re-Mi) (BPM: 120) ") + repeat + "\n", [&] {
            const std::vector<CInstance*> players = InstancesOf(kObjectMelodiaCtrl);
            if (players.size() == 1) held = Rh_Real(players[0], g_var_ripeti);
        });
        EXPECT_EQ(held, expected);
    }
}

}  // namespace
