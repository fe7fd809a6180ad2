#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/module_loader.h"
#include "host/lib/seeded_random.h"
#include "host/validate/validate_options.h"

// The C library's formatting (on mingw its own, which knows %zu and %llu).
#if defined(__MINGW32__)
#define QB_VALIDATE_PRINTF(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define QB_VALIDATE_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#endif

namespace qbvalidate {

// What one group did and found.
struct GroupResult {
    std::string name;
    uint64_t seed = 0;
    uint64_t cases = 0;
    uint64_t blocks = 0;
    double seconds = 0.0;
    uint64_t failureCount = 0;
    std::vector<std::string> failures;  // the first few, for the report
    std::vector<std::string> notes;     // figures and skips worth printing
};

// Handed to every group: the module, the options, the group's own random source, and the
// counters and failure list of its result.
class GroupContext {
  public:
    GroupContext(const qbhost::Module& module, const ValidateOptions& options, GroupResult& result);

    const qbhost::Module& module() const { return module_; }
    const ValidateOptions& options() const { return options_; }
    qbhost::SeededRandom& random() { return random_; }

    // A count scaled by strictness: base at strictness 5, never below 1.
    uint64_t scaled(uint64_t base) const;

    void addCase() { ++result_.cases; }
    void addBlocks(uint64_t count) { result_.blocks += count; }
    // Records a failure; the report keeps the first few of each group.
    void fail(const char* format, ...) QB_VALIDATE_PRINTF(2, 3);
    // True when condition holds; records the failure otherwise.
    bool check(bool condition, const char* format, ...) QB_VALIDATE_PRINTF(3, 4);
    void note(const char* format, ...) QB_VALIDATE_PRINTF(2, 3);
    uint64_t failureCount() const { return result_.failureCount; }

  private:
    const qbhost::Module& module_;
    const ValidateOptions& options_;
    GroupResult& result_;
    qbhost::SeededRandom random_;
};

}  // namespace qbvalidate
