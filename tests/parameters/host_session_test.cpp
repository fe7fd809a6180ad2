// A whole session as a host drives an effect: it learns the parameters, opens a document, sets
// parameters, runs the filter while the user and the host change settings, stops, saves, and a
// second effect opens that save.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/lib/seeded_random.h"
#include "tests/support/hosted_panel.h"

namespace {

constexpr int32_t kBlock = 64;
// The system the filter identifies: the desired signal is the reference through these taps.
constexpr std::array<double, 4> kSystem = {0.5, -0.3, 0.2, 0.05};

// A reference signal and the desired signal it makes, block by block, one continuous stream.
class Identification {
  public:
    void next() {
        for (int32_t k = 0; k < kBlock; ++k) {
            const double x = random_.uniform(-0.5, 0.5);
            for (size_t j = history_.size() - 1; j > 0; --j) history_[j] = history_[j - 1];
            history_[0] = x;
            double d = 0.0;
            for (size_t j = 0; j < kSystem.size(); ++j) d += kSystem[j] * history_[j];
            reference[static_cast<size_t>(k)] = x;
            desired[static_cast<size_t>(k)] = d;
        }
    }

    std::array<double, kBlock> reference{};
    std::array<double, kBlock> desired{};

  private:
    qbhost::SeededRandom random_{12345};
    std::array<double, kSystem.size()> history_{};
};

double energy(const std::array<double, kBlock>& block) {
    double sum = 0.0;
    for (const double v : block) sum += v * v;
    return sum;
}

// One block through the effect with both output pins, each pre-filled with a mark.
struct Block {
    std::array<double, kBlock> error{};
    std::array<double, kBlock> taps{};
};

constexpr double kUnwritten = 12345.0;

Block processBlock(qbhost::EffectClient& effect, Identification& signal, bool tapsPin) {
    signal.next();
    Block out;
    out.error.fill(kUnwritten);
    out.taps.fill(kUnwritten);
    qbhost::BlockPins pins;
    pins.set(FMT_PLAY_BUFFER, kBlock, signal.reference.data(), signal.desired.data(),
             out.error.data(), tapsPin ? out.taps.data() : nullptr);
    EXPECT_EQ(pins.processWith(effect), 1);
    return out;
}

// The error relative to the desired signal over the last of count blocks.
double residual(qbhost::EffectClient& effect, Identification& signal, int count, bool tapsPin,
                Block* last = nullptr) {
    Block block;
    for (int i = 0; i < count; ++i) block = processBlock(effect, signal, tapsPin);
    if (last != nullptr) *last = block;
    return energy(block.error) / energy(signal.desired);
}

std::vector<uint8_t> stateBytes(double mu, uint8_t tapsOutput, uint8_t powerNorm) {
    std::vector<uint8_t> bytes(10);
    std::memcpy(bytes.data(), &mu, 8);
    bytes[8] = tapsOutput;
    bytes[9] = powerNorm;
    return bytes;
}

class HostSessionTest : public hosted_panel::HostedPanelTest {
  protected:
    void SetUp() override {
        createEffect([](qbhost::HostModel& host) {
            host.blockLength = kBlock;
            host.setStream(FMT_PLAY_BUFFER, kBlock, 1);
        });
    }
};

TEST_F(HostSessionTest, RegisterLoadSetRunChangeStopSaveAndReopen) {
    effect().registerParameters();
    ASSERT_EQ(host().parameters.size(), 6u);

    // The document the host opens: a step size of 0.05, taps off, normalisation on.
    host().setDocument(stateBytes(0.05, 0, 1));
    effect().loadState();
    EXPECT_EQ(mu(), 0.05);
    EXPECT_EQ(text(IDC_MU), "0.050000000000000");

    effect().setDelay(0);
    effect().setMu(0.2);
    effect().setTapsOutput(true);
    EXPECT_EQ(host().outputCount, 2);

    effect().start();
    EXPECT_FALSE(host().parameterWithIndex(PARAM_DELAY)->enabled);
    EXPECT_FALSE(enabled(IDC_DELAY));
    EXPECT_EQ(mu(), 0.2);  // taken from the field

    Identification signal;
    // The first block meets zero weights: its error is its desired signal.
    const Block first = processBlock(effect(), signal, true);
    EXPECT_EQ(first.error, signal.desired);

    Block converged;
    EXPECT_LT(residual(effect(), signal, 150, true, &converged), 1e-6);
    for (size_t k = 0; k < kSystem.size(); ++k) EXPECT_NEAR(converged.taps[k], kSystem[k], 1e-3);
    for (size_t k = kSystem.size(); k < kBlock; ++k) EXPECT_NEAR(converged.taps[k], 0.0, 1e-3);

    // The user resets from the panel: the next block gives zeros, then the filter starts over.
    click(IDC_RESET);
    const Block reset = processBlock(effect(), signal, true);
    EXPECT_EQ(reset.error, (std::array<double, kBlock>{}));
    EXPECT_EQ(reset.taps, (std::array<double, kBlock>{}));
    const Block afterReset = processBlock(effect(), signal, true);
    EXPECT_EQ(afterReset.error, signal.desired);

    // A step size of 0 from the panel freezes the filter from the next block on.
    enterText(IDC_MU, "0");
    EXPECT_EQ(mu(), 0.0);
    const Block frozenA = processBlock(effect(), signal, true);
    const Block frozenB = processBlock(effect(), signal, true);
    // (The constraint's transforms may move the last bits.)
    for (size_t k = 0; k < kBlock; ++k) EXPECT_NEAR(frozenA.taps[k], frozenB.taps[k], 1e-12);

    // The host sets it again, and the filter converges once more.
    effect().setMu(0.25);
    EXPECT_LT(residual(effect(), signal, 150, true), 1e-6);

    // The user switches the taps output off; the host drops the pin and nothing is written.
    click(IDC_TAPS_OUTPUT);
    EXPECT_EQ(host().outputCount, 1);
    Block withoutTaps = processBlock(effect(), signal, false);
    EXPECT_EQ(withoutTaps.taps[0], kUnwritten);
    // Even if the host still offered the pin, it stays untouched.
    withoutTaps = processBlock(effect(), signal, true);
    for (const double v : withoutTaps.taps) EXPECT_EQ(v, kUnwritten);

    // The delay set during the run waits for the next one.
    effect().setDelay(3);
    EXPECT_EQ(effect().getDelay(), 3);

    effect().stop();
    EXPECT_TRUE(host().parameterWithIndex(PARAM_DELAY)->enabled);
    EXPECT_TRUE(enabled(IDC_DELAY));

    host().document.clear();
    effect().saveState();
    EXPECT_EQ(host().document, stateBytes(0.25, 0, 1));

    // The next run has the delay of 3: three blocks filter without adapting.
    effect().start();
    Identification again;
    for (int i = 0; i < 4; ++i) {
        const Block b = processBlock(effect(), again, false);
        EXPECT_EQ(b.error, again.desired) << "block " << i;
    }
    effect().stop();

    // A second effect opens the saved document and runs with its step size.
    HostedEffect reopened([](qbhost::HostModel& host) {
        host.blockLength = kBlock;
        host.setStream(FMT_PLAY_BUFFER, kBlock, 1);
    });
    reopened.host.setDocument(host().document);
    reopened->registerParameters();
    reopened->loadState();
    EXPECT_EQ(reopened->getMu(), 0.25);
    uint8_t taps = 0xEE;
    reopened->getParameter(PARAM_TAPS_OUTPUT, &taps);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(reopened->getDelay(), 1);  // the delay is not saved

    reopened->start();
    EXPECT_EQ(reopened->getMu(), 0.25);
    Identification third;
    EXPECT_LT(residual(*reopened, third, 150, false), 1e-6);
    reopened->stop();
}

}  // namespace
