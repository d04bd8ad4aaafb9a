// Statement execution tested on the real program: a packed game whose run
// controller (object 6, in the run room) tokenizes "code.txt", declares the
// program's variables and marks its statement starts in its create event,
// as the program does; in its first step a test's probe runs the scripts on
// it and reads the controller's variables. The Intro (0) and Editor (2)
// rooms record that a run was sent back to them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tests/probe_program_support.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value_print.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"

namespace stmt_test {

using probe_program::EntryIndex;

inline std::function<void(CInstance*)> g_probe;
inline bool g_probeRan = false;
inline int g_returnedTo = -1;  // the room a run was sent back to

// Frames the controller's step runs before the game ends; each calls the
// frame probe, when there is one, with its number from 1.
inline int g_frames = 1;
inline int g_frame = 0;
inline std::function<void(CInstance*, int)> g_frameProbe;

inline void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (!g_probeRan) {
        g_probeRan = true;
        if (g_probe) g_probe(self);
    }
    if (g_frameProbe) g_frameProbe(self, g_frame);
    // A room change the program asked for wins over the end of the test.
    if (g_frame >= g_frames && g_NewRoom == ROOM_CHANGE_NONE) g_NewRoom = ROOM_CHANGE_END_GAME;
}

inline void ReturnedCreate(CInstance*, CInstance*, CCode*, RValue*) {
    g_returnedTo = g_CurrentRoomIndex;
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

inline probe_program::ProbeProgram g_program;
inline const CompiledCodeInfo* ProgramWithProbe() {
    return g_program.With({
        {"kxl_Object_main_code_ctrl_Step_0", Code_EventAsEntry(ControllerStep), nullptr},
        {"kxl_Object_obj_returned_probe_Create_0", Code_EventAsEntry(ReturnedCreate), nullptr},
    });
}

// Values a probe reads back.
inline std::string Text(CInstance* self, const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value.Kind() == VALUE_STRING ? value.CStrOrEmpty() : RValue_ToText(&value);
}
inline double Number(CInstance* self, const NameIdRecord& variable) { return Stmt_Number(self, variable); }
inline std::vector<std::string> Texts(CInstance* self, const NameIdRecord& variable) {
    std::vector<std::string> texts;
    for (int k = 0; k < Stmt_ArrayLength(self, variable); ++k) {
        const RValue* cell = Stmt_ElementAt(self, variable, k);
        texts.push_back(cell->Kind() == VALUE_STRING ? cell->CStrOrEmpty() : RValue_ToText(cell));
    }
    return texts;
}
// The program's variables, name to value text, as the table holds them.
inline std::map<std::string, std::string> Variables(CInstance* self) {
    std::map<std::string, std::string> table;
    const std::vector<std::string> names = Texts(self, g_var_vari), values = Texts(self, g_var_val);
    for (int k = 0; k < int(Number(self, g_var_vari_size)) && k < int(names.size()); ++k)
        table.emplace(names[size_t(k)], size_t(k) < values.size() ? values[size_t(k)] : "");
    return table;
}
inline double Num(const RValue& value) { return RValue_ToReal(&value); }
inline RValue Script(StmtScript script, CInstance* self, std::initializer_list<RValue> args) {
    return Stmt_Call(script, self, self, args);
}
// The start section, as the controller's first alarm runs it.
inline void RunStart(CInstance* self) {
    Script(kxl_Script_execute_function_ext, self, {RValue(Number(self, g_var_INIZIA)), RValue(Number(self, g_var_DISEGNA))});
}
// One frame of the loop section, as the controller's draw event runs it.
inline void RunLoop(CInstance* self) {
    Script(kxl_Script_execute_function_ext, self,
        {RValue(Number(self, g_var_DISEGNA)), RValue(Number(self, g_var_totale_tok))});
}

class StatementsRun : public ProgramRunTest {
protected:
    StatementsRun() : ProgramRunTest("statements_run", ProgramWithProbe()) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_probe = nullptr;
        g_probeRan = false;
        g_returnedTo = -1;
        g_frames = 1;
        g_frameProbe = nullptr;
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(RunDir() / name, std::ios::binary) << text;
    }

    // Runs `code` as the program; the probe runs on the controller in its
    // first step.
    void RunProgram(const std::string& code, std::function<void(CInstance*)> probe) {
        WriteFile("code.txt", code);
        g_probe = std::move(probe);
        g_probeRan = false;
        g_returnedTo = -1;
        g_frame = 0;
        GameHeader header = WindowHeader("statements", 320, 240);
        header.roomOrder = {1, 0, 2};
        const uint32_t probes = uint32_t(compiled_entries::kCount);
        std::vector<ObjectSource> objects;
        for (int k = 0; k < kObjectMainCodeCtrl; ++k)
            objects.push_back(ObjectFromSpec({k == 0 ? "obj_returned_probe" : "obj_unused", {{0, 0, probes + 1}}}));
        objects.push_back(ObjectFromSpec(
            {"main_code_ctrl", {{0, 0, EntryIndex("kxl_Object_main_code_ctrl_Create_0")}, {3, 0, probes}}}));
        // Elements, made by the tests that need one.
        while (int(objects.size()) < kObjectEsemplare) objects.push_back(ObjectFromSpec({"obj_unused", {}}));
        objects.push_back(ObjectFromSpec({"esemplare", {}}));
        RoomRecord intro = PlainRoom("Intro", 320, 240, 0);
        intro.instances = {InstanceOf(0, 100002)};
        RoomRecord run = PlainRoom("main_room", 320, 240, 0);
        run.instances = {InstanceOf(kObjectMainCodeCtrl, 100001)};
        RoomRecord editor = PlainRoom("Editor", 320, 240, 0);
        editor.instances = {InstanceOf(0, 100003)};
        std::vector<uint32_t> globals = m_globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        probe_program::PackProgramSounds(writer, RunDir());
        Pack_OBJT(writer, objects, header.version);
        std::vector<RoomRecord> rooms = {intro, run, editor};
        Pack_ROOM(writer, rooms);
        RunGame(WriteGame(writer.Finish(), "statements.win"));
        ASSERT_TRUE(g_probeRan) << code;
    }

    // Runs `code` for `frames` frames (fewer when it leaves the room): the
    // start section in the first, as the controller's alarm does, and the
    // loop section in every frame, as its draw event does.
    void RunFrames(const std::string& code, int frames, std::function<void(CInstance*, int)> afterFrame) {
        g_frames = frames;
        g_frameProbe = [afterFrame](CInstance* self, int frame) {
            if (frame == 1) RunStart(self);
            RunLoop(self);
            if (afterFrame) afterFrame(self, frame);
        };
        RunProgram(code, nullptr);
        g_frameProbe = nullptr;
        g_frames = 1;
    }

    // What a program leaves on one walk: its variables, the messages it
    // showed, and how many evaluations went to the text walk.
    struct WalkSeen {
        std::map<std::string, std::string> variables;
        std::vector<std::string> messages;
        uint64_t text = 0;
    };
    WalkSeen RunOnWalk(StmtWalkForm form, const std::string& code) {
        Stmt_SetWalkForm(form);
        WalkSeen seen;
        const size_t before = Messages().size();
        const uint64_t text = g_stmtWalkCounts.text;
        RunProgram(code, [&](CInstance* self) {
            RunStart(self);
            seen.variables = Variables(self);
        });
        seen.text = g_stmtWalkCounts.text - text;
        const std::vector<std::string> all = Messages();
        seen.messages.assign(all.begin() + std::ptrdiff_t(before), all.end());
        return seen;
    }

    // Global codes the game runs at start, by entry name.
    std::vector<uint32_t> m_globals;

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const DialogRequest& request : m_dialogs.requests) texts.push_back(request.text);
        return texts;
    }
};

}  // namespace stmt_test
