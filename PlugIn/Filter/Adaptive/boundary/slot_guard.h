#pragma once

// The guard every slot of an effect's table of operations is entered through. The host calls
// the slots as plain functions of its own compiler; a C++ exception that left one would unwind
// into frames that know nothing of it. The guard therefore
//   - checks the object and the pointer arguments that an operation cannot do without, and
//     answers with the slot's safe result instead of calling the operation when one is null;
//   - passes the pointers that the protocol allows to be null through unchanged (a null control
//     byte, a null pin format, a null parameter value have a meaning the operation gives them);
//   - catches every exception the operation lets out and answers with the same safe result.
// The safe result is the slot's "nothing done" answer, listed beside each slot in le_effect.h.
// When an operation throws part-way, what it did before the throw stays done: the guard
// undoes nothing, it only keeps the failure on this side of the boundary.
//
// Use, where a table is built:
//   .getParameter = guardedSlot<plugin_ops::getParameter, int32_t{0}, Arg::Any, Arg::Required>,
//   .start = guardedSlot<plugin_ops::start, kNoResult>,
// One rule per argument after the object (none at all: every argument passes unchecked).

#include <cstdint>
#include <type_traits>

#if defined(__GLIBCXX__) && !defined(_WIN32)
#include <cxxabi.h>
#define QB_SLOT_GUARD_FORCED_UNWIND 1
#else
#define QB_SLOT_GUARD_FORCED_UNWIND 0
#endif

#include "boundary/calling_convention.h"

struct LEEffect;

namespace slot_guard {

// What the guard checks of one argument.
enum class Arg {
    Any,       // passed as it comes (integers, and pointers the protocol allows to be null)
    Required,  // a pointer the operation needs: null answers with the safe result
};

// The safe result of a slot that returns nothing.
struct NoResult {};

template <Arg rule, typename T>
constexpr bool admits(T value) {
    if constexpr (rule == Arg::Required && std::is_pointer_v<T>) {
        return value != nullptr;
    } else {
        static_assert(rule == Arg::Any, "Arg::Required applies to pointer arguments only");
        return true;
    }
}

template <typename Result, auto safe>
Result safeResult() {
    if constexpr (std::is_void_v<Result>) {
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(safe)>, NoResult>,
                      "a slot without a result takes kNoResult as its safe result");
    } else {
        static_assert(!std::is_same_v<std::remove_cvref_t<decltype(safe)>, NoResult>,
                      "a slot with a result needs a safe result of its own");
        return static_cast<Result>(safe);
    }
}

// Runs op under the guard: the rules of its arguments first, then op, any exception caught.
template <typename Result, auto op, auto safe, Arg... rules, typename... Args>
Result enter(LEEffect* self, Args... args) {
    static_assert(sizeof...(rules) == 0 || sizeof...(rules) == sizeof...(Args),
                  "one rule per argument after the object, or none");
    if (self == nullptr) return safeResult<Result, safe>();
    if constexpr (sizeof...(rules) != 0) {
        if (!(admits<rules>(args) && ...)) return safeResult<Result, safe>();
    }
    try {
        return op(self, args...);
#if QB_SLOT_GUARD_FORCED_UNWIND
    } catch (abi::__forced_unwind&) {
        // A cancelled host thread unwinds through here; it must go on unwinding.
        throw;
#endif
    } catch (...) {
        return safeResult<Result, safe>();
    }
}

template <typename Op>
struct StdcallSlot;

// The slots after the destructor: stdcall, the object first.
template <typename Result, typename... Args>
struct StdcallSlot<Result(QB_STDCALL*)(LEEffect*, Args...)> {
    template <auto op, auto safe, Arg... rules>
    static Result QB_STDCALL entry(LEEffect* self, Args... args) {
        return enter<Result, op, safe, rules...>(self, args...);
    }
};

// Slot 0, the deleting destructor, in the compiler's member convention. Destructors are
// noexcept: an exception inside the object's own destructor ends the process before the guard
// sees it, so they must not throw; the guard covers the slot function around them.
template <void(QB_THISCALL* op)(LEEffect*, uint32_t)>
void QB_THISCALL destructorEntry(LEEffect* self, uint32_t flags) {
    enter<void, op, NoResult{}>(self, flags);
}

}  // namespace slot_guard

inline constexpr slot_guard::NoResult kNoResult{};

// The guarded entry of a stdcall slot whose operation is op; see the top of this file.
template <auto op, auto safe, slot_guard::Arg... rules>
inline constexpr auto guardedSlot =
    &slot_guard::StdcallSlot<decltype(op)>::template entry<op, safe, rules...>;

// The guarded entry of the destructor slot.
template <void(QB_THISCALL* op)(LEEffect*, uint32_t)>
inline constexpr auto guardedDestructor = &slot_guard::destructorEntry<op>;
