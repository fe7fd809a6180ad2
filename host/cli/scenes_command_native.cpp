/*
 * Compares three cancellers on each selected speech scene: the engine under two step controls, and
 * Speex. For each scene the command optionally writes the signals out, runs the cancellers in a
 * fixed order, and turns their error signals into SceneFigures. The rows are collected for all
 * selected scenes before printJson or printTables shows them, so a failed write ends the command
 * without a report. The collected rows point into the scene set, which therefore has to stay in
 * place until printing is done.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/filter_limits.h"
#include "host/cli/engine_scene.h"
#include "host/cli/json_writer.h"
#include "host/cli/scene_metrics.h"
#include "host/cli/scenes_command.h"
#include "host/cli/speech_scenes.h"
#include "host/cli/speex_peer.h"

namespace {

// One canceller's result on one scene. The reset counters come from the engine runs and stay 0 in
// the Speex row.
struct CancellerRow {
    std::string name;
    SceneFigures figures;
    double nanosecondsPerSample = 0.0;
    uint64_t selfResets = 0;
    uint64_t backgroundResets = 0;
};

struct SceneRows {
    // Points into the scene set held by runScenesCommand and is not owned; the set must outlive
    // these rows and must not be resized meanwhile.
    const EchoScene* scene = nullptr;
    std::string description;
    std::vector<CancellerRow> rows;
};

// Writes one mono WAV file of 64-bit floating-point samples, so the signal is not rounded to 16
// bits on the way out.
bool writeSignal(const std::string& path, const std::vector<double>& signal, int sampleRate,
                 std::string* error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle to ask after a failed open; sf_strerror then takes null and describes the
    // last such failure.
    if (file == nullptr) {
        *error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(signal.size());
    // A short count means that not all samples got out, for instance on a full disk. The file is
    // closed in either case before the result is reported.
    const bool written = sf_writef_double(file, signal.data(), frames) == frames;
    sf_close(file);
    if (!written) *error = path + ": not all samples could be written";
    return written;
}

// far.wav, mic.wav, echo.wav, near.wav, noise.wav, response.wav (and response-after.wav) in a
// folder named after the scene.
bool writeScene(const std::string& folder, const EchoScene& scene, std::string* error) {
    const std::filesystem::path path = std::filesystem::path(folder) / scene.name;
    std::error_code ec;
    // A folder that already exists is not an error, so a repeated run writes over the earlier
    // files.
    std::filesystem::create_directories(path, ec);
    if (ec) {
        *error = path.string() + ": " + ec.message();
        return false;
    }
    const std::pair<const char*, const std::vector<double>*> signals[] = {
        {"far.wav", &scene.farEnd},
        {"mic.wav", &scene.mic},
        {"echo.wav", &scene.echo},
        {"near.wav", &scene.nearEnd},
        {"noise.wav", &scene.noise},
        {"response.wav", &scene.response},
        {"response-after.wav", &scene.responseAfterChange},
    };
    for (const auto& [name, signal] : signals) {
        // Scenes without a given signal, such as one whose path does not change, get no file for
        // it. One from an earlier run is left where it is.
        if (signal->empty()) continue;
        if (!writeSignal((path / name).string(), *signal, scene.sampleRate, error)) return false;
    }
    return true;
}

// Shows NaN and infinity as "-", so a figure that could not be measured still fills its column.
// The format must take exactly one double.
std::string cell(double value, const char* format) {
    if (!std::isfinite(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Prints a detailed table per scene, then the last-seconds figure of the speech scenes side by
// side with a median per canceller, and finally the identification scenes, which stay out of that
// median.
void printTables(std::FILE* out, const std::vector<SceneRows>& scenes, double mu) {
    std::fprintf(out, "step size %.4g, each scene at its own filter length; Speex: frames of %d\n",
                 mu, kSpeexFrame);
    for (const SceneRows& scene : scenes) {
        std::fprintf(out, "\n%s: %s\n", scene.scene->name.c_str(), scene.description.c_str());
        std::fprintf(out, "  %-8s %12s %11s %16s %14s %12s %10s\n", "", "last 5 s dB", "to 20 dB s",
                     "misalignment dB", "after talk dB", "in talk dB", "ns/sample");
        for (const CancellerRow& row : scene.rows) {
            const SceneFigures& f = row.figures;
            std::fprintf(
                out, "  %-8s %12s %11s %16s %14s %12s %10s\n", row.name.c_str(),
                cell(f.lastSecondsDb, "%.1f").c_str(), cell(f.timeTo20DbSeconds, "%.1f").c_str(),
                cell(f.misalignmentDb, "%.1f").c_str(), cell(f.afterTalkDb, "%.1f").c_str(),
                cell(f.residualInTalkDb, "%.1f").c_str(),
                cell(row.nanosecondsPerSample, "%.1f").c_str());
        }
    }
    std::fprintf(out, "\necho reduction over the last 5 s of the speech scenes, dB\n  %-18s",
                 "scene");
    // The first scene's rows supply the headings for all scenes. This relies on runScenesCommand
    // adding the cancellers in the same order each time, so that index c means the same one
    // throughout.
    const std::vector<CancellerRow>& names = scenes.front().rows;
    for (const CancellerRow& row : names) std::fprintf(out, " %8s", row.name.c_str());
    std::fprintf(out, "\n");
    // One list per canceller, filled while the rows are printed and reduced to its median
    // afterwards.
    std::vector<std::vector<double>> columns(names.size());
    for (const SceneRows& scene : scenes) {
        if (scene.scene->identification) continue;
        std::fprintf(out, "  %-18s", scene.scene->name.c_str());
        for (size_t c = 0; c < scene.rows.size(); ++c) {
            std::fprintf(out, " %8s", cell(scene.rows[c].figures.lastSecondsDb, "%.1f").c_str());
            columns[c].push_back(scene.rows[c].figures.lastSecondsDb);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "  %-18s", "median");
    for (const auto& column : columns) {
        std::fprintf(out, " %8s", cell(median(column), "%.1f").c_str());
    }
    std::fprintf(out, "\n\nidentification (white noise): last 5 s dB / misalignment dB\n");
    // A second pass over the same scenes picks out those the table above skipped.
    for (const SceneRows& scene : scenes) {
        if (!scene.scene->identification) continue;
        std::fprintf(out, "  %-18s", scene.scene->name.c_str());
        for (const CancellerRow& row : scene.rows) {
            const std::string figures = cell(row.figures.lastSecondsDb, "%.1f") + " / " +
                                        cell(row.figures.misalignmentDb, "%.1f");
            std::fprintf(out, " %14s", figures.c_str());
        }
        std::fprintf(out, "\n");
    }
}

// Writes the scenes in one list with an "identification" flag instead of separate tables, and
// leaves medians to the reader. It also carries the reset counters, which the text tables omit.
void printJson(std::FILE* out, const std::vector<SceneRows>& scenes, double mu) {
    JsonWriter json;
    json.beginObject();
    json.number("mu", mu);
    json.integer("speex_frame", kSpeexFrame);
    json.beginArray("scenes");
    for (const SceneRows& scene : scenes) {
        json.beginObject();
        json.text("name", scene.scene->name);
        json.text("description", scene.description);
        json.integer("sample_rate", scene.scene->sampleRate);
        json.integer("taps", scene.scene->taps);
        json.boolean("identification", scene.scene->identification);
        json.beginArray("cancellers");
        for (const CancellerRow& row : scene.rows) {
            const SceneFigures& f = row.figures;
            json.beginObject();
            json.text("name", row.name);
            json.number("last_5s_db", f.lastSecondsDb);
            json.number("time_to_20db_s", f.timeTo20DbSeconds);
            json.number("misalignment_db", f.misalignmentDb);
            json.number("after_talk_db", f.afterTalkDb);
            json.number("residual_in_talk_db", f.residualInTalkDb);
            json.number("ns_per_sample", row.nanosecondsPerSample);
            json.integer("self_resets", static_cast<long long>(row.selfResets));
            json.integer("background_resets", static_cast<long long>(row.backgroundResets));
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    std::fprintf(out, "%s\n", json.document().c_str());
}

}  // namespace

int runScenesCommand(const ScenesOptions& options, std::FILE* out) {
    // The command line checked the step size and the scene names.
    SpeechSceneSet set = speechScenes();
    // Notes about missing speech go to stderr, which keeps them out of the report and leaves the
    // JSON parseable.
    for (const std::string& note : set.notes) std::fprintf(stderr, "note: %s\n", note.c_str());
    std::vector<SceneRows> results;
    for (size_t i = 0; i < set.scenes.size(); ++i) {
        const EchoScene& scene = set.scenes[i];
        // An empty selection means all scenes; otherwise the name must match exactly.
        if (!options.only.empty() &&
            std::find(options.only.begin(), options.only.end(), scene.name) == options.only.end()) {
            continue;
        }
        std::string error;
        // Writing comes before the cancellers run, so an unusable folder is noticed before time is
        // spent on the scene.
        if (!options.writeFolder.empty() && !writeScene(options.writeFolder, scene, &error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
        SceneRows rows;
        rows.scene = &scene;
        // Descriptions are matched to scenes by index, so the two lists must keep the same order.
        rows.description = set.descriptions[i];
        // Both engine rows use the same step size, length and block; only the step control differs
        // between them.
        for (const auto& [name, control] :
             {std::pair{"module", StepControl::Module}, std::pair{"robust", StepControl::Robust}}) {
            // Zero selects the whole filter length, and a longer block is cut to it. With 1024
            // taps, 0 gives 1024, 256 stays 256 and 4096 becomes 1024.
            const int32_t block =
                std::min(options.block == 0 ? scene.taps : options.block, scene.taps);
            const EngineResult run =
                runEngineOnScene(scene, scene.taps, block, options.mu, control);
            rows.rows.push_back({name, sceneFigures(scene, run.error, run.taps),
                                 run.nanosecondsPerSample, run.selfResets, run.backgroundResets});
        }
        const CancellerResult speex = runSpeexOnScene(scene, scene.taps);
        // No taps are passed for Speex, so its misalignment is NaN and appears as "-" in the
        // tables.
        rows.rows.push_back(
            {"Speex", sceneFigures(scene, speex.error, {}), speex.nanosecondsPerSample, 0});
        results.push_back(std::move(rows));
    }
    if (options.json) {
        printJson(out, results, options.mu);
    } else {
        printTables(out, results, options.mu);
    }
    return 0;
}
