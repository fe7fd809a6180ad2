// libspa-aec-quenbar.so: the echo canceller as an SPA plugin of the audio.aec kind, which
// PipeWire's echo-cancel module loads by `library.name = aec/libspa-aec-quenbar` and configures
// with `aec.args`. One filter per channel pair the module hands over.
#include <spa/interfaces/audio/aec.h>
#include <spa/param/audio/raw.h>
#include <spa/support/log.h>
#include <spa/support/plugin.h>
#include <spa/utils/names.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "plugins/spa_aec/aec_settings.h"
#include "plugins/spa_aec/pair_canceller.h"

namespace {

// Serves a set of PairCancellers, one per channel, through SPA's audio.aec interface. The loader
// gets the factory from spa_handle_factory_enum, allocates the size the factory asks for, and has
// initHandle fill that memory and create the instance. The interface embedded in the handle
// carries a method table whose data pointer leads back to the handle, so init and run reach the
// instance from there. Until an init has succeeded, run answers -EIO. clear deletes the instance
// but leaves the handle's memory to whoever allocated it.
class AecInstance {
  public:
    explicit AecInstance(spa_log* log) : log_(log) {}

    int init(const spa_dict* args, const spa_audio_info_raw* info, const char** latency);
    int run(const float* rec[], const float* play[], float* out[], uint32_t n);

