#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "demo_picture.h"

namespace fs = std::filesystem;

namespace {

// The picture's ERLE curves use windows of an eighth of a second.
constexpr int kCurveWindowsPerSecond = 8;
// One colour per system in every panel.
constexpr const char* kModuleColour = "#7b3294";
constexpr const char* kSpeexColour = "#1b7837";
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

void writeErle(const fs::path& file, const SceneRun& run) {
    const size_t window = static_cast<size_t>(run.scene.sampleRate / kCurveWindowsPerSecond);
    const auto module = erleCurve(run.scene, run.module.error, window);
    const auto peer = run.peer ? erleCurve(run.scene, run.peer->error, window)
                               : std::vector<std::optional<double>>(module.size());
    std::ofstream out(file);
    for (size_t i = 0; i < module.size(); ++i) {
        const double t = (static_cast<double>(i) + 0.5) / kCurveWindowsPerSecond;
        out << t << ' ' << number(module[i]) << ' '
            << number(i < peer.size() ? peer[i] : std::nullopt) << '\n';
    }
}

void writeMisalignment(const fs::path& file, const SceneRun& run, int blockLength) {
    std::ofstream out(file);
    for (size_t b = 0; b < run.module.misalignmentDb.size(); ++b) {
        const double t =
            static_cast<double>((b + 1) * static_cast<size_t>(blockLength)) / run.scene.sampleRate;
        out << t << ' ' << number(run.module.misalignmentDb[b]) << '\n';
    }
}

// Per tap, in dB: the true response |h| and what the module's taps miss of it, |w - h|.
void writeTaps(const fs::path& file, const SceneRun& run) {
    std::ofstream out(file);
    for (size_t i = 0; i < run.module.taps.size(); ++i) {
        const double h = i < run.scene.response.size() ? run.scene.response[i] : 0.0;
        const double w = run.module.taps[i];
        out << i << ' ' << tapDecibels(h) << ' ' << tapDecibels(w - h) << '\n';
    }
}

// A peak level in dB of full scale, with digital silence at the bottom of the plot.
std::string decibels(double peak) {
    return number(20.0 * std::log10(std::max(peak, 1e-5)));
}

// Peak envelopes of the microphone signal and both errors, 20 ms per point.
void writeEnvelopes(const fs::path& file, const SceneRun& run) {
    const size_t step = static_cast<size_t>(run.scene.sampleRate / 50);
    std::ofstream out(file);
    for (size_t begin = 0; begin < run.scene.mic.size(); begin += step) {
        const size_t end = std::min(run.scene.mic.size(), begin + step);
        double mic = 0.0, module = 0.0, peer = 0.0;
        for (size_t i = begin; i < end; ++i) {
            mic = std::max(mic, std::abs(run.scene.mic[i]));
            module = std::max(module, std::abs(run.module.error[i]));
            if (run.peer) peer = std::max(peer, std::abs(run.peer->error[i]));
        }
        out << static_cast<double>(begin) / run.scene.sampleRate << ' ' << decibels(mic) << ' '
            << decibels(module) << ' ' << (run.peer ? decibels(peer) : "NaN") << '\n';
    }
}

// A file name as a gnuplot string: double-quoted with its quotes and backslashes escaped, so
// that no name (the user's picture path, the temporary folder) can end the string and add
// commands to the script.
std::string gnuplotQuoted(const fs::path& file) {
    std::string quoted = "\"";
    for (const char c : file.string()) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Runs gnuplot on the script, its error output into the log, without a shell: no file name is
// ever read as a command. The exit status, or -1 when gnuplot could not be started.
int runGnuplot(const fs::path& script, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = "gnuplot";
    std::string scriptPath = script.string();
    char* argv[] = {program.data(), scriptPath.data(), nullptr};
    pid_t child = 0;
    const int started = posix_spawnp(&child, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool drawDemoPicture(const std::string& path, const SceneRun* identify, const SceneRun* speech,
                     std::string* error) {
    std::error_code ec;
    const fs::path folder =
        fs::temp_directory_path(ec) / ("quenbar-demo-" + std::to_string(::getpid()));
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make a folder for the picture's data: " + ec.message();
        return false;
    }
    const int panels = (identify ? 2 : 0) + (speech ? 2 : 0);
    // Drawn beside its final name and renamed into place only once gnuplot succeeded.
    const fs::path final = fs::absolute(path);
    const fs::path partial = final.parent_path() / ("." + final.filename().string() + ".part-" +
                                                    std::to_string(::getpid()));
    std::ofstream script(folder / "demo.gp");
    // Legends sit below their panels, clear of the curves; time axes end with the data.
    script << "set terminal pngcairo size 1400," << (panels > 2 ? 1100 : 580) << " font 'Sans,10'\n"
           << "set output " << gnuplotQuoted(partial) << "\n"
           << "set datafile missing 'NaN'\n"
           << "set grid\nset key outside below center horizontal\n"
           << "set multiplot layout " << (panels > 2 ? 2 : 1) << ",2\n";
    const std::string module = colour(kModuleColour);
    const std::string speex = colour(kSpeexColour);
    const std::string reference = colour(kReferenceColour);
    if (identify) {
        const int n = static_cast<int>(identify->module.taps.size());
        writeErle(folder / "identify_erle.dat", *identify);
        writeMisalignment(folder / "identify_misalignment.dat", *identify, n);
        writeTaps(folder / "identify_taps.dat", *identify);
        script << "set title 'Scene 1: identifying a room response (white noise)'\n"
               << "set xlabel 'time [s]'\nset ylabel 'dB'\nset yrange [-60:50]\n"
               << "set xrange [0:" << duration(*identify) << "]\n"
               << "plot " << gnuplotQuoted(folder / "identify_erle.dat")
               << " using 1:2 with lines lw 2" << module << " title 'ERLE module', '' using 1:3 "
               << "with lines lw 2" << speex << " title 'ERLE Speex', "
               << gnuplotQuoted(folder / "identify_misalignment.dat")
               << " using 1:2 with lines lw 2 dt 2" << module << " title 'misalignment module'\n"
               << "set title 'Scene 1: the true response and what the module misses of it, per "
                  "tap'\n"
               << "set xlabel 'tap'\nset ylabel 'magnitude [dB]'\nset yrange [-140:0]\n"
               << "set xrange [0:" << n - 1 << "]\n"
               << "plot " << gnuplotQuoted(folder / "identify_taps.dat")
               << " using 1:2 with lines lw 1" << reference << " title 'true response |h|', '' "
               << "using 1:3 with lines lw 1" << module << " title 'module error |w - h|'\n";
    }
    if (speech) {
        writeErle(folder / "speech_erle.dat", *speech);
        writeEnvelopes(folder / "speech_envelopes.dat", *speech);
        const double dtBegin =
            static_cast<double>(speech->scene.doubleTalkBegin) / speech->scene.sampleRate;
        const double dtEnd =
            static_cast<double>(speech->scene.doubleTalkEnd) / speech->scene.sampleRate;
        script << "set object 1 rect from " << dtBegin << ", graph 0 to " << dtEnd
               << ", graph 1 fc rgb '#e8e8e8' fs solid behind\n"
               << "set title 'Scene 2: echo of recorded speech (double talk shaded)'\n"
               << "set xlabel 'time [s]'\nset ylabel 'ERLE [dB]'\nset yrange [*:*]\n"
               << "set xrange [0:" << duration(*speech) << "]\n"
               << "plot " << gnuplotQuoted(folder / "speech_erle.dat")
               << " using 1:2 with lines lw 2" << module << " title 'module', '' using 1:3 with "
               << "lines lw 2" << speex << " title 'Speex'\n"
               << "set title 'Scene 2: microphone signal and what each canceller leaves (peaks per "
                  "20 ms)'\n"
               << "set ylabel 'peak level [dB full scale]'\nset yrange [-100:20]\n"
               << "plot " << gnuplotQuoted(folder / "speech_envelopes.dat")
               << " using 1:2 with lines lw 1" << reference << " title 'microphone', '' using 1:3 "
               << "with lines lw 1" << module << " title 'module error', '' using 1:4 with lines "
               << "lw 1" << speex << " title 'Speex error'\n"
               << "unset object 1\nset yrange [*:*]\n";
    }
    script << "unset multiplot\n";
    script.close();
    const int status = runGnuplot(folder / "demo.gp", folder / "gnuplot.log");
    std::string log;
    {
        std::ifstream in(folder / "gnuplot.log");
        std::getline(in, log);
    }
    fs::remove_all(folder, ec);
    if (status == 0) {
        fs::rename(partial, final, ec);
        if (ec) {
            fs::remove(partial, ec);
            *error = "cannot put " + path + " in place: " + ec.message();
            return false;
        }
    } else {
        fs::remove(partial, ec);
    }
    if (status != 0) {
        *error = "gnuplot could not draw " + path + (log.empty() ? "" : ": " + log);
        return false;
    }
    return true;
}
