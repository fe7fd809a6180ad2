#pragma once

#include "host/validate/group_context.h"

namespace qbvalidate {

// The validator's groups, in the order they run. Each records its cases, blocks and failures
// in the context it is given.
void runOpenCloseGroup(GroupContext& context);
void runSlotEdgesGroup(GroupContext& context);
void runBlockGridGroup(GroupContext& context);
void runRunProtocolGroup(GroupContext& context);
void runAutomationGroup(GroupContext& context);
void runSavedStateGroup(GroupContext& context);
void runNonFiniteGroup(GroupContext& context);
void runAllocationGroup(GroupContext& context);

}  // namespace qbvalidate