  private:
    spa_log* log_;
    // Backs the string that init hands out through its latency argument, so that pointer is good
    // only while this instance exists.
    char latency_[32] = {};
    uint32_t channels_ = 0;
    // Null until an init succeeds; run takes that as its sign that there is nothing to filter
    // with.
    std::unique_ptr<PairCanceller[]> pairs_;
};

// Checks the arguments, then the sample format, then rate and channels, and only then allocates.
// Each failure returns with pairs_ null and *latency null, also when an earlier init had
// succeeded.
int AecInstance::init(const spa_dict* args, const spa_audio_info_raw* info, const char** latency) {
    // Whatever an earlier init set up is gone: nothing runs unless this one succeeds.
    pairs_.reset();
    channels_ = 0;
    *latency = nullptr;

    std::vector<AecArg> items;
    if (args != nullptr) {
        for (uint32_t i = 0; i < args->n_items; ++i) {
            const spa_dict_item& item = args->items[i];
            // An entry without a key is dropped; a key without a value is kept, with empty text in
            // its place.
            if (item.key == nullptr) continue;
            items.push_back({item.key, item.value != nullptr ? item.value : ""});
        }
    }
    const AecArgsVerdict verdict = readAecArgs(items);
    // Logged ahead of the refusal check, so the warnings appear even when the arguments are
    // refused.
    for (const std::string& warning : verdict.warnings) {
        spa_log_warn(log_, "quenbar: %s", warning.c_str());
    }
    if (!verdict.refusal.empty()) {
        spa_log_error(log_, "quenbar: %s", verdict.refusal.c_str());
        return -EINVAL;
    }
    if (info == nullptr) {
        spa_log_error(log_, "quenbar: no stream format was given");
        return -EINVAL;
    }
    // run takes one pointer per channel from rec, play and out, which fits only the planar layout.
    if (info->format != SPA_AUDIO_FORMAT_F32P) {
        spa_log_error(log_, "quenbar: sample format %u is refused: it must be planar 32-bit float",
                      static_cast<unsigned>(info->format));
        return -EINVAL;
    }
    const std::string streamRefusal =
        refuseStream(info->rate, info->channels, SPA_AUDIO_MAX_CHANNELS);
    if (!streamRefusal.empty()) {
        spa_log_error(log_, "quenbar: %s", streamRefusal.c_str());
        return -EINVAL;
    }

    const AecSettings& s = verdict.settings;
    // Built in a local first: if the third of four filters fails to start, returning frees all
    // four and pairs_ stays null.
    std::unique_ptr<PairCanceller[]> pairs(new (std::nothrow) PairCanceller[info->channels]);
    if (!pairs) return -ENOMEM;
    for (uint32_t c = 0; c < info->channels; ++c) {
        if (!pairs[c].start(s, info->rate)) {
            spa_log_error(log_, "quenbar: no memory for %u filters of %d taps", info->channels,
                          static_cast<int>(s.length));
            return -ENOMEM;
        }
    }
    pairs_ = std::move(pairs);
    channels_ = info->channels;
    // Block length over sample rate: a partition of 256 at 48000 Hz gives "256/48000". The longest
    // possible text, 11 characters, a slash and 10 digits, fits the 32 bytes with its terminator.
    std::snprintf(latency_, sizeof latency_, "%d/%u", static_cast<int>(s.partition), info->rate);
    *latency = latency_;
    spa_log_info(log_, "quenbar: %u channel pairs, %d taps in blocks of %d, mu %g, %s control",
                 channels_, static_cast<int>(s.length), static_cast<int>(s.partition), s.mu,
                 controlName(s.control));
    return 0;
}

int AecInstance::run(const float* rec[], const float* play[], float* out[], uint32_t n) {
    if (!pairs_) return -EIO;
    // The channels share no filter state, and n need not be a multiple of the block: each
    // PairCanceller carries its own remainder over to the next call.
    for (uint32_t c = 0; c < channels_; ++c) pairs_[c].run(rec[c], play[c], out[c], n);
    return 0;
}

// The handle the loader allocates (get_size bytes, zero-filled): spa_handle first, so that the
// loader's pointer and ours are the same.
struct QuenbarAec {
    spa_handle handle;
    spa_audio_aec aec;
    AecInstance* instance;
};
// Standard layout guarantees that the handle and its first member have the same address, which the
// casts from spa_handle* in this plugin depend on.
static_assert(std::is_standard_layout_v<QuenbarAec>);

QuenbarAec* fromObject(void* object) {
    // The methods receive what initHandle stored in iface.cb.data, which is the QuenbarAec itself.
    return static_cast<QuenbarAec*>(object);
}

int aecInit(void* object, const spa_dict* args, const spa_audio_info_raw* info) {
    QuenbarAec* self = fromObject(object);
    // init writes straight into the interface struct, where the host reads the latency after the
    // call.
    return self->instance->init(args, info, &self->aec.latency);
}

int aecRun(void* object, const float* rec[], const float* play[], float* out[], uint32_t samples) {
    return fromObject(object)->instance->run(rec, play, out, samples);
}

// A pause keeps every filter as it is: convergence survives it.
int aecActivate(void*) {
    return 0;
}
int aecDeactivate(void*) {
    return 0;
}

// No properties or parameters to offer.
int aecEnumProps(void*, int, spa_pod_builder*) {
    return 0;
}
int aecGetParams(void*, spa_pod_builder*) {
    return 0;
}

const spa_audio_aec_methods kMethods = {
    .version = SPA_VERSION_AUDIO_AEC_METHODS,
    .add_listener = nullptr,
    .init = aecInit,
    .run = aecRun,
    .set_props = nullptr,
    .activate = aecActivate,
    .deactivate = aecDeactivate,
    .enum_props = aecEnumProps,
    .get_params = aecGetParams,
    .set_params = nullptr,
};

const spa_dict kNoInfo = {0, 0, nullptr};

int getInterface(spa_handle* handle, const char* type, void** result) {
    if (handle == nullptr || type == nullptr || result == nullptr) return -EINVAL;
    // The pointer handed out lies inside the handle, so it lasts no longer than the handle's
    // memory.
    if (std::strcmp(type, SPA_TYPE_INTERFACE_AUDIO_AEC) != 0) return -ENOENT;
    *result = &reinterpret_cast<QuenbarAec*>(handle)->aec;
    return 0;
}

int clear(spa_handle* handle) {
    if (handle == nullptr) return -EINVAL;
    auto* self = reinterpret_cast<QuenbarAec*>(handle);
    delete self->instance;
    // With the pointer null, a second clear deletes nothing.
    self->instance = nullptr;
    return 0;
}

size_t getSize(const spa_handle_factory*, const spa_dict*) {
    return sizeof(QuenbarAec);
}

int initHandle(const spa_handle_factory* factory, spa_handle* handle, const spa_dict*,
               const spa_support* support, uint32_t supportCount) {
    if (factory == nullptr || handle == nullptr) return -EINVAL;
    auto* self = reinterpret_cast<QuenbarAec*>(handle);
    auto* log =
        static_cast<spa_log*>(spa_support_find(support, supportCount, SPA_TYPE_INTERFACE_Log));
    self->instance = new (std::nothrow) AecInstance(log);
    if (self->instance == nullptr) return -ENOMEM;
    handle->get_interface = getInterface;
    handle->clear = clear;
    self->aec.iface.type = SPA_TYPE_INTERFACE_AUDIO_AEC;
    self->aec.iface.version = SPA_VERSION_AUDIO_AEC;
    // The table is shared by all handles; cb.data is what tells them apart when a method is
    // called.
    self->aec.iface.cb.funcs = &kMethods;
    self->aec.iface.cb.data = self;
    self->aec.name = "quenbar";
    self->aec.info = &kNoInfo;
    self->aec.latency = nullptr;
    return 0;
}

const spa_interface_info kInterfaces[] = {{SPA_TYPE_INTERFACE_AUDIO_AEC}};

int enumInterfaceInfo(const spa_handle_factory* factory, const spa_interface_info** info,
                      uint32_t* index) {
    if (factory == nullptr || info == nullptr || index == nullptr) return -EINVAL;
    // *index is the caller's cursor: with one entry, the first call at 0 returns 1 and moves it to
    // 1, and the next returns 0 for the end.
    if (*index >= std::size(kInterfaces)) return 0;
    *info = &kInterfaces[(*index)++];
    return 1;
}

const spa_handle_factory kFactory = {
    .version = SPA_VERSION_HANDLE_FACTORY,
    .name = SPA_NAME_AEC,
    .info = nullptr,
    .get_size = getSize,
    .init = initHandle,
    .enum_interface_info = enumInterfaceInfo,
};

}  // namespace

// C linkage and default visibility keep the symbol under the plain name by which SPA loaders look
// it up.
extern "C" __attribute__((visibility("default"))) int spa_handle_factory_enum(
    const spa_handle_factory** factory, uint32_t* index) {
    if (factory == nullptr || index == nullptr) return -EINVAL;
    if (*index > 0) return 0;
    *factory = &kFactory;
    ++*index;
    return 1;
}
