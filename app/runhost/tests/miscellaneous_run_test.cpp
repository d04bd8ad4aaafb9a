// The miscellaneous commands in a running program on the application's own
// game data: the clipboard as the program reads it, a pause that leaves the
// run and comes back to it as it was, and leaving the run for the editor.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "runtime/world/run_state.h"

namespace {

using namespace elements_run;

class MiscellaneousRun : public ElementsRun {
protected:
    MiscellaneousRun() : ElementsRun("miscellaneous_run") {}
};

int Room() { return g_CurrentRoomIndex; }

TEST_F(MiscellaneousRun, ClipboardTextsAsTheProgramReadsThem) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "copia negli appunti --> (TESTO: \"ab\")\n"
        "citato = ottieni testo dagli appunti\n"
        "copia negli appunti --> (TESTO: 12)\n"
        "numero = ottieni testo dagli appunti\n"
        "c = ottieni risultato controllo se c'è testo negli appunti\n"
        "copia negli appunti --> (TESTO: \"\")\n"
        "vuoto = ottieni testo dagli appunti\n"
        "ancora = ottieni risultato controllo se c'è testo negli appunti\n"
        "CICLO CONTINUO\n",
        4, [&](int frames) {
            if (frames == 3)
                for (const char* name : {"citato", "numero", "c", "vuoto", "ancora"}) values[name] = ProgramValue(name);
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"citato", "ab"},
                                                          {"numero", "12"},
                                                          {"c", "1"},
                                                          {"vuoto", "Dati non disponibili in forma testuale"},
                                                          {"ancora", "0"}}));
}

// A one-second pause at the fifth loop: 30 steps in the pause room, then
// the loop goes on from where it was; later the program leaves for the
// editor. A pause with neither label does nothing.
TEST_F(MiscellaneousRun, APauseReturnsToTheRunAsItWasAndLeavingEndsIt) {
    std::vector<int> rooms;
    std::vector<std::string> counts;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "primo = 1\n"
        "t = 0\n"
        "imposta pausa\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 5 allora\n"
        "imposta pausa --> (SECONDI: 1) (RIPRENDI SE: 1).\n"
        "se t = 12 allora\n"
        "esci dal programma.\n",
        60, [&](int) {
            rooms.push_back(Room());
            counts.push_back(ProgramValue("t"));
        });
    int paused = 0;
    for (int room : rooms) paused += room == kRoomPause ? 1 : 0;
    EXPECT_GE(paused, 29) << "about 30 steps in the pause room";
    EXPECT_LE(paused, 32);
    EXPECT_EQ(result.lastRoom, "Editor");
    // Read before each frame: 4 before the frame that pauses at 5; back in
    // the run the count goes on from the 5 it had left at.
    std::string before, after;
    for (size_t i = 1; i < rooms.size(); ++i) {
        if (rooms[i - 1] == kRoomMain && rooms[i] == kRoomPause) before = counts[i - 1];
        if (rooms[i - 1] == kRoomPause && rooms[i] == kRoomMain && after.empty()) after = counts[i];
    }
    EXPECT_EQ(before, "4");
    EXPECT_TRUE(after == "5" || after == "6") << after;
}

}  // namespace
