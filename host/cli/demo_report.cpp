#include "demo_report.h"

#include <algorithm>
#include <cmath>

#include "erle_meter.h"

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
        const bool silent = isSilent(scene, w * window, (w + 1) * window);
        curve.push_back(silent ? std::nullopt : ErleMeter::erleDb(meter.windows()[w]));
    }
    return curve;
}

namespace {

std::string formatDb(const std::optional<double>& value, bool csv) {
    char text[32];
    if (!value) return csv ? "" : "       -";
    if (csv) {
        std::snprintf(text, sizeof text, "%.17g", *value);
    } else {
        std::snprintf(text, sizeof text, "%8.2f", *value);
    }
    return text;
}

std::string talkLabel(const EchoScene& scene, size_t begin, size_t end) {
    if (scene.doubleTalkEnd <= scene.doubleTalkBegin) return "";
    const bool overlaps = begin < scene.doubleTalkEnd && scene.doubleTalkBegin < end;
    return overlaps ? "double talk" : "far end";
}

}  // namespace

void printSceneTables(std::FILE* out, const SceneRun& run, int32_t blockLength, double mu,
                      bool csv) {
    const EchoScene& scene = run.scene;
    const auto rate = static_cast<size_t>(scene.sampleRate);
    const size_t total = scene.mic.size();
    const size_t seconds = (total + rate - 1) / rate;
    const bool identify = !scene.response.empty() && scene.doubleTalkEnd == 0;
    const bool peer = run.peer.has_value();

    if (csv) {
        std::fprintf(out, "# %s_convergence\n", scene.name.c_str());
        std::fprintf(out, "second,erle_module_db%s%s%s\n", peer ? ",erle_speex_db" : "",
                     identify ? ",misalignment_module_db" : "", identify ? "" : ",talk");
    } else {
        std::fprintf(out, "\n%s: %s\n", scene.name.c_str(), run.description.c_str());
        std::fprintf(out,
                     "  %d taps, block %d, mu %.3g; ERLE = 10 log10(target power / error power)\n",
                     blockLength, blockLength, mu);
        std::fprintf(out, "     second  ERLE module dB%s%s%s\n", peer ? "  ERLE Speex dB" : "",
                     identify ? "  misalignment module dB" : "", identify ? "" : "  talk");
    }
    for (size_t s = 0; s < seconds; ++s) {
        const size_t begin = s * rate;
        const size_t end = std::min(total, begin + rate);
        const bool silent = isSilent(scene, begin, end);
        const auto moduleErle =
            silent ? std::nullopt : erleOverall(scene.mic, run.module.error, begin, end);
        const auto peerErle =
            (silent || !peer) ? std::nullopt : erleOverall(scene.mic, run.peer->error, begin, end);
        // The taps as they stand after the block that holds the end of this second.
        std::optional<double> misalignment;
        if (identify && !run.module.misalignmentDb.empty()) {
            const size_t block = std::min(
                run.module.misalignmentDb.size() - 1,
                (end + static_cast<size_t>(blockLength) - 1) / static_cast<size_t>(blockLength) -
                    1);
            misalignment = run.module.misalignmentDb[block];
        }
        const std::string talk = silent ? "silence" : talkLabel(scene, begin, end);
        if (csv) {
            std::fprintf(out, "%zu,%s", s + 1, formatDb(moduleErle, true).c_str());
            if (peer) std::fprintf(out, ",%s", formatDb(peerErle, true).c_str());
            if (identify) std::fprintf(out, ",%s", formatDb(misalignment, true).c_str());
            if (!identify) std::fprintf(out, ",%s", talk.c_str());
            std::fprintf(out, "\n");
        } else {
            std::fprintf(out, "  %9zu  %14s", s + 1, formatDb(moduleErle, false).c_str());
            if (peer) std::fprintf(out, "  %13s", formatDb(peerErle, false).c_str());
            if (identify) std::fprintf(out, "  %22s", formatDb(misalignment, false).c_str());
            if (!identify) std::fprintf(out, "  %s", talk.c_str());
            std::fprintf(out, "\n");
        }
    }

    const auto moduleAll = erleOverall(scene.mic, run.module.error, 0, total);
    const auto peerAll = peer ? erleOverall(scene.mic, run.peer->error, 0, total) : std::nullopt;
    const size_t lastBegin = total > rate ? total - rate : 0;
    const auto moduleLast = erleOverall(scene.mic, run.module.error, lastBegin, total);
    const auto peerLast =
        peer ? erleOverall(scene.mic, run.peer->error, lastBegin, total) : std::nullopt;
    if (csv) {
        std::fprintf(out, "# %s_summary\n", scene.name.c_str());
        std::fprintf(out, "measure,module%s\n", peer ? ",speex" : "");
        std::fprintf(out, "erle_whole_db,%s%s%s\n", formatDb(moduleAll, true).c_str(),
                     peer ? "," : "", peer ? formatDb(peerAll, true).c_str() : "");
        std::fprintf(out, "erle_last_second_db,%s%s%s\n", formatDb(moduleLast, true).c_str(),
                     peer ? "," : "", peer ? formatDb(peerLast, true).c_str() : "");
        if (identify) {
            std::fprintf(out, "misalignment_final_db,%s%s\n",
                         formatDb(misalignmentDb(run.module.taps, scene.response), true).c_str(),
                         peer ? "," : "");
        }
        std::fprintf(out, "# %s_cost\n", scene.name.c_str());
        std::fprintf(out, "measure,module%s\n", peer ? ",speex" : "");
        std::fprintf(out, "ns_per_sample,%.1f", run.module.nanosecondsPerSample);
        if (peer) std::fprintf(out, ",%.1f", run.peer->nanosecondsPerSample);
        std::fprintf(out, "\n");
        if (identify) {
            std::fprintf(out, "# %s_taps\n", scene.name.c_str());
            std::fprintf(out, "index,true,module\n");
            for (size_t i = 0; i < run.module.taps.size(); ++i) {
                const double h = i < scene.response.size() ? scene.response[i] : 0.0;
                std::fprintf(out, "%zu,%.17g,%.17g\n", i, h, run.module.taps[i]);
            }
        }
        return;
    }
    std::fprintf(out, "  %-9s  %14s", "whole", formatDb(moduleAll, false).c_str());
    if (peer) std::fprintf(out, "  %13s", formatDb(peerAll, false).c_str());
    if (identify) {
        std::fprintf(out, "  %22s",
                     formatDb(misalignmentDb(run.module.taps, scene.response), false).c_str());
    }
    std::fprintf(out, "\n  %-9s  %14.1f", "ns/sample", run.module.nanosecondsPerSample);
    if (peer) std::fprintf(out, "  %13.1f", run.peer->nanosecondsPerSample);
    std::fprintf(out, "\n");
}
