/*
 * Builds the constant table of operations that PlugIn's constructor hands to initLEEffect, so a
 * call through ops lands here first. Each entry wraps either PlugIn's own function from plugin_ops
 * or an inherited one from le_default. The table holds no state: the effect is found again from
 * the self pointer.
 */
#include "../boundary/slot_guard.h"
#include "plugin.h"
#include "plugin_ops.h"

// Every slot is entered through the boundary's guard: the safe results and the pointers each
// slot requires are those stated beside the slot in le_effect.h.
namespace {
using slot_guard::Arg;
// The marks follow a slot's parameters in order, starting after self: getPinName's kAny, kAny,
// kRequired stand for index, direction and text.
constexpr Arg kAny = Arg::Any;
constexpr Arg kRequired = Arg::Required;
}  // namespace

// Designated initialisers must keep the order in which LEEffectOps declares its members.
// setParameter marks no pointer as required because Reset comes without a value; the function
// itself returns early on null for other indices.
const LEEffectOps kPlugInOps = {
    .destroy = guardedDestructor<plugin_ops::destroy>,
    .getName = guardedSlot<plugin_ops::getName, kNoResult, kRequired>,
    .start = guardedSlot<plugin_ops::start, kNoResult>,
    .process = guardedSlot<plugin_ops::process, int32_t{1}, kRequired, kAny, kAny>,
    .stop = guardedSlot<plugin_ops::stop, kNoResult>,
    .getPinName = guardedSlot<plugin_ops::getPinName, uint8_t{1}, kAny, kAny, kRequired>,
    .getInputCount = guardedSlot<le_default::getInputCount, int32_t{0}>,
    .getOutputCount = guardedSlot<le_default::getOutputCount, int32_t{0}>,
    .setInputCount = guardedSlot<plugin_ops::setInputCount, int32_t{0}>,
    .setOutputCount = guardedSlot<le_default::setOutputCount, int32_t{0}>,
    .setParameter = guardedSlot<plugin_ops::setParameter, kNoResult>,
    .getParameter = guardedSlot<plugin_ops::getParameter, int32_t{0}, kAny, kRequired>,
    .getPinFormat = guardedSlot<plugin_ops::getPinFormat, int32_t{-1}, kAny, kAny, kRequired>,
    .getPanelWindow = guardedSlot<plugin_ops::getPanelWindow, nullptr>,
    .reserved14 = guardedSlot<le_default::reserved14, int32_t{0}>,
    .reserved15 = guardedSlot<le_default::reserved15, int32_t{1}>,
    .reserved16 = guardedSlot<le_default::reserved16, int32_t{1}>,
    .saveState = guardedSlot<plugin_ops::saveState, kNoResult>,
    .loadState = guardedSlot<plugin_ops::loadState, kNoResult>,
    .reserved19 = guardedSlot<le_default::reserved19, kNoResult>,
    .onLengthChange = guardedSlot<plugin_ops::onLengthChange, kNoResult>,
    .reserved21 = guardedSlot<le_default::reserved21, kNoResult>,
    .reserved22 = guardedSlot<le_default::reserved22, int32_t{0}>,
    .reserved23 = guardedSlot<le_default::reserved23, int32_t{0}>,
    .reserved24 = guardedSlot<le_default::reserved24, int32_t{0}>,
    .registerParameters = guardedSlot<plugin_ops::registerParameters, kNoResult>,
};
