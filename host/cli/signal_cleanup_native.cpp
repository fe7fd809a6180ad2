/*
 * Keeps a table of paths in static storage and, when a stop signal arrives, kills the recorded
 * child, unlinks the held files and removes the held folders before the process ends. Ordinary
 * code fills the slots, the child's id and the mode; the handler reads them and records the first
 * signal. Because both sides share this state without locks, it consists of fixed buffers and
 * sig_atomic_t flags, and callers use StopSignalsHeld to keep the handler out while they create
 * and hold a path.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/cli/signal_cleanup.h"

namespace {

constexpr int kStopSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR};

// Paths by slot, as fixed buffers that the handler can read without allocating.
constexpr int kSlots = 32;
// One byte more for the terminating null: a path of 4095 bytes fits, one of 4096 is refused.
constexpr size_t kPathBytes = kLongestHeldPath + 1;
char g_paths[kSlots][kPathBytes];
volatile sig_atomic_t g_held[kSlots];  // 0 free, 1 a file, 2 a folder
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stopSignal = 0;
volatile sig_atomic_t g_atOnce = 0;
bool g_installed = false;

// Runs inside the handler, so it keeps to calls that POSIX allows there: kill, waitpid, unlink and
// rmdir.
void removeHeld() {
    const pid_t child = static_cast<pid_t>(g_child);
    if (child > 0) {
        kill(child, SIGKILL);
        // An interrupted wait is repeated; any other failure, such as a child already reaped, ends
        // the loop.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        if (g_held[i] == 1) unlink(g_paths[i]);
    }
    // Folders need a second pass, as rmdir fails on one that still has files in it.
    for (int i = 0; i < kSlots; ++i) {
        if (g_held[i] == 2) rmdir(g_paths[i]);
    }
}

extern "C" void onStopSignal(int signal) {
    if (g_atOnce != 0) {
        removeHeld();
        // Ends the program as the signal itself would have (a core for SIGQUIT).
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        // The signal is blocked while its own handler runs, so without this raise would leave it
        // pending instead of ending the program.
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);
        _exit(128 + signal);
    }
    if (g_stopSignal != 0) {
        removeHeld();
        _exit(128 + signal);
    }
    g_stopSignal = signal;
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

int holdForRemoval(const std::string& path, bool folder) {
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (g_held[i] != 0) continue;
        std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
        // The path is whole before the handler may read it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_held[i] = folder ? 2 : 1;
        return i;
    }
    return -1;
}

void releaseRemoval(int slot) {
    if (slot >= 0 && slot < kSlots) g_held[slot] = 0;
}

void setChildToStop(pid_t child) {
    g_child = child;
}

void installStopHandlers(StopMode mode) {
    g_atOnce = mode == StopMode::AtOnce ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    action.sa_mask = stopSignalSet();  // one handler at a time
    action.sa_flags = 0;               // no restart: a blocked read or write returns
    for (const int signal : kStopSignals) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // An ignored signal keeps its disposition; on a second call our own handler is found here
        // and simply installed again.
        if (before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    g_installed = true;
}

bool stopHandlersInstalled() {
    return g_installed;
}

int stopSignal() {
    return g_stopSignal;
}

std::string signalName(int signal) {
    // The abbreviation comes without its prefix ("TERM"), and is null for a number that names no
    // signal.
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t set = stopSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() {
    // Restores the earlier mask rather than unblocking the set, so a nested instance leaves the
    // signals blocked until the outer one goes.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
