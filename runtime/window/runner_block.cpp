// The block lives in a memory file (memfd) so that a process started by a game
// change maps the same 56 bytes: the descriptor is inherited across exec and
// its number travels in the environment. The descriptor is closed on every
// other exec (dialog programs, url openers); only a game change clears that.
#include "runtime/window/runner_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/script/console_log.h"

const SharedRunnerBlock kInitialRunnerBlock = {
    640, 480, 640, 480, -1, -1, -1, -1, 1, 0, 0, {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0},
};

namespace {
SharedRunnerBlock g_processBlock = kInitialRunnerBlock;
SharedRunnerBlock* g_sharedBlock = nullptr;
int g_descriptor = -1;
bool g_decided = false;

constexpr const char* kMemoryName = "orvena-runner-block";

SharedRunnerBlock* Map(int descriptor) {
    void* view = mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return view == MAP_FAILED ? nullptr : static_cast<SharedRunnerBlock*>(view);
}

// The variable names an open descriptor of a block made by a runner: a memory
// file of our name and of the block's size. Anything else (a variable left in
// an environment a shell passed on) is not a block to write into.
bool IsRunnerBlock(int descriptor) {
    char link[64], target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = 0;
    std::string expected = std::string("/memfd:") + kMemoryName;
    if (std::strncmp(target, expected.c_str(), expected.size()) != 0) return false;
    off_t size = lseek(descriptor, 0, SEEK_END);
    return size == off_t(sizeof(SharedRunnerBlock));
}

// A child of a game change: the window belongs to the process that made the block.
bool Inherit(const char* variable) {
    char* end = nullptr;
    errno = 0;
    long long number = std::strtoll(variable, &end, 16);
    if (errno != 0 || end == variable || *end || number < 0 || number > 1 << 20) return false;
    int descriptor = int(number);
    if (!IsRunnerBlock(descriptor)) {
        Log_Debug("Ignoring %s: it names no runner block\n", kRunnerBlockVariable);
        return false;
    }
    SharedRunnerBlock* block = Map(descriptor);
    if (!block) {
        Log_Debug("Unable to map inherited SharedRunnerBlock (error %u)!\n", unsigned(errno));
        // Only the first run decides, before any thread of the runtime starts.
        std::exit(1);
    }
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    g_sharedBlock = block;
    g_descriptor = descriptor;
    g_OwnsWindow = false;
    return true;
}

void Create() {
    int descriptor = memfd_create(kMemoryName, MFD_CLOEXEC);
    if (descriptor < 0 || ftruncate(descriptor, sizeof(SharedRunnerBlock)) != 0) {
        Log_Debug("Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be "
                  "unavailable\n",
                  unsigned(errno));
        if (descriptor >= 0) close(descriptor);
        return;
    }
    SharedRunnerBlock* block = Map(descriptor);
    if (!block) {
        Log_Debug("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                  unsigned(errno));
        close(descriptor);
        return;
    }
    g_sharedBlock = block;
    g_descriptor = descriptor;
    char number[32];
    std::snprintf(number, sizeof number, "%llX", (unsigned long long)descriptor);
    setenv(kRunnerBlockVariable, number, 1);
}

}  // namespace

SharedRunnerBlock* g_pRunnerBlock = &g_processBlock;
bool g_OwnsWindow = true;
bool g_DirectInput = true;
bool g_RunnerBlockValid = false;

void SharedRunnerBlock_Init() {
    g_DirectInput = true;
    g_RunnerBlockValid = true;
    if (!g_decided) {
        g_decided = true;
        g_OwnsWindow = true;
        const char* variable = std::getenv(kRunnerBlockVariable);
        if (!(variable && Inherit(variable))) Create();
    }
    if (g_OwnsWindow) {
        SharedRunnerBlock* block = g_sharedBlock ? g_sharedBlock : &g_processBlock;
        *block = kInitialRunnerBlock;
        g_pRunnerBlock = block;
    } else {
        g_pRunnerBlock = g_sharedBlock;
    }
}

int SharedRunnerBlock_Descriptor() {
    return g_descriptor;
}
