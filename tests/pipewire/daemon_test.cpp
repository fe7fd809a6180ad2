// The plugin in a real, private, headless PipeWire daemon (daemon_run.sh): a speech scene
// played in real time through the echo-cancel module, its output recorded with the far end for
// alignment, and held against the engine offline and the Speex peer; WebRTC's plugin from the
// same daemon beside it (printed). The module's refusal of bad aec.args, through the daemon.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/scene_metrics.h"
#include "host/cli/speech_scenes.h"
#include "host/cli/speex_peer.h"
#include "plugins/spa_aec/aec_settings.h"
#include "plugins/spa_aec/echo_path_filter.h"
#include "tests/pipewire/daemon_audio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDaemonRate = 48000;                // the daemon's clock (daemon-base.conf)
constexpr size_t kLeadSamples = kDaemonRate;      // 1 s of silence first
constexpr size_t kTailSamples = kDaemonRate / 4;  // 0.25 s of silence last
constexpr double kMinCorrelation = 0.999;
const char* const kOurs = "aec/libspa-aec-quenbar";
const char* const kWebRtc = "aec/libspa-aec-webrtc";
// WebRTC's linear canceller alone: its suppressor would also remove the near end's noise.
const char* const kWebRtcLinear =
    "{ webrtc.noise_suppression = false webrtc.gain_control = false "
    "webrtc.high_pass_filter = false webrtc.voice_detection = false }";

bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Runs the program with its arguments and returns its exit status (-1 when it did not exit).
int runProgram(const std::vector<std::string>& argv, const fs::path& log) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (std::freopen(log.c_str(), "w", stdout) == nullptr) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch folder of this run, kept when a check fails.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(QUENBAR_PIPEWIRE_SCRATCH) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct DaemonRun {
    int status = -1;
    fs::path dir;
    std::string output;  // what the script printed
};

// One run of the script: with `input` a played and recorded scene, else a probe.
DaemonRun runDaemon(const std::string& name, const std::string& library, const std::string& aecArgs,
                    const std::string& moduleArgs, const fs::path& input = {}) {
    DaemonRun run;
    run.dir = scratch(name);
    std::vector<std::string> argv = {
        "/bin/bash", QUENBAR_DAEMON_RUN, run.dir.string(), QUENBAR_SPA_DIR, library,
        aecArgs,     moduleArgs};
    if (input.empty()) {
        argv.push_back("--probe");
    } else {
        argv.push_back(input.string());
        argv.push_back((run.dir / "rec.wav").string());
    }
    run.status = runProgram(argv, run.dir / "script.log");
    run.output = fileText(run.dir / "script.log");
    return run;
}

// Whether a daemon starts here at all, with Debian's own pass-through plugin; the reason when not.
const std::string& daemonUnavailable() {
    static const std::string reason = [] {
        const DaemonRun probe = runDaemon("probe", "aec/libspa-aec-null", "{ }", "");
        if (probe.status == 0) return std::string();
        return "no private PipeWire daemon with the echo-cancel module could be started (status " +
               std::to_string(probe.status) + "): " + probe.output;
    }();
    return reason;
}

#define REQUIRE_DAEMON()                                  \
    do {                                                  \
        if (!daemonUnavailable().empty()) {               \
            if (underCi()) FAIL() << daemonUnavailable(); \
            GTEST_SKIP() << daemonUnavailable();          \
        }                                                 \
    } while (0)

TEST(PipeWireDaemon, BadArgsMakeTheModuleFailWithTheKeyAndItsRange) {
    REQUIRE_DAEMON();
    const DaemonRun refused = runDaemon("refused", kOurs, "{ quenbar.partition = 300 }", "");
    EXPECT_EQ(refused.status, 2) << refused.output;
    const std::string log = fileText(refused.dir / "daemon.log");
    EXPECT_NE(log.find("quenbar: quenbar.partition = \"300\" is refused: it must be a power of "
                       "two from 16 to 8192, at most quenbar.length"),
              std::string::npos)
        << log;

    const DaemonRun warned =
        runDaemon("warned", kOurs, "{ quenbar.mu = 0.3 quenbar.step = 1 }", "");
    EXPECT_EQ(warned.status, 0) << warned.output;
    EXPECT_NE(fileText(warned.dir / "daemon.log").find("\"quenbar.step\" is not one of"),
              std::string::npos);
}

