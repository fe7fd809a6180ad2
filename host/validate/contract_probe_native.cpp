#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/validate/contract_probe.h"

namespace qbvalidate {

ProbeOutcome probeInChild(const std::function<void()>& call) {
    const pid_t child = fork();
    if (child < 0) return ProbeOutcome::NotProbed;
    if (child == 0) {
        // The child's crash report would only repeat what the outcome says.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        call();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return ProbeOutcome::NotProbed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ProbeOutcome::Survived
                                                         : ProbeOutcome::Crashed;
}

}  // namespace qbvalidate
