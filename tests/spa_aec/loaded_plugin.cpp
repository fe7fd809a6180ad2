/*
 * Loads the plugin library, picks its echo-cancel factory and wraps an instance of it so that
 * tests can call it with C++ containers and read back what it logged. Construction goes from
 * LoadedPlugin::get() to the factory, then zeroed memory, the factory's init and get_interface. If
 * a step reports failure, aec_ stays null, so ready() has to be checked before methods(),
 * latency() or a call that goes through them.
 */
#include "tests/spa_aec/loaded_plugin.h"

#include <dlfcn.h>
#include <spa/utils/names.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

LoadedPlugin::LoadedPlugin() {
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, instead of at a
    // later call. The library is not closed again, so factory pointers stay valid until the
    // program ends.
    library_ = dlopen(QUENBAR_SPA_AEC_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        error_ = dlerror();
        return;
    }
    auto entry = reinterpret_cast<spa_handle_factory_enum_func_t>(
        dlsym(library_, SPA_HANDLE_FACTORY_ENUM_FUNC_NAME));
    if (entry == nullptr) {
        error_ = "no " SPA_HANDLE_FACTORY_ENUM_FUNC_NAME;
        return;
    }
    uint32_t index = 0;
    const spa_handle_factory* factory = nullptr;
    // The entry point yields one factory per call and advances index; zero or a negative result
    // ends the search.
    while (entry(&factory, &index) > 0) {
        if (std::strcmp(factory->name, SPA_NAME_AEC) == 0) {
            factory_ = factory;
            return;
        }
    }
    error_ = "no factory named " SPA_NAME_AEC;
}

const LoadedPlugin& LoadedPlugin::get() {
    static const LoadedPlugin plugin;
    return plugin;
}

// A spa_log of version 0 (log and logv only), as the simplest logger a host may give.
struct AecHandle::Log {
    spa_log log{};
    spa_log_methods methods{};
    std::vector<LogLine> lines;

    Log() {
        methods.version = 0;
        methods.log = &Log::logLine;
        methods.logv = &Log::logLineV;
        log.iface.type = SPA_TYPE_INTERFACE_Log;
        log.iface.version = SPA_VERSION_LOG;
        log.iface.cb.funcs = &methods;
        // The plugin gets this address back as object, so a Log must not move; AecHandle keeps it
        // on the heap.
        log.iface.cb.data = this;
        // The spa_log macros compare against this level before calling, which is what keeps info
        // and debug lines out; logLineV itself stores whatever reaches it.
        log.level = SPA_LOG_LEVEL_WARN;
    }
    static void logLineV(void* object, spa_log_level level, const char*, int, const char*,
                         const char* format, va_list args) {
        char text[1024];
        // Longer messages are cut to 1023 characters plus the terminator.
        std::vsnprintf(text, sizeof text, format, args);
        static_cast<Log*>(object)->lines.push_back({level, text});
    }
    static void logLine(void* object, spa_log_level level, const char* file, int line,
                        const char* function, const char* format, ...) {
        va_list args;
        va_start(args, format);
        logLineV(object, level, file, line, function, format, args);
        va_end(args);
    }
};

AecHandle::AecHandle() : log_(std::make_unique<Log>()) {
    const spa_handle_factory* factory = LoadedPlugin::get().factory();
    if (factory == nullptr) return;
    memory_ = std::calloc(1, factory->get_size(factory, nullptr));
    handle_ = static_cast<spa_handle*>(memory_);
    const spa_support support[] = {{SPA_TYPE_INTERFACE_Log, &log_->log}};
    // On failure aec_ stays null but handle_ is kept, so the destructor still clears and frees it.
    if (factory->init(factory, handle_, nullptr, support, 1) != 0) return;
    void* iface = nullptr;
    if (handle_->get_interface(handle_, SPA_TYPE_INTERFACE_AUDIO_AEC, &iface) == 0) {
        aec_ = static_cast<spa_audio_aec*>(iface);
    }
}

AecHandle::~AecHandle() {
    // The memory began as zeros, so clear is null if init failed before setting it. log_ is
    // destroyed only after this body, so the plugin can still log while clearing.
    if (handle_ != nullptr && handle_->clear != nullptr) handle_->clear(handle_);
    std::free(memory_);
}

const spa_audio_aec_methods* AecHandle::methods() const {
    return static_cast<const spa_audio_aec_methods*>(aec_->iface.cb.funcs);
}

int AecHandle::init(const std::map<std::string, std::string>& args, uint32_t rate,
                    uint32_t channels, spa_audio_format format) {
    std::vector<spa_dict_item> items;
    // The items borrow their text from args, so the dictionary is good only for the duration of
    // this call.
    for (const auto& [key, value] : args) items.push_back({key.c_str(), value.c_str()});
    const spa_dict dict = {0, static_cast<uint32_t>(items.size()), items.data()};
    spa_audio_info_raw info{};
    info.format = format;
    info.rate = rate;
    info.channels = channels;
    return methods()->init(aec_->iface.cb.data, &dict, &info);
}

int AecHandle::run(const std::vector<const float*>& rec, const std::vector<const float*>& play,
                   const std::vector<float*>& out, uint32_t samples) {
    // The method takes non-const arrays of pointers, as the module hands them over.
    auto* recArray = const_cast<const float**>(rec.data());
    auto* playArray = const_cast<const float**>(play.data());
    auto* outArray = const_cast<float**>(out.data());
    // No channel count is passed: each vector needs as many pointers as init was given channels,
    // each to at least samples floats.
    return methods()->run(aec_->iface.cb.data, recArray, playArray, outArray, samples);
}

int AecHandle::activate() {
    return methods()->activate(aec_->iface.cb.data);
}
int AecHandle::deactivate() {
    return methods()->deactivate(aec_->iface.cb.data);
}

const std::vector<LogLine>& AecHandle::log() const {
    return log_->lines;
}
void AecHandle::clearLog() {
    log_->lines.clear();
}
