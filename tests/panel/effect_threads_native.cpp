// Effects living on several threads at once: each thread makes, uses and destroys its own, and
// effects made on one thread are destroyed on another, while the others keep working. Every
// effect's panel exists while the effect does. Natively only: under Wine 8 edit controls
// filled on several threads at once crash in Wine's own text shaping cache.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/module_under_test.h"
#include "ui/message_pump.h"
#include "ui/win32_compat.h"

namespace {

constexpr int kThreads = 4;
constexpr int kEffectsPerThread = 25;

// An effect with the host model it talks to, so that both can move to another thread.
struct OwnedEffect {
    std::unique_ptr<qbhost::HostModel> host = std::make_unique<qbhost::HostModel>();
    std::unique_ptr<qbhost::EffectClient> effect;
    HWND panel = nullptr;

    OwnedEffect() {
        host->logging = false;
        effect = qbhost::EffectClient::create(moduleUnderTest(), *host);
        if (effect) panel = effect->getPanelWindow();
    }
    ~OwnedEffect() {
        effect.reset();
        host.reset();
    }
};

// Uses the effect the way a host's interface thread does: settings (step sizes that the
// panel's fifteen-decimal field holds exactly), a start and a stop, the thread's messages.
bool exercise(const OwnedEffect& owned, double mu) {
    const qbhost::EffectClient& effect = *owned.effect;
    effect.setMu(mu);
    effect.setDelay(3);
    effect.start();
    effect.stop();
    qbui::PumpMessages();
    return effect.getMu() == mu && effect.getDelay() == 3 && IsWindow(owned.panel) != FALSE;
}

class Mailbox {
  public:
    void put(std::unique_ptr<OwnedEffect> effect) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            items_.push_back(std::move(effect));
        }
        ready_.notify_one();
    }
    std::unique_ptr<OwnedEffect> take() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [this] { return !items_.empty(); });
        auto effect = std::move(items_.front());
        items_.pop_front();
        return effect;
    }

  private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<OwnedEffect>> items_;
};

TEST(EffectThreads, FourThreadsMakeUseAndDestroyTheirOwnEffects) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < kEffectsPerThread; ++i) {
                OwnedEffect owned;
                if (!owned.effect || IsWindow(owned.panel) == FALSE ||
                    !exercise(owned, (t + 1) / 16.0 + i / 4096.0)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(EffectThreads, EffectsDestroyedOnTheNextThreadWhileItMakesItsOwn) {
    // Thread t makes its effects, uses them and hands each to thread t + 1, which destroys it
    // between making and using its own.
    std::array<Mailbox, kThreads> mailboxes;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Mailbox& next = mailboxes[static_cast<size_t>((t + 1) % kThreads)];
            for (int i = 0; i < kEffectsPerThread; ++i) {
                auto owned = std::make_unique<OwnedEffect>();
                if (!owned->effect || !exercise(*owned, (t + 1) / 16.0)) ++failures;
                next.put(std::move(owned));
                auto handed = mailboxes[static_cast<size_t>(t)].take();
                const HWND panel = handed->panel;
                handed.reset();
                qbui::PumpMessages();
                // Natively any thread may destroy a window (Win32 leaves another thread's
                // window to that thread).
                if (IsWindow(panel) != FALSE) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(EffectThreads, EffectOutlivesTheThreadThatMadeIt) {
    std::unique_ptr<OwnedEffect> owned;
    std::thread maker([&owned] {
        owned = std::make_unique<OwnedEffect>();
        qbui::PumpMessages();
    });
    maker.join();
    ASSERT_NE(owned->effect, nullptr);
    // The host goes on using it from its own thread, then destroys it.
    owned->effect->setMu(0.125);
    EXPECT_EQ(owned->effect->getMu(), 0.125);
    owned.reset();
    qbui::PumpMessages();
}

}  // namespace
