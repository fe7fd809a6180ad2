/*
 * Reports how well several echo cancellers did on one scene, as aligned text or CSV sections, and
 * supplies the ERLE curve over time. printSceneTables takes its columns from sceneSystems and
 * steps through the microphone signal second by second; erleOverall and misalignmentAt compute the
 * cells, and formatDb turns them into text. A value that does not exist travels as nullopt and
 * ends as a dash or an empty CSV cell. The scene's double-talk range also steers the output: with
 * an empty range no stretch counts as silent, and misalignment appears only when the range ends at
 * 0.
 */
#include "host/cli/demo_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/cli/erle_meter.h"
#include "host/lib/echo_scene_builder.h"

// Sums both energies over [begin, end) into a single window and leaves the ratio to
// ErleMeter::erleDb, so these figures follow the same formula as the windows of erleCurve. The
// range is cut to the shorter of the two signals.
std::optional<double> erleOverall(const std::vector<double>& mic, const std::vector<double>& error,
                                  size_t begin, size_t end) {
    ErleMeter::Window window;
    for (size_t i = begin; i < end && i < mic.size() && i < error.size(); ++i) {
        window.targetEnergy += mic[i] * mic[i];
        window.errorEnergy += error[i] * error[i];
        ++window.samples;
    }
    return ErleMeter::erleDb(window);
}

namespace {

constexpr double kSilenceBelowMeanDb = 30.0;

// The end is clamped before the division, so a partial last second is averaged over the samples it
// really has. An empty range gives 0 instead of dividing by zero.
double meanPower(const std::vector<double>& x, size_t begin, size_t end) {
    end = std::min(end, x.size());
    if (begin >= end) return 0.0;
    double energy = 0.0;
    for (size_t i = begin; i < end; ++i) energy += x[i] * x[i];
    return energy / static_cast<double>(end - begin);
}

}  // namespace

bool isSilent(const EchoScene& scene, size_t begin, size_t end) {
    if (scene.doubleTalkEnd <= scene.doubleTalkBegin) return false;
    // The threshold is relative to the whole scene: 30 dB is a power factor of 0.001, so a mean
    // power of 0.01 puts it at 0.00001. The comparison below is strict, so a microphone signal of
    // zeros has threshold 0 and no silent stretch.
    const double threshold =
        meanPower(scene.mic, 0, scene.mic.size()) * std::pow(10.0, -kSilenceBelowMeanDb / 10.0);
    return meanPower(scene.mic, begin, end) < threshold;
}

std::vector<std::optional<double>> erleCurve(const EchoScene& scene,
                                             const std::vector<double>& error, size_t window) {
    ErleMeter meter(window);
    const size_t total = std::min(scene.mic.size(), error.size());
    for (size_t i = 0; i < total; ++i) meter.add(scene.mic[i], error[i]);
    std::vector<std::optional<double>> curve;
    for (size_t w = 0; w < meter.windows().size(); ++w) {
        // Window w must cover the same samples here as in the meter, which is why both use
        // `window`. A silent window is stored as nullopt and not skipped, so that an index into
        // the curve still gives the time.
        const bool silent = isSilent(scene, w * window, (w + 1) * window);
        curve.push_back(silent ? std::nullopt : ErleMeter::erleDb(meter.windows()[w]));
    }
    return curve;
}

namespace {

// The text form is 8 characters wide with or without a value, while CSV leaves the cell empty so
// that a reader sees a missing number and not a dash.
std::string formatDb(const std::optional<double>& value, bool csv) {
    char text[32];
    if (!value) return csv ? "" : "       -";
    if (csv) {
        // 17 significant digits are enough to read the same double back.
        std::snprintf(text, sizeof text, "%.17g", *value);
    } else {
        std::snprintf(text, sizeof text, "%8.2f", *value);
    }
    return text;
}

std::string talkLabel(const EchoScene& scene, size_t begin, size_t end) {
    if (scene.doubleTalkEnd <= scene.doubleTalkBegin) return "";
    // Both ranges are half-open. With double talk over samples 24000 to 40000, the second from
    // 16000 to 32000 overlaps it, but the one that starts at 40000 does not.
    const bool overlaps = begin < scene.doubleTalkEnd && scene.doubleTalkBegin < end;
    return overlaps ? "double talk" : "far end";
}

}  // namespace

// The entries point into `run`, so it must outlive the returned list; do not pass a temporary. The
// order here is the column order of the tables.
std::vector<SceneSystem> sceneSystems(const SceneRun& run) {
    std::vector<SceneSystem> systems = {
        {"module", &run.module, &run.module.misalignmentDb, &run.module.taps},
        {"robust", &run.robust, &run.robust.misalignmentDb, &run.robust.taps}};
    // The null pointers keep the peer out of the misalignment columns and leave its cell empty in
    // the CSV row of final misalignments.
    if (run.peer) systems.push_back({"Speex", &*run.peer, nullptr, nullptr});
    return systems;
}

