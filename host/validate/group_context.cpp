/*
 * Turns what a group reports into its GroupResult: every failure is counted but only the first
 * twelve keep their text, while notes are kept without limit.
 */
#include "host/validate/group_context.h"

#include <cstdarg>
#include <cstdio>

namespace qbvalidate {

namespace {

constexpr size_t kKeptFailures = 12;

std::string formatted(const char* format, va_list args) {
    // Longer text is cut to 1023 characters and still terminated.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace

GroupContext::GroupContext(const qbhost::Module& module, const ValidateOptions& options,
                           GroupResult& result)
    : module_(module), options_(options), result_(result), random_(result.seed) {}

uint64_t GroupContext::scaled(uint64_t base) const {
    // Multiplied before dividing, so little is lost to truncation: base 48 at strictness 1 gives
    // 9, base 3 gives 0 and is raised to 1.
    const uint64_t count = base * static_cast<uint64_t>(options_.strictness) / 5;
    return count == 0 ? 1 : count;
}

void GroupContext::fail(const char* format, ...) {
    ++result_.failureCount;
    if (result_.failures.size() >= kKeptFailures) return;
    va_list args;
    va_start(args, format);
    result_.failures.push_back(formatted(format, args));
    va_end(args);
}

bool GroupContext::check(bool condition, const char* format, ...) {
    if (condition) return true;
    // Repeats the steps of fail, since variadic arguments cannot be handed on to it.
    ++result_.failureCount;
    if (result_.failures.size() < kKeptFailures) {
        va_list args;
        va_start(args, format);
        result_.failures.push_back(formatted(format, args));
        va_end(args);
    }
    return false;
}

void GroupContext::note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    result_.notes.push_back(formatted(format, args));
    va_end(args);
}

}  // namespace qbvalidate
