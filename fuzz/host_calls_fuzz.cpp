// A byte-driven sequence of host calls on one effect: a stream format and block length first,
// then runs started and stopped, blocks of arbitrary records processed, parameters set and read,
// states saved and loaded, length notices, the panel's controls used, the reserved slots called.
// The calls keep the host's side of the protocol (blocks as long as the records say, Start and
// Stop paired); everything else is the input's choice.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/module_entry.h"
#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"
#include "ui/message_pump.h"
#include "ui/win32_compat.h"

namespace {

// The longest block any record or request 11 declares; the host's blocks hold this many f64.
constexpr int32_t kLongestBlock = 4096;

// Loaded once per process and shared by all inputs; each input creates its own effect from it.
const qbhost::Module& linkedModule() {
    static const std::unique_ptr<qbhost::Module> module =
        qbhost::Module::fromEntryPoints(&LoadEffect, &GetInfoEffect);
    return *module;
}

// One pick in eight is any 32-bit value. The others come from the table, so that most inputs do
// not spend their bytes on random flag words.
int32_t pickFlags(FuzzedDataProvider& in) {
    static const int32_t kFlags[] = {0x2, 0x11, 0x9, 0x5, 0x21, 0x41, 0x1, 0x0, 0x3, 0x7f, 0x141};
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int32_t>();
    return kFlags[in.ConsumeIntegralInRange<size_t>(0, sizeof kFlags / sizeof kFlags[0] - 1)];
}

// No pick exceeds kLongestBlock, but zero and negative lengths down to INT32_MIN are possible on
// purpose.
int32_t pickLength(FuzzedDataProvider& in) {
    static const int32_t kLengths[] = {1,    2,    4, 8,   16,   64, 256, 1024,
                                       2048, 4096, 3, 100, 1000, 0,  -1};
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        return in.ConsumeIntegralInRange<int32_t>(INT32_MIN, kLongestBlock);
    }
    return kLengths[in.ConsumeIntegralInRange<size_t>(0, sizeof kLengths / sizeof kLengths[0] - 1)];
}

// One host with one effect. create() comes first, step() follows any number of times, and finish()
// ends the sequence; step() and finish() rely on the effect that create() made.
class HostCalls {
  public:
    explicit HostCalls(FuzzedDataProvider& in) : in_(in) {
        host_.logging = false;
        // Eight values more than the longest block, all zero until an act writes to them.
        for (auto& block : blocks_) block.assign(kLongestBlock + 8, 0.0);
    }

    bool create() {
        const int32_t flags = pickFlags(in_);
        const int32_t length = pickLength(in_);
        host_.setStream(flags, length, (flags & 0x2) != 0 ? 1 : 0);
        // The host's block length starts equal to the stream's. Later acts change the two
        // separately, so the effect can also meet them in disagreement.
        host_.blockLength = length;
        effect_ = qbhost::EffectClient::create(linkedModule(), host_);
        if (!effect_) return false;
        effect_->registerParameters();
        return true;
    }

    // Limiting the format after each act means that a longer length negotiated in one act is not
    // seen by the next.
    void step() {
        act();
        // The panel and the pin type renegotiate the stream (request 6); this host streams
        // blocks of at most kLongestBlock samples.
        if (host_.streamFormat.length > kLongestBlock) host_.streamFormat.length = kLongestBlock;
    }

