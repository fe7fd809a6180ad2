#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "host/cli/demo_picture.h"
#include "host/cli/output_files.h"
#include "host/cli/private_folder.h"
#include "host/cli/signal_cleanup.h"

namespace {

// The picture's ERLE curves use windows of an eighth of a second.
constexpr int kCurveWindowsPerSecond = 8;
// One colour per system in every panel.
constexpr const char* kModuleColour = "#7b3294";
constexpr const char* kSpeexColour = "#1b7837";
constexpr const char* kRobustColour = "#e66101";
constexpr const char* kReferenceColour = "#999999";
// Taps below this magnitude are drawn at its level (an exact zero has no decibels).
constexpr double kTapFloor = 1e-7;

std::string number(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", *value);
    return text;
}

std::string tapDecibels(double value) {
    return number(20.0 * std::log10(std::max(std::abs(value), kTapFloor)));
}

std::string colour(const char* rgb) {
    return std::string(" lc rgb '") + rgb + "'";
}

double duration(const SceneRun& run) {
    return static_cast<double>(run.scene.mic.size()) / run.scene.sampleRate;
}

std::string erleData(const SceneRun& run) {
    const size_t window = static_cast<size_t>(run.scene.sampleRate / kCurveWindowsPerSecond);
    const auto module = erleCurve(run.scene, run.module.error, window);
    const auto peer = run.peer ? erleCurve(run.scene, run.peer->error, window)
                               : std::vector<std::optional<double>>(module.size());
    const auto robust = erleCurve(run.scene, run.robust.error, window);
    std::ostringstream out;
    for (size_t i = 0; i < module.size(); ++i) {
        const double t = (static_cast<double>(i) + 0.5) / kCurveWindowsPerSecond;
        out << t << ' ' << number(module[i]) << ' '
            << number(i < peer.size() ? peer[i] : std::nullopt) << ' '
            << number(i < robust.size() ? robust[i] : std::nullopt) << '\n';
    }
    return out.str();
}

std::string misalignmentData(const SceneRun& run, int blockLength) {
    std::ostringstream out;
    for (size_t b = 0; b < run.module.misalignmentDb.size(); ++b) {
        const double t =
            static_cast<double>((b + 1) * static_cast<size_t>(blockLength)) / run.scene.sampleRate;
        const auto robust = b < run.robust.misalignmentDb.size()
                                ? std::optional<double>(run.robust.misalignmentDb[b])
                                : std::nullopt;
        out << t << ' ' << number(run.module.misalignmentDb[b]) << ' ' << number(robust) << '\n';
    }
    return out.str();
}

// Per tap, in dB: the true response |h| and what the module's and the robust filter's taps miss
// of it, |w - h|.
std::string tapsData(const SceneRun& run) {
    std::ostringstream out;
    for (size_t i = 0; i < run.module.taps.size(); ++i) {
        const double h = i < run.scene.response.size() ? run.scene.response[i] : 0.0;
        const double w = run.module.taps[i];
        const double robust = i < run.robust.taps.size() ? run.robust.taps[i] : 0.0;
        out << i << ' ' << tapDecibels(h) << ' ' << tapDecibels(w - h) << ' '
            << tapDecibels(robust - h) << '\n';
    }
    return out.str();
}

// A peak level in dB of full scale, with digital silence at the bottom of the plot.
std::string decibels(double peak) {
    return number(20.0 * std::log10(std::max(peak, 1e-5)));
}

// Peak envelopes of the microphone signal and every error, 20 ms per point.
std::string envelopeData(const SceneRun& run) {
    const size_t step = static_cast<size_t>(run.scene.sampleRate / 50);
    std::ostringstream out;
    for (size_t begin = 0; begin < run.scene.mic.size(); begin += step) {
        const size_t end = std::min(run.scene.mic.size(), begin + step);
        double mic = 0.0, module = 0.0, peer = 0.0, robust = 0.0;
        for (size_t i = begin; i < end; ++i) {
            mic = std::max(mic, std::abs(run.scene.mic[i]));
            module = std::max(module, std::abs(run.module.error[i]));
            if (run.peer) peer = std::max(peer, std::abs(run.peer->error[i]));
            robust = std::max(robust, std::abs(run.robust.error[i]));
        }
        out << static_cast<double>(begin) / run.scene.sampleRate << ' ' << decibels(mic) << ' '
            << decibels(module) << ' ' << (run.peer ? decibels(peer) : "NaN") << ' '
            << decibels(robust) << '\n';
    }
    return out.str();
}

// The script and its data live in a private folder under fixed names, and gnuplot runs there:
// no name the user gives (the picture's path, TMPDIR) ever reaches the script, so none can be
// read as a command, whatever it holds (quotes, backquotes, newlines).
constexpr const char* kScript = "demo.gp";
constexpr const char* kLog = "gnuplot.log";
constexpr const char* kPicture = "demo.png";

// Runs gnuplot on the script inside the folder, its error output into the log, without a shell.
// The exit status (-1 when a signal ended it), or none and the reason in *error when gnuplot
// could not be started.
std::optional<int> runGnuplot(PrivateFolder& folder, std::string* error) {
    const int log = folder.createFile(kLog, error);
    if (log < 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, folder.fd());
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    std::string program = "gnuplot";
    std::string script = kScript;
    char* argv[] = {program.data(), script.data(), nullptr};
    pid_t child = 0;
    int started = 0;
    {
        // The child is recorded before any stop signal can come, and starts with the mask
        // this program had.
        const StopSignalsHeld held;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setsigmask(&attributes, &held.previousMask());
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        started = posix_spawnp(&child, "gnuplot", &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        if (started == 0) setChildToStop(child);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(log);
    if (started != 0) {
        *error = std::string("cannot start gnuplot: ") + std::strerror(started);
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    setChildToStop(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool drawDemoPicture(const std::string& path, const SceneRun* identify, const SceneRun* speech,
                     std::string* error) {
    // From here on a signal that ends the program takes the scratch files with it.
    installStopHandlers(StopMode::AtOnce);
    auto folder = PrivateFolder::create("quenbar-demo-", error);
    if (!folder) return false;
    const int panels = (identify ? 2 : 0) + (speech ? 2 : 0);
    std::ostringstream script;
    // Legends sit below their panels, clear of the curves; time axes end with the data.
    script << "set terminal pngcairo size 1400," << (panels > 2 ? 1100 : 580) << " font 'Sans,10'\n"
           << "set output '" << kPicture << "'\n"
           << "set datafile missing 'NaN'\n"
           << "set grid\nset key outside below center horizontal\n"
           << "set multiplot layout " << (panels > 2 ? 2 : 1) << ",2\n";
    const std::string module = colour(kModuleColour);
    const std::string speex = colour(kSpeexColour);
    const std::string robust = colour(kRobustColour);
    const std::string reference = colour(kReferenceColour);
    if (identify) {
        const int n = static_cast<int>(identify->module.taps.size());
        if (!folder->writeFile("identify_erle.dat", erleData(*identify), error) ||
            !folder->writeFile("identify_misalignment.dat", misalignmentData(*identify, n),
                               error) ||
            !folder->writeFile("identify_taps.dat", tapsData(*identify), error)) {
            return false;
        }
        script << "set title 'Scene 1: identifying a room response (white noise)'\n"
               << "set xlabel 'time [s]'\nset ylabel 'dB'\nset yrange [-60:50]\n"
               << "set xrange [0:" << duration(*identify) << "]\n"
               << "plot 'identify_erle.dat' using 1:2 with lines lw 2" << module
               << " title 'ERLE module', '' using 1:4 with lines lw 2" << robust
               << " title 'ERLE robust', '' using 1:3 with lines lw 2" << speex
               << " title 'ERLE Speex', 'identify_misalignment.dat' using 1:2 with lines lw 2 dt 2"
               << module << " title 'misalignment module', '' using 1:3 with lines lw 2 dt 2"
               << robust << " title 'misalignment robust'\n"
               << "set title 'Scene 1: the true response and what the taps miss of it, per "
                  "tap'\n"
               << "set xlabel 'tap'\nset ylabel 'magnitude [dB]'\nset yrange [-140:0]\n"
               << "set xrange [0:" << n - 1 << "]\n"
               << "plot 'identify_taps.dat' using 1:2 with lines lw 1" << reference
               << " title 'true response |h|', '' using 1:3 with lines lw 1" << module
               << " title 'module error |w - h|', '' using 1:4 with lines lw 1" << robust
               << " title 'robust error |w - h|'\n";
    }
    if (speech) {
        if (!folder->writeFile("speech_erle.dat", erleData(*speech), error) ||
            !folder->writeFile("speech_envelopes.dat", envelopeData(*speech), error)) {
            return false;
        }
        const double dtBegin =
            static_cast<double>(speech->scene.doubleTalkBegin) / speech->scene.sampleRate;
        const double dtEnd =
            static_cast<double>(speech->scene.doubleTalkEnd) / speech->scene.sampleRate;
        script << "set object 1 rect from " << dtBegin << ", graph 0 to " << dtEnd
               << ", graph 1 fc rgb '#e8e8e8' fs solid behind\n"
               << "set title 'Scene 2: echo of recorded speech (double talk shaded)'\n"
               << "set xlabel 'time [s]'\nset ylabel 'ERLE [dB]'\nset yrange [*:*]\n"
               << "set xrange [0:" << duration(*speech) << "]\n"
               << "plot 'speech_erle.dat' using 1:2 with lines lw 2" << module
               << " title 'module', '' using 1:4 with lines lw 2" << robust
               << " title 'robust', '' using 1:3 with lines lw 2" << speex << " title 'Speex'\n"
               << "set title 'Scene 2: microphone signal and what each canceller leaves (peaks per "
                  "20 ms)'\n"
               << "set ylabel 'peak level [dB full scale]'\nset yrange [-100:20]\n"
               << "plot 'speech_envelopes.dat' using 1:2 with lines lw 1" << reference
               << " title 'microphone', '' using 1:3 with lines lw 1" << module
               << " title 'module error', '' using 1:5 with lines lw 1" << robust
               << " title 'robust error', '' using 1:4 with lines lw 1" << speex
               << " title 'Speex error'\n"
               << "unset object 1\nset yrange [*:*]\n";
    }
    script << "unset multiplot\n";
    if (!folder->writeFile(kScript, script.str(), error) || !folder->expectFile(kPicture, error)) {
        return false;
    }
    const std::optional<int> status = runGnuplot(*folder, error);
    if (!status) return false;
    std::string picture;
    if (*status != 0 || !folder->readFile(kPicture, &picture, error) || picture.empty()) {
        std::string log;
        std::string ignored;
        folder->readFile(kLog, &log, &ignored);
        log = log.substr(0, log.find('\n'));
        *error = "gnuplot could not draw " + path + (log.empty() ? "" : ": " + log);
        return false;
    }
    // Beside its final name under a fresh temporary one, renamed into place once complete.
    auto output = TemporaryOutput::create({"--picture", path}, error);
    return output && output->writeAll(picture.data(), picture.size(), error) &&
           output->commit(error);
}
