#pragma once

#include <functional>

namespace qbvalidate {

// What became of a call made apart from the validator's own process.
enum class ProbeOutcome { Survived, Crashed, NotProbed };

// Runs call in a child process (natively), so that a call outside the interface's contract,
// such as a null pointer where a buffer is required, can crash without ending the validation.
// NotProbed where there is no child process to run it in.
ProbeOutcome probeInChild(const std::function<void()>& call);

}  // namespace qbvalidate
