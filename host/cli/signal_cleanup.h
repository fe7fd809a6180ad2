#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string>

// What a signal that ends the program leaves behind: nothing. Files and folders that only make
// sense while the program runs (the temporaries of outputs, a private scratch folder) are held
// here, in fixed buffers that a signal handler can read, and removed by the handler of every
// signal whose default action ends the program (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR). A signal
// the program was started with ignored (nohup, a background job) stays ignored.

// The longest path that can be held.
constexpr size_t kLongestHeldPath = 4095;

// Holds a path for removal: a file, or a folder removed after every file (once empty). The slot
// to release, or -1 when the path is too long or every slot is taken.
int holdForRemoval(const std::string& path, bool folder = false);
// The owner removed the path itself, or it became a result (a temporary renamed into place).
void releaseRemoval(int slot);
// A child that a signal stops (SIGKILL, then waited for) before the paths are removed, so that
// it cannot make files after them; 0 for none.
void setChildToStop(pid_t child);

enum class StopMode {
    // The first signal only asks the program to stop (stopSignal()), which it looks at between
    // blocks and then cleans up itself; a second one removes what is held and ends it at once
    // with the status 128 + the signal's number.
    AtNextBlock,
    // The signal removes what is held and ends the program as the signal would have.
    AtOnce,
};
// Installs the handlers (again, to change the mode).
void installStopHandlers(StopMode mode = StopMode::AtNextBlock);
// Whether handlers are installed.
bool stopHandlersInstalled();
// The signal that asked the program to stop (AtNextBlock), or 0.
int stopSignal();
// "SIGHUP" and the like.
std::string signalName(int signal);

// Blocks the stop signals while it lives, so that a path is created and held, or a child started
// and recorded, without a signal in between; a signal that came meanwhile is handled when it
// goes.
class StopSignalsHeld {
  public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
    // The signal mask from before, for a child to start with.
    const sigset_t& previousMask() const { return previous_; }

  private:
    sigset_t previous_;
};
