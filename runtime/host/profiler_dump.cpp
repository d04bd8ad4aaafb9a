// The profiler's dump file: names of builtins, code objects and phases, and
// the report's layout.
#include "runtime/host/profiler_dump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/profiler.h"
#include "runtime/core/runner_flags.h"
#include "runtime/data/game_image.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/console_log.h"

namespace {

// The code objects' names by index, taken at the first dump: code objects
// live as long as the game, and the report names them after it ends.
std::vector<std::string> g_codeNames;
// A flag of its own, since an empty list is also a valid result when the game has no code blocks.
bool g_codeNamesTaken = false;

void TakeCodeNames() {
    // The list is sized first and filled by index, so the order of the linked list does not matter
    // and a code object without a name leaves an empty string, which RowName treats as unknown.
    g_codeNames.assign(size_t(std::max(g_TotalCodeBlocks, 0)), std::string());
    for (CCode* code = g_pFirstCode; code; code = code->m_pNext)
        if (code->m_index >= 0 && code->m_index < g_TotalCodeBlocks && code->m_name)
            g_codeNames[size_t(code->m_index)] = code->m_name;
    g_codeNamesTaken = true;
}

std::string RowName(uint32_t key) {
    // The top four bits hold the kind and the low 28 the index: 0x20000005 splits into kind 2 and
    // index 5.
    const uint32_t kind = key >> 28, index = key & ((1u << 28) - 1);
    switch (ProfilerKind(kind)) {
    case ProfilerKind::Phase:
        if (const char* phase = Profiler_PhaseName(int32_t(index))) return "[" + std::string(phase) + "]";
        break;
    case ProfilerKind::Code:
        if (index < g_codeNames.size() && !g_codeNames[index].empty()) return g_codeNames[index];
        break;
    case ProfilerKind::Builtin:
        if (int32_t(index) < Code_Function_Count())
            if (const RFunction* f = Code_Function_Entry(int32_t(index)); f && f->m_name) return f->m_name;
        break;
    }
    // Reached by an unknown kind, an index out of range or a missing name, so a row is still
    // printed with its timings.
    return "<?>";
}

// One line of the report, cut to 1022 characters, with its line end.
void PrintLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(FILE* file, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputs("\n", file);
}

}  // namespace

void Profiler_StartForRun() {
    // A profiler already running is left alone, together with the code names taken for it.
    if (g_Profiler.initialised() || g_GameHeader.debuggerQuiet) return;
    std::string path = g_RunnerFlags.profileDumpFile;
    // Only a bare file name is moved to the save location: "profile.txt" is resolved there, while
    // "out/profile.txt" is used as given.
    if (!path.empty() && std::filesystem::path(path).parent_path().empty()) {
        char mapped[1024];
        LoadSave_ResolveSavePath(mapped, sizeof mapped, path.c_str());
        path = mapped;
    }
    // Names from an earlier run must not label this run's code indices, so the next dump has to
    // take them afresh.
    g_codeNames.clear();
    g_codeNamesTaken = false;
    g_Profiler.Start(path, g_RunnerFlags.profileDumpSeconds, g_NewGameModel);
}

void Profiler_DumpToFile() {
    const std::string& path = g_Profiler.dumpPath();
    FILE* file = LoadSave_wfopen(path.c_str(), "w");
    Log_Debug("Dumping profile data to %s\n", path.c_str());
    if (!file) {
        Log_Debug("...FAILED to open file\n");
        return;
    }
    // Taken once per run; later dumps reuse the copy, even when the code objects are gone by then.
    if (!g_codeNamesTaken) TakeCodeNames();
    const int32_t frames = g_Profiler.frames();
    // The totals are in microseconds, hence the division by 1000.
    const float frameMs = float(double(g_Profiler.totalFrameTime()) / 1000.0);
    const float stepMs = float(double(g_Profiler.totalStepTime()) / 1000.0);
    // This runtime reports itself under the platform table's first entry.
    PrintLine(file, "%s (%s)\n", g_RunnerFlags.gameFilePath.c_str(), "Win32");
    PrintLine(file, "%-30s %d", "Frame Count:", frames);
    PrintLine(file, "%-30s %d", "Frame total ms:", int(frameMs));
    // With no frame counted the averages read 0 rather than a division by zero.
    const float perFrame = frames > 0 ? float(frames) : 1.0f;
    PrintLine(file, "%-30s %.2f", "Average frame time(ms):", double(frames > 0 ? frameMs / perFrame : 0.0f));
    PrintLine(file, "%-30s %.2f", "Average step time(ms):", double(frames > 0 ? stepMs / perFrame : 0.0f));
    PrintLine(file, "%s", "");
    PrintLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const ProfilerRow& row : g_Profiler.Rows()) {
        // Both divisors are at least 1. A row with a total of 6000 microseconds and 3 calls over 2
        // frames prints 3.000 ms per frame, 2.000 ms per call and 1.500 calls per frame.
        const double f = frames > 0 ? double(frames) : 1.0, calls = row.calls > 0 ? double(row.calls) : 1.0;
        PrintLine(file, "%-50s %-12.3f %-12.3f %.3f", RowName(row.key).c_str(),
                  double(float(double(row.total) / f * 0.001)), double(float(double(row.total) / calls * 0.001)),
                  double(float(double(row.calls) / f)));
    }
    std::fclose(file);
}

// Does nothing unless the profiler was started and is in dump mode, so it can be called on exit in
// runs without profiling.
void Profiler_DumpAtExit() {
    if (g_Profiler.initialised() && g_Profiler.dumpMode()) Profiler_DumpToFile();
}
