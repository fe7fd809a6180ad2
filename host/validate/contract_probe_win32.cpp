#include "host/validate/contract_probe.h"

namespace qbvalidate {

ProbeOutcome probeInChild(const std::function<void()>&) {
    return ProbeOutcome::NotProbed;
}

}  // namespace qbvalidate
