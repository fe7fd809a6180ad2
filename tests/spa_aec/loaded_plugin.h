#pragma once

#include <spa/interfaces/audio/aec.h>
#include <spa/param/audio/raw.h>
#include <spa/support/log.h>
#include <spa/support/plugin.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The plugin file as PipeWire's echo-cancel module uses it: dlopen, the factory named
// audio.aec, a zero-filled handle of the factory's size with a log among its support, and the
// audio.aec interface; every call goes through the interface's method table.

// The lines the plugin logged, at warning level and above.
struct LogLine {
    spa_log_level level;
    std::string text;
};

class LoadedPlugin {
  public:
    // The plugin the build made, loaded once per test program.
    static const LoadedPlugin& get();
    const spa_handle_factory* factory() const { return factory_; }
    bool loaded() const { return factory_ != nullptr; }
    const std::string& error() const { return error_; }

  private:
    LoadedPlugin();
    void* library_ = nullptr;
    const spa_handle_factory* factory_ = nullptr;
    std::string error_;
};

// One handle of the plugin with its interface.
class AecHandle {
  public:
    AecHandle();
    ~AecHandle();
    AecHandle(const AecHandle&) = delete;
    AecHandle& operator=(const AecHandle&) = delete;

    bool ready() const { return aec_ != nullptr; }
    spa_audio_aec* aec() const { return aec_; }
    const spa_audio_aec_methods* methods() const;

    // init with aec.args and a planar float stream.
    int init(const std::map<std::string, std::string>& args, uint32_t rate, uint32_t channels,
             spa_audio_format format = SPA_AUDIO_FORMAT_F32P);
    int run(const std::vector<const float*>& rec, const std::vector<const float*>& play,
            const std::vector<float*>& out, uint32_t samples);
    int activate();
    int deactivate();

    const char* latency() const { return aec_->latency; }
    const std::vector<LogLine>& log() const;
    void clearLog();

  private:
    struct Log;
    std::unique_ptr<Log> log_;
    void* memory_ = nullptr;
    spa_handle* handle_ = nullptr;
    spa_audio_aec* aec_ = nullptr;
};