std::vector<float> asPlayed(const std::vector<double>& signal) {
    std::vector<float> played(kLeadSamples, 0.0f);
    for (double x : signal) played.push_back(static_cast<float>(x));
    played.resize(played.size() + kTailSamples, 0.0f);
    return played;
}

// The recording's output channel from `start` on, as long as the scene (zeros past its end).
std::vector<double> sceneOutputAt(const StereoRecording& rec, size_t start, size_t length) {
    std::vector<double> out(length, 0.0);
    for (size_t t = 0; t < length && start + t < rec.left.size(); ++t) {
        out[t] = static_cast<double>(rec.left[start + t]);
    }
    return out;
}

struct SceneRun {
    DaemonRun run;
    StereoRecording recording;
    Alignment alignment;
};

// A run on a loaded machine may drop or insert a block; the scene is played again up to this
// many times before the far end counts as damaged.
constexpr int kPlayAttempts = 3;

// The scene through the daemon with this plugin; a run whose far end came back damaged is
// played again.
SceneRun playScene(const std::string& name, const std::string& library, const std::string& aecArgs,
                   const fs::path& input, const std::vector<float>& playedFar) {
    SceneRun result;
    for (int attempt = 1; attempt <= kPlayAttempts; ++attempt) {
        result.run = runDaemon(name + "-" + std::to_string(attempt), library, aecArgs, "", input);
        if (result.run.status != 0) return result;
        if (!readStereo((result.run.dir / "rec.wav").string(), &result.recording)) {
            result.run.status = -2;
            return result;
        }
        result.alignment = align(result.recording.right, playedFar);
        if (result.alignment.correlation >= kMinCorrelation) return result;
        std::printf("%s: attempt %d: far-end correlation %.6f, tried again\n", name.c_str(),
                    attempt, result.alignment.correlation);
    }
    return result;
}

// The speech scene through the daemon, once for every check below: our plugin with its
// defaults, then WebRTC's.
struct SceneRuns {
    std::string description;
    std::vector<std::string> notes;
    EchoScene scene;
    std::vector<float> far, mic;  // as played: silence before and after the scene
    SceneRun ours, webrtc;
    double seconds = 0.0;  // the whole test's time, for the closing figures
};

class DaemonScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!daemonUnavailable().empty()) return;
        const auto started = std::chrono::steady_clock::now();
        runs_ = new SceneRuns;
        SceneRuns& r = *runs_;
        r.scene = daemonSpeechScene(&r.description, &r.notes);
        r.far = asPlayed(r.scene.farEnd);
        r.mic = asPlayed(r.scene.mic);
        const fs::path input = scratch("scene") / "both.wav";
        if (!writeStereoFloat(input.string(), r.far, r.mic, kDaemonRate)) return;
        r.ours = playScene("quenbar", kOurs, "{ }", input, r.far);
        r.webrtc = playScene("webrtc", kWebRtc, kWebRtcLinear, input, r.far);
        r.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    void SetUp() override {
        REQUIRE_DAEMON();
        ASSERT_NE(runs_, nullptr);
        ASSERT_EQ(runs_->scene.sampleRate, kDaemonRate);
        const SceneRun& ours = runs_->ours;
        ASSERT_EQ(ours.run.status, 0) << ours.run.output;
        ASSERT_EQ(ours.recording.rate, kDaemonRate);
        ASSERT_GE(ours.alignment.correlation, kMinCorrelation)
            << "the far end came back damaged on every attempt: " << ours.run.dir;
    }

    // Echo reduction over the scene's last 5 s, from its truth.
    static double lastSecondsDb(const std::vector<double>& error) {
        const EchoScene& scene = runs_->scene;
        const size_t total = scene.mic.size();
        const auto span = static_cast<size_t>(kFigureSeconds * kDaemonRate);
        return echoReductionDb(scene, error, total - span, total);
    }
    // A recording's output from the scene's first sample on, `late` samples later still.
    static std::vector<double> sceneOutput(const SceneRun& run, size_t late) {
        return sceneOutputAt(run.recording, run.alignment.lag + kLeadSamples + late,
                             runs_->scene.mic.size());
    }

    static SceneRuns* runs_;
};
SceneRuns* DaemonScene::runs_ = nullptr;

