// What the interpreter's run tests pack their games from: the application's
// compiled-code table with a test's probes after its entries (a game names
// the first probe by the index compiled_entries::kCount, the next by the one
// after), an entry of the application by its name, and the program's twelve
// sounds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "runtime/host/tests/program_run_test_support.h"

namespace probe_program {

// The index of the application's compiled entry of that name.
inline uint32_t EntryIndex(const char* name) {
    for (int k = 0; k < compiled_entries::kCount; ++k)
        if (std::string(compiled_entries::kNames[k]) == name) return uint32_t(k);
    ADD_FAILURE() << name;
    return 0;
}

// The table a test's game runs on. It must outlive the game: the runtime
// reads the entries in place.
class ProbeProgram {
public:
    const CompiledCodeInfo* With(std::initializer_list<CompiledScriptEntry> probes) {
        const CompiledCodeInfo* app = App_CompiledCode();
        m_entries.assign(app->entries, app->entries + app->entryCount);
        m_entries.insert(m_entries.end(), probes);
        m_entries.push_back({nullptr, nullptr, nullptr});
        m_program = *app;
        m_program.entries = m_entries.data();
        m_program.entryCount = app->entryCount + int32_t(probes.size());
        return &m_program;
    }

private:
    std::vector<CompiledScriptEntry> m_entries;
    CompiledCodeInfo m_program{};
};

// The program's sounds, packed as streamed sounds with an empty file each in
// `dir`, so that only their names matter; the error sound is sound 11.
inline void PackProgramSounds(FormWriter& writer, const std::filesystem::path& dir) {
    static const char* const kFiles[] = {"s0.ogg", "s1.ogg", "s2.ogg", "s3.ogg", "s4.ogg",  "s5.ogg",
                                         "s6.ogg", "s7.ogg", "s8.ogg", "s9.ogg", "s10.ogg", "s11.ogg"};
    std::vector<SoundRecord> sounds(std::size(kFiles));
    for (size_t k = 0; k < sounds.size(); ++k) {
        sounds[k].present = true;
        sounds[k].kind = 100;
        sounds[k].file = kFiles[k];
        std::ofstream(dir / kFiles[k], std::ios::binary);
    }
    Pack_SOND(writer, sounds);
}

}  // namespace probe_program