    void act() {
        // Three of the fifteen values process a block, so about one act in five does.
        switch (in_.ConsumeIntegralInRange<int>(0, 14)) {
            case 0:
                // Start only from idle: Start while running is outside the protocol.
                if (!running_) {
                    effect_->start();
                    running_ = true;
                }
                break;
            case 1:
                // Stop is called even when nothing runs; only Start is guarded.
                effect_->stop();
                running_ = false;
                break;
            case 2:
            case 3:
            case 4:
                process();
                break;
            case 5:
                setParameter();
                break;
            case 6: {
                uint8_t result[512];
                effect_->getParameter(in_.ConsumeIntegralInRange<int32_t>(-2, 7), result);
                break;
            }
            case 7:
                // Saving starts from an empty document. The saved bytes are not loaded back, since
                // the load below sets a document of its own.
                host_.setDocument({});
                effect_->saveState();
                break;
            case 8:
                host_.setDocument(
                    in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 16)));
                effect_->loadState();
                // Must follow the load, because it reads the taps setting that the load may have
                // changed.
                restorePins();
                break;
            case 9:
                effect_->onLengthChange(pickLength(in_),
                                        in_.ConsumeIntegralInRange<int32_t>(-1, 2));
                break;
            case 10:
                host_.blockLength = pickLength(in_);
                break;
            case 11: {
                const int32_t flags = pickFlags(in_);
                host_.setStream(flags, pickLength(in_), in_.ConsumeIntegral<uint8_t>());
                break;
            }
            case 12:
                usePanel();
                break;
            case 13: {
                char text[64];
                PinFormat format{};
                // Both ranges reach past the valid values on purpose, here and in the next line.
                const int32_t index = in_.ConsumeIntegralInRange<int32_t>(-1, 3);
                const int32_t direction = in_.ConsumeIntegralInRange<int32_t>(-1, 2);
                effect_->getPinName(index, direction, text);
                effect_->getPinFormat(index, direction, &format);
                break;
            }
            default: {
                const LEEffectOps& ops = effect_->ops();
                LEEffect* self = effect_->raw();
                // One arbitrary word fills most arguments of the reserved slots. A slot that used
                // it as an address would most likely crash, which the fuzzer would report.
                const auto word = static_cast<intptr_t>(in_.ConsumeIntegral<int64_t>());
                ops.reserved14(self, word);
                ops.reserved15(self, word, 0, word, 0, word, 0, word);
                ops.reserved16(self, word, word);
                ops.reserved19(self, word, word);
                ops.reserved21(self, word, word, word);
                ops.reserved22(self, word, word, word);
                ops.reserved23(self, word, word, word, word, word, word, word, word, word, word,
                               word);
                ops.reserved24(self, word, word, word, word);
                effect_->setInputCount(static_cast<int32_t>(word), nullptr);
                break;
            }
        }
    }

    // Stops only a run that is still going, then destroys the effect while the host still exists.
    void finish() {
        if (running_) effect_->stop();
        effect_.reset();
    }

  private:
    void process() {
        StreamFormat records[4] = {};
        // Half of the blocks carry the stream's current format and length; the others declare
        // flags and a length of their own.
        const bool runFormat = in_.ConsumeBool();
        const int32_t flags = runFormat ? host_.streamFormat.flags : pickFlags(in_);
        int32_t length = runFormat ? host_.streamFormat.length : pickLength(in_);
        // Only the upper end is limited, as blocks_ hold no more. Zero and negative lengths reach
        // the effect as they are.
        if (length > kLongestBlock) length = kLongestBlock;
        for (int i = 0; i < 4; ++i) {
            // The fourth record keeps one fixed format, whatever the other three declare.
            records[i].flags = i == 3 ? 0x41 : flags;
            records[i].length = length;
            records[i].secondLength = length;
            records[i].data =
                in_.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : blocks_[i].data();
        }
        // Input samples: from the input, or what the blocks held before.
        if (in_.ConsumeBool()) {
            const std::vector<uint8_t> bytes =
                in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 512));
            // memcpy must not be given the null pointer that an empty vector may return. At most
            // 512 bytes are copied, the size of 64 doubles, and the rest of both blocks keeps its
            // earlier content.
            if (!bytes.empty()) {
                std::memcpy(blocks_[0].data(), bytes.data(), bytes.size());
                std::memcpy(blocks_[1].data(), bytes.data(), bytes.size());
            }
        }
        // Exactly as many pin pointers as the host has pins.
        StreamFormat* inputs[2] = {&records[0], &records[1]};
        const bool twoOutputs = host_.outputCount >= 2;
        // Allocated at the exact size, so that under AddressSanitizer an effect reading a second
        // output that does not exist is reported.
        std::unique_ptr<StreamFormat*[]> outputs(new StreamFormat*[twoOutputs ? 2 : 1]);
        outputs[0] = &records[2];
        if (twoOutputs) outputs[1] = &records[3];
        const uint8_t control = in_.ConsumeIntegral<uint8_t>();
        effect_->process(inputs, outputs.get(),
                         in_.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : &control);
    }

    // This host restores its pins together with a document: the taps pin exists while the
    // loaded taps output is on (the effect announces no pin count when it loads a state).
    void restorePins() {
        // Stays 0, which means one output, if the call writes nothing.
        uint8_t taps = 0;
        effect_->getParameter(PARAM_TAPS_OUTPUT, &taps);
        host_.outputCount = taps != 0 ? 2 : 1;
    }

    void setParameter() {
        // The input supplies at most 64 bytes and the rest is zero, so an effect that reads a
        // longer value finds defined content.
        uint8_t value[512] = {};
        const std::vector<uint8_t> bytes =
            in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 64));
        if (!bytes.empty()) std::memcpy(value, bytes.data(), bytes.size());
        const int32_t index = in_.ConsumeIntegralInRange<int32_t>(-2, 7);
        // A null value is tried for index 2 only.
        const bool null = index == 2 && in_.ConsumeBool();
        // A host keeps its pin records' data pointers to itself.
        if (index == 2) std::memset(value, 0, sizeof(void*));
        effect_->setParameter(index, null ? nullptr : value);
    }

    void usePanel() {
        HWND panel = effect_->getPanelWindow();
        static const int kControls[] = {6000, 6001, 6002, 6003, 6004, 6005, 6006, 8001, 9000};
        HWND control = GetDlgItem(panel, kControls[in_.ConsumeIntegralInRange<size_t>(0, 8)]);
        const int id = GetDlgCtrlID(control);
        switch (in_.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: {
                const std::string text = in_.ConsumeRandomLengthString(64);
                SetWindowText(control, text.c_str());
                // Sends Enter after the text is replaced; the next case ends the edit by taking
                // the focus away instead.
                SendMessage(control, WM_KEYDOWN, VK_RETURN, 0);
                break;
            }
            case 1: {
                const std::string text = in_.ConsumeRandomLengthString(64);
                SetWindowText(control, text.c_str());
                SendMessage(control, WM_KILLFOCUS, 0, 0);
                break;
            }
            case 2:
                // The cast keeps the bits of a negative wheel step: -120 travels as 65416 in the
                // high word and reads back as -120 when taken as signed.
                SendMessage(control, WM_MOUSEWHEEL,
                            MAKEWPARAM(0, static_cast<WORD>(in_.ConsumeIntegral<int16_t>())), 0);
                break;
            case 3:
                // BM_SETCHECK does not notify the parent, so the click notification is sent by
                // hand. The same holds for CB_SETCURSEL in the next case, where -1 clears the
                // selection.
                SendMessage(control, BM_SETCHECK, in_.ConsumeIntegralInRange<WPARAM>(0, 1), 0);
                SendMessage(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(control));
                break;
            case 4:
                SendMessage(control, CB_SETCURSEL,
                            static_cast<WPARAM>(in_.ConsumeIntegralInRange<int>(-1, 4)), 0);
                SendMessage(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(control));
                break;
            case 5:
                // Posted rather than sent, so the key passes through the message loop in
                // PumpMessages below.
                PostMessage(control, WM_KEYDOWN, in_.ConsumeBool() ? VK_RETURN : VK_ESCAPE, 0);
                break;
            default:
                SendMessage(panel, WM_COMMAND,
                            MAKEWPARAM(static_cast<WORD>(in_.ConsumeIntegralInRange<int>(1, 2)),
                                       BN_CLICKED),
                            0);
                break;
        }
        // Handles posted messages before the next act, so their effects belong to this one.
        qbui::PumpMessages();
    }

    FuzzedDataProvider& in_;
    qbhost::HostModel host_;
    // Declared after host_, so it is destroyed first if finish() was not reached.
    std::unique_ptr<qbhost::EffectClient> effect_;
    std::vector<double> blocks_[4];
    bool running_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    HostCalls calls(in);
    if (!calls.create()) return 0;
    // Exhausted input would make every further pick return the low end of its range, so the loop
    // ends there. The limit of 64 acts bounds the time spent on a long input.
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) calls.step();
    calls.finish();
    return 0;
}
