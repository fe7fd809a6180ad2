// The effect's operations called on a thread other than the panel's: they return without
// waiting for the panel's thread, and the panel shows their result once its thread gets to
// its messages.
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::HostedPanelTest;

class PanelThreadsTest : public HostedPanelTest {
  protected:
    // Runs work on a second thread while this thread, the panel's, pumps no messages. True
    // when the work returned by itself; otherwise the messages are pumped until it does.
    template <typename Work>
    bool returnsWithoutThePanelThread(Work work) {
        std::packaged_task<void()> task(work);
        std::future<void> done = task.get_future();
        std::thread worker(std::move(task));
        const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            qbui::PumpMessages();
        }
        worker.join();
        return returned;
    }
};

TEST_F(PanelThreadsTest, StartSetParameterAndStopFromAnotherThreadDoNotWait) {
    ASSERT_TRUE(returnsWithoutThePanelThread([this] {
        effect().setMu(0.25);
        effect().setDelay(3);
        effect().setTapsOutput(true);
        effect().start();
    }));
    // The run took the settings the host gave, before the panel showed them.
    EXPECT_EQ(effect().getMu(), 0.25);
    EXPECT_EQ(effect().getDelay(), 3);

    qbui::PumpMessages();
    EXPECT_EQ(text(IDC_MU), "0.250000000000000");
    EXPECT_EQ(text(IDC_DELAY), "3");
    EXPECT_TRUE(checked(IDC_TAPS_OUTPUT));
    EXPECT_FALSE(enabled(IDC_DELAY));

    ASSERT_TRUE(returnsWithoutThePanelThread([this] { effect().stop(); }));
    qbui::PumpMessages();
    EXPECT_TRUE(enabled(IDC_DELAY));
}

TEST_F(PanelThreadsTest, OnThePanelThreadTheUpdatesAreImmediate) {
    effect().setMu(0.5);
    effect().start();
    EXPECT_EQ(text(IDC_MU), "0.500000000000000");
    EXPECT_FALSE(enabled(IDC_DELAY));
    effect().stop();
    EXPECT_TRUE(enabled(IDC_DELAY));
}

}  // namespace
