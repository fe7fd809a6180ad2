/*
 * Runs the selected test groups one after another against a module and prints a report as it goes.
 * The table of groups gives the order, the names that can be selected and, through those names,
 * the seeds. runValidation picks the groups, prints the header, lets a group fill its own
 * GroupResult through a GroupContext, prints that result and keeps it for the totals. A group's
 * failures do not stop the groups after it.
 */
#include "host/validate/validator.h"

#include <chrono>
#include <string>
#include <vector>

#include "host/validate/allocation_counter.h"
#include "host/validate/panel_access.h"
#include "host/validate/validation_groups.h"

namespace qbvalidate {

namespace {

using GroupFunction = void (*)(GroupContext&);

struct Group {
    const char* name;
    GroupFunction run;
};

// The order here is the order of running. A name is also part of its group's seed, so renaming a
// group changes its inputs, while moving it does not.
const Group kGroups[] = {
    {"open-close", &runOpenCloseGroup},  {"slot-edges", &runSlotEdgesGroup},
    {"block-grid", &runBlockGridGroup},  {"run-protocol", &runRunProtocolGroup},
    {"automation", &runAutomationGroup}, {"saved-state", &runSavedStateGroup},
    {"non-finite", &runNonFiniteGroup},  {"allocation", &runAllocationGroup},
};

// Each group's seed depends only on the run's seed and the group's name, so one group can be
// rerun alone with the same inputs.
uint64_t groupSeed(uint64_t seed, const char* name) {
    uint64_t hash = 1469598103934665603ull;
    for (const char* p = name; *p != '\0'; ++p) {
        // The cast makes the hash the same whether char is signed or not; the multiplication wraps
        // modulo 2^64 by design of unsigned arithmetic.
        hash = (hash ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
    }
    return qbhost::SeededRandom(seed ^ hash).next();
}

}  // namespace

std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    for (const Group& group : kGroups) names.emplace_back(group.name);
    return names;
}

// Returns the number of failures, 0 for a pass, or -1 when onlyGroup names no group; in that case
// nothing has been printed.
long runValidation(const qbhost::Module& module, const ValidateOptions& options, std::FILE* out) {
    std::vector<const Group*> selected;
    for (const Group& group : kGroups) {
        if (options.onlyGroup.empty() || options.onlyGroup == group.name)
            selected.push_back(&group);
    }
    if (selected.empty()) return -1;

    std::fprintf(out, "validating %s: seed %llu, strictness %d\n", module.path().c_str(),
                 static_cast<unsigned long long>(options.seed), options.strictness);
    if (options.panel != nullptr) {
        std::fprintf(out, "panel: %s\n", options.panel->description());
    } else {
        std::fprintf(out, "panel: not reachable, panel actions skipped (%s)\n",
                     options.panelNote.c_str());
    }
    // Done once, ahead of the groups. A false result changes the line printed here but does not
    // stop the run.
    const bool counting = watchModuleAllocations(module);
    std::fprintf(out, "allocation count: %s\n",
                 counting ? allocationCountingMethod() : "not available for this module");

    std::vector<GroupResult> results;
    for (const Group* group : selected) {
        // A fresh result and context for the group, so no counts carry over from the one before.
        GroupResult result;
        result.name = group->name;
        result.seed = groupSeed(options.seed, group->name);
        GroupContext context(module, options, result);
        const auto begin = std::chrono::steady_clock::now();
        group->run(context);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The seed shown is the derived one. To repeat a group, give the run's seed and the
        // group's name again; the derived seed passed as the run's seed would be hashed once more
        // and give other inputs.
        std::fprintf(out, "  %-13s %8llu cases %9llu blocks %8.2f s  seed %-20llu %s\n",
                     result.name.c_str(), static_cast<unsigned long long>(result.cases),
                     static_cast<unsigned long long>(result.blocks), result.seconds,
                     static_cast<unsigned long long>(result.seed),
                     result.failureCount == 0 ? "ok" : "FAILED");
        for (const std::string& note : result.notes)
            std::fprintf(out, "      note: %s\n", note.c_str());
        for (const std::string& failure : result.failures) {
            std::fprintf(out, "      FAIL: %s\n", failure.c_str());
        }
        // The list may hold fewer texts than there were failures: with 25 counted and 20 kept,
        // this prints "and 5 more failures".
        if (result.failureCount > result.failures.size()) {
            std::fprintf(
                out, "      ... and %llu more failures\n",
                static_cast<unsigned long long>(result.failureCount - result.failures.size()));
        }
        // Flushed after every group, so the finished results are already out if a later group
        // crashes the process.
        std::fflush(out);
        // The move empties the result, so it comes after the last print that reads it.
        results.push_back(std::move(result));
    }

    uint64_t cases = 0;
    uint64_t blocks = 0;
    uint64_t failures = 0;
    double seconds = 0.0;
    for (const GroupResult& result : results) {
        cases += result.cases;
        blocks += result.blocks;
        failures += result.failureCount;
        // The total is the sum of the groups' own times, without the printing between them.
        seconds += result.seconds;
    }
    std::fprintf(
        out, "%zu groups, %llu cases, %llu blocks, %.2f s: %s (seed %llu)\n", results.size(),
        static_cast<unsigned long long>(cases), static_cast<unsigned long long>(blocks), seconds,
        failures == 0 ? "passed" : "FAILED", static_cast<unsigned long long>(options.seed));
    if (failures != 0) {
        std::fprintf(out, "%llu failures\n", static_cast<unsigned long long>(failures));
    }
    return static_cast<long>(failures);
}

}  // namespace qbvalidate
