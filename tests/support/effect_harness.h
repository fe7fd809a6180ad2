#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_under_test.h"

// One effect of the module under test with its host, set up to stream blocks of one format:
// the run's settings go into the panel's fields (where Start reads them), blocks go through
// the table of operations as the host sends them.
class EffectHarness {
  public:
    // flags: the stream's flags (a play buffer's record length is set to something else than
    // n, so that only the host's block length gives n).
    EffectHarness(int32_t flags, int32_t n);

    qbhost::HostModel& host() { return hosted_.host; }
    qbhost::EffectClient& effect() { return *hosted_.effect; }
    int32_t flags() const { return flags_; }
    int32_t blockLength() const { return n_; }

    // The panel's controls, through its window.
    void setFieldText(int controlId, const std::string& text);
    std::string fieldText(int controlId);
    bool fieldEnabled(int controlId);

    void setMu(double mu);  // the MU field's text, exactly representing mu
    void setDelay(int32_t delay);
    void setTapsOutput(bool on) { effect().setTapsOutput(on); }
    void requestReset();

    void start() { effect().start(); }
    void stop() { effect().stop(); }

    // One block as the host hands it over; any block may be null. length and flags default to
    // the harness's.
    int32_t process(const void* source, const void* target, void* error, void* taps,
                    const uint8_t* control = nullptr);
    int32_t processAs(int32_t flags, int32_t length, const void* source, const void* target,
                      void* error, void* taps, const uint8_t* control = nullptr);

    // What run() puts into both output blocks before the call: any other value was written.
    static constexpr double kUnwritten = -12345.0;

    // A block of f64 streams (f64 vectors or a play buffer) with both outputs.
    struct Outputs {
        std::vector<double> error;
        std::vector<double> taps;
    };
    Outputs run(const std::vector<double>& x, const std::vector<double>& d);

  private:
    HostedEffect hosted_;
    qbhost::BlockPins pins_;
    int32_t flags_;
    int32_t n_;
};

// The bytes of a value of any type, for filling and comparing host blocks.
template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
    const auto* p = reinterpret_cast<const uint8_t*>(values.data());
    return std::vector<uint8_t>(p, p + values.size() * sizeof(T));
}