TEST_F(DaemonScene, EveryOutputSampleIsFinite) {
    const std::vector<float>& out = runs_->ours.recording.left;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float e) { return std::isfinite(e); }));
}

// The engine offline on the recording's time base: the files delayed by the measured lag,
// blocks counted from the recording's first sample, with the plugin's default settings. The
// plugin ran on silence for an unknown number of blocks before the recording started, so this
// holds only while silent blocks leave the filter as it was.
TEST_F(DaemonScene, OutputEqualsTheEngineOffline) {
    const SceneRuns& r = *runs_;
    const std::vector<float>& out = r.ours.recording.left;
    const size_t lag = r.ours.alignment.lag;
    EchoPathFilter filter;
    ASSERT_TRUE(filter.start(AecSettings(), kDaemonRate));
    const auto block = static_cast<size_t>(filter.blockLength());
    std::vector<double> x(block), d(block), e(block);
    double worst = 0.0;
    size_t differing = 0;
    for (size_t begin = 0; begin + block <= out.size(); begin += block) {
        for (size_t k = 0; k < block; ++k) {
            const size_t t = begin + k;
            const bool inFile = t >= lag && t - lag < r.far.size();
            x[k] = inFile ? static_cast<double>(r.far[t - lag]) : 0.0;
            d[k] = inFile ? static_cast<double>(r.mic[t - lag]) : 0.0;
        }
        filter.process(x.data(), d.data(), e.data());
        for (size_t k = 0; k < block; ++k) {
            const double difference = std::abs(static_cast<double>(static_cast<float>(e[k])) -
                                               static_cast<double>(out[begin + k]));
            worst = std::max(worst, difference);
            differing += difference > 0.0 ? 1 : 0;
        }
    }
    std::printf(
        "our output against the engine offline: largest difference %.3g, %zu samples "
        "differ\n",
        worst, differing);
    EXPECT_LE(worst, 1e-6) << differing << " samples differ; " << r.ours.run.dir;
}

TEST_F(DaemonScene, EchoReductionIsAtLeastSpeexsOffline) {
    const SceneRuns& r = *runs_;
    const AecSettings settings;  // what "{ }" runs
    const double oursDb = lastSecondsDb(sceneOutput(r.ours, 0));
    const double speexDb = lastSecondsDb(runSpeexOnScene(r.scene, r.scene.taps).error);

    // WebRTC's output lined up where its residual is least: it holds the output back by a few
    // hundred samples.
    double webrtcDb = NAN;
    size_t webrtcDelay = 0;
    if (r.webrtc.run.status == 0 && r.webrtc.alignment.correlation >= kMinCorrelation) {
        for (size_t delay = 0; delay < 2048; ++delay) {
            const double db = lastSecondsDb(sceneOutput(r.webrtc, delay));
            if (std::isnan(webrtcDb) || db > webrtcDb) {
                webrtcDb = db;
                webrtcDelay = delay;
            }
        }
    }

    std::printf("scene: %s\n", r.description.c_str());
    for (const std::string& note : r.notes) std::printf("note: %s\n", note.c_str());
    std::printf("echo reduction over the last 5 s (dB):\n");
    std::printf("  quenbar through the daemon   %6.2f  (length %d, partition %d, mu %g, %s)\n",
                oursDb, settings.length, settings.partition, settings.mu,
                controlName(settings.control));
    std::printf("  Speex linear, offline        %6.2f  (frame %d, length %d)\n", speexDb,
                kSpeexFrame, r.scene.taps);
    if (std::isnan(webrtcDb)) {
        std::printf("  WebRTC through the daemon    (no figure: %s)\n",
                    r.webrtc.run.status != 0 ? "the run failed"
                                             : "its far end came back damaged on every attempt");
    } else {
        std::printf(
            "  WebRTC through the daemon    %6.2f  (linear settings, output %zu samples late)\n",
            webrtcDb, webrtcDelay);
    }
    std::printf("far-end correlation %.6f at lag %zu; both daemon runs and the scene: %.1f s\n",
                r.ours.alignment.correlation, r.ours.alignment.lag, r.seconds);
    EXPECT_GE(oursDb, speexDb);
}

}  // namespace