namespace {

std::string lowerCase(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The misalignment of a system's taps after the block that holds the end of `end` samples.
std::optional<double> misalignmentAt(const SceneSystem& system, size_t end, int32_t blockLength) {
    // The check for an empty list must come first, because size() - 1 below would wrap around.
    if (system.misalignmentDb == nullptr || system.misalignmentDb->empty()) return std::nullopt;
    const auto n = static_cast<size_t>(blockLength);
    // Rounds up to the block holding sample end - 1. With blocks of 256 and end = 16000, (16000 +
    // 255) / 256 - 1 = 62, and block 62 spans samples 15872 to 16127. The minimum keeps the index
    // inside the list when fewer blocks were recorded.
    const size_t block = std::min(system.misalignmentDb->size() - 1, (end + n - 1) / n - 1);
    return (*system.misalignmentDb)[block];
}

}  // namespace

// Writes the per-second table first, then the totals. The CSV branch ends with its own return
// after the summary, cost and taps sections; the text branch continues the same table with two
// more rows. Headers and rows loop over the same two lists, so a column added to one must be added
// to the other.
void printSceneTables(std::FILE* out, const SceneRun& run, int32_t blockLength, double mu,
                      bool csv) {
    const EchoScene& scene = run.scene;
    const auto rate = static_cast<size_t>(scene.sampleRate);
    const size_t total = scene.mic.size();
    // Rounds up, so a partial last second gets its own row: 40000 samples at 16000 Hz give 3 rows,
    // the last covering 8000 samples.
    const size_t seconds = (total + rate - 1) / rate;
    // Misalignment needs a known response to compare with and is reported only for a scene without
    // double talk. Other scenes get a talk column instead.
    const bool identify = !scene.response.empty() && scene.doubleTalkEnd == 0;
    const std::vector<SceneSystem> systems = sceneSystems(run);
    std::vector<const SceneSystem*> withTaps;
    for (const SceneSystem& system : systems) {
        // These pointers refer to elements of `systems`, which must not grow or be reordered from
        // here on.
        if (identify && system.misalignmentDb != nullptr) withTaps.push_back(&system);
    }

    if (csv) {
        std::fprintf(out, "# %s_convergence\nsecond", scene.name.c_str());
        for (const SceneSystem& system : systems) {
            std::fprintf(out, ",erle_%s_db", lowerCase(system.name).c_str());
        }
        for (const SceneSystem* system : withTaps) {
            std::fprintf(out, ",misalignment_%s_db", system->name);
        }
        std::fprintf(out, "%s\n", identify ? "" : ",talk");
    } else {
        std::fprintf(out, "\n%s: %s\n", scene.name.c_str(), run.description.c_str());
        std::fprintf(out,
                     "  %d taps, block %d, mu %.3g; ERLE = 10 log10(target power / error power)\n",
                     blockLength, blockLength, mu);
        std::fprintf(out, "     second");
        for (const SceneSystem& system : systems) std::fprintf(out, "  ERLE %s dB", system.name);
        for (const SceneSystem* system : withTaps) {
            std::fprintf(out, "  misalignment %s dB", system->name);
        }
        std::fprintf(out, "%s\n", identify ? "" : "  talk");
    }
    // Each column as wide as its header, as the text table prints it.
    const auto width = [](const std::string& header) { return static_cast<int>(header.size()); };
    for (size_t s = 0; s < seconds; ++s) {
        const size_t begin = s * rate;
        const size_t end = std::min(total, begin + rate);
        const bool silent = isSilent(scene, begin, end);
        // Silence takes precedence over the double-talk label, and the same flag blanks the ERLE
        // cells of the row.
        const std::string talk = silent ? "silence" : talkLabel(scene, begin, end);
        if (csv) {
            std::fprintf(out, "%zu", s + 1);
        } else {
            std::fprintf(out, "  %9zu", s + 1);
        }
        for (const SceneSystem& system : systems) {
            const auto erle =
                silent ? std::nullopt : erleOverall(scene.mic, system.result->error, begin, end);
            if (csv) {
                std::fprintf(out, ",%s", formatDb(erle, true).c_str());
            } else {
                // The width comes from the header text: "ERLE module dB" has 14 characters, so the
                // 8-character value is padded with 6 spaces on the left.
                std::fprintf(out, "  %*s", width(std::string("ERLE ") + system.name + " dB"),
                             formatDb(erle, false).c_str());
            }
        }
        // The taps as they stand after the block that holds the end of this second.
        for (const SceneSystem* system : withTaps) {
            const auto misalignment = misalignmentAt(*system, end, blockLength);
            if (csv) {
                std::fprintf(out, ",%s", formatDb(misalignment, true).c_str());
            } else {
                std::fprintf(out, "  %*s",
                             width(std::string("misalignment ") + system->name + " dB"),
                             formatDb(misalignment, false).c_str());
            }
        }
        // Has to follow the same condition as the talk header above, or the rows and the header
        // would differ in their number of columns.
        if (!identify) std::fprintf(out, csv ? ",%s" : "  %s", talk.c_str());
        std::fprintf(out, "\n");
    }

    // Counted back from the end, so it is a full second whenever the scene has one. For 40000
    // samples at 16000 Hz it starts at 24000, while the last table row starts at 32000. A shorter
    // scene is taken whole.
    const size_t lastBegin = total > rate ? total - rate : 0;
    if (csv) {
        std::fprintf(out, "# %s_summary\nmeasure", scene.name.c_str());
        for (const SceneSystem& system : systems) {
            std::fprintf(out, ",%s", lowerCase(system.name).c_str());
        }
        std::fprintf(out, "\nerle_whole_db");
        for (const SceneSystem& system : systems) {
            std::fprintf(
                out, ",%s",
                formatDb(erleOverall(scene.mic, system.result->error, 0, total), true).c_str());
        }
        std::fprintf(out, "\nerle_last_second_db");
        for (const SceneSystem& system : systems) {
            std::fprintf(
                out, ",%s",
                formatDb(erleOverall(scene.mic, system.result->error, lastBegin, total), true)
                    .c_str());
        }
        std::fprintf(out, "\n");
        if (identify) {
            std::fprintf(out, "misalignment_final_db");
            // Loops over `systems` and not `withTaps`, because the summary header names every
            // system; one without taps must still fill its column with an empty cell.
            for (const SceneSystem& system : systems) {
                const std::optional<double> final =
                    system.taps != nullptr ? std::optional<double>(qbhost::misalignmentDb(
                                                 *system.taps, scene.response))
                                           : std::nullopt;
                std::fprintf(out, ",%s", formatDb(final, true).c_str());
            }
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "# %s_cost\nmeasure", scene.name.c_str());
        for (const SceneSystem& system : systems) {
            std::fprintf(out, ",%s", lowerCase(system.name).c_str());
        }
        std::fprintf(out, "\nns_per_sample");
        for (const SceneSystem& system : systems) {
            std::fprintf(out, ",%.1f", system.result->nanosecondsPerSample);
        }
        std::fprintf(out, "\n");
        if (identify) {
            std::fprintf(out, "# %s_taps\nindex,true", scene.name.c_str());
            for (const SceneSystem* system : withTaps) std::fprintf(out, ",%s", system->name);
            std::fprintf(out, "\n");
            // The module's tap count sets the number of rows. A response or tap list that is
            // shorter reads as 0 past its end, so no row lacks a cell.
            for (size_t i = 0; i < run.module.taps.size(); ++i) {
                const double h = i < scene.response.size() ? scene.response[i] : 0.0;
                std::fprintf(out, "%zu,%.17g", i, h);
                for (const SceneSystem* system : withTaps) {
                    std::fprintf(out, ",%.17g",
                                 i < system->taps->size() ? (*system->taps)[i] : 0.0);
                }
                std::fprintf(out, "\n");
            }
        }
        return;
    }
    // Two spaces and a 9-character field match the 11 characters of the second column, which keeps
    // the values under their headers.
    std::fprintf(out, "  %-9s", "whole");
    for (const SceneSystem& system : systems) {
        std::fprintf(
            out, "  %*s", width(std::string("ERLE ") + system.name + " dB"),
            formatDb(erleOverall(scene.mic, system.result->error, 0, total), false).c_str());
    }
    for (const SceneSystem* system : withTaps) {
        // Measured from the final taps against the true response, not read from the per-block list
        // used in the rows above.
        std::fprintf(
            out, "  %*s", width(std::string("misalignment ") + system->name + " dB"),
            formatDb(qbhost::misalignmentDb(*system->taps, scene.response), false).c_str());
    }
    std::fprintf(out, "\n  %-9s", "ns/sample");
    for (const SceneSystem& system : systems) {
        // The cost borrows the width of the ERLE columns, since it too has one value per system;
        // the misalignment columns stay blank in this row.
        std::fprintf(out, "  %*.1f", width(std::string("ERLE ") + system.name + " dB"),
                     system.result->nanosecondsPerSample);
    }
    std::fprintf(out, "\n");
}
