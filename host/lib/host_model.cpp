/*
 * Plays the host's side of the effect boundary from state held in memory. Each model takes a slot
 * in one process-wide table, and the shared callback uses the slot number stored in the effect to
 * reach the right model. A request is first copied into a record, then offered to the intercept
 * hook, and only if that declines is it answered from the model's fields; with logging on, the
 * record is kept either way. The mutex covers the table alone, not a model's own state.
 */
#include "host/lib/host_model.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qbhost {

namespace {

// Effects find their model through hostValueA, an index into this table.
std::mutex& registryMutex() {
    // Function-local statics are built on first use, so a model constructed during static
    // initialisation still finds the mutex and the table ready.
    static std::mutex mutex;
    return mutex;
}

std::vector<HostModel*>& registry() {
    static std::vector<HostModel*> models;
    return models;
}

// Gives null for a null effect, an id outside the table, or the slot of a destroyed model. The
// lock is released on return, so the model must not be destroyed while a request to it is still
// running.
HostModel* modelFor(LEEffect* effect) {
    if (effect == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    const int32_t id = effect->hostValueA;
    auto& models = registry();
    if (id < 0 || static_cast<size_t>(id) >= models.size()) return nullptr;
    return models[static_cast<size_t>(id)];
}

// A request that cannot be matched to a model is answered with 0 and logged nowhere.
int32_t QB_STDCALL dispatch(LEEffect* effect, int32_t code, int32_t arg, intptr_t data) {
    HostModel* model = modelFor(effect);
    return model == nullptr ? 0 : model->handle(effect, code, arg, data);
}

// The largest record the model copies for a byte-count request.
constexpr int32_t kMaxCopiedBytes = 1 << 20;

std::vector<uint8_t> copyBytes(intptr_t data, size_t count) {
    if (data == 0 || count == 0) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + count);
}

std::vector<uint8_t> copyExtension(const void* extension) {
    if (extension == nullptr) return {};
    int32_t header[2];
    std::memcpy(header, extension, sizeof header);
    // The second 32-bit word of the extension is taken as its size in bytes. The clamp keeps the
    // two header words at least and bounds the copy: a stated size of 4 copies 8 bytes, and 10000
    // copies 4096.
    const int32_t size = std::clamp(header[1], int32_t{8}, int32_t{4096});
    return copyBytes(reinterpret_cast<intptr_t>(extension), static_cast<size_t>(size));
}

}  // namespace

std::string RegisteredParameter::name() const {
    // The bounded length matters because a name that fills its whole array has no terminator.
    return std::string(descriptor.name, strnlen(descriptor.name, sizeof descriptor.name));
}

int32_t RegisteredParameter::extensionKind() const {
    // Without a complete first word there is no kind to read, so a parameter with no extension
    // reports 0.
    if (extensionBytes.size() < 4) return 0;
    int32_t kind = 0;
    std::memcpy(&kind, extensionBytes.data(), sizeof kind);
    return kind;
}

HostModel::HostModel() {
    setStream(FMT_PLAY_BUFFER, blockLength, 1);
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& models = registry();
    // The id is the index of the slot about to be added: the first model gets 0, the next 1.
    id_ = static_cast<int32_t>(models.size());
    models.push_back(this);
}

HostModel::~HostModel() {
    std::lock_guard<std::mutex> lock(registryMutex());
    // The slot is cleared, not erased, since erasing it would shift the later models and make
    // their ids wrong. Ids are therefore never reused.
    registry()[static_cast<size_t>(id_)] = nullptr;
}

HostCallback HostModel::callback() {
    return &dispatch;
}

void HostModel::setStream(int32_t flags, int32_t length, uint8_t streamFlag) {
    streamFormat = StreamFormat{};
    streamFormat.flags = flags;
    streamFormat.streamFlag = streamFlag;
    streamFormat.length = length;
    streamFormat.secondLength = length;
}

void HostModel::setDocument(std::vector<uint8_t> bytes) {
    document = std::move(bytes);
    // Without this reset, loading would resume at the old document's position within the new
    // bytes.
    documentReadPosition = 0;
}

int32_t HostModel::handle(LEEffect* effect, int32_t code, int32_t arg, intptr_t data) {
    RequestRecord record;
    record.effect = effect;
    record.code = code;
    record.arg = arg;
    record.data = data;
    const size_t formatBytes = sizeof(StreamFormat);

    // Records passed to the host, copied before anything answers.
    switch (code) {
        case HOST_SET_INPUT_COUNT:
        case HOST_SET_OUTPUT_COUNT:
        case HOST_SET_INPUT_FORMAT:
        case HOST_SET_OUTPUT_FORMAT:
            record.bytes = copyBytes(data, formatBytes);
            break;
        case HOST_SAVE_BYTES:
            // A count outside 1 to 1048576 leaves the record without bytes, so the document gains
            // nothing from it.
            if (arg > 0 && arg <= kMaxCopiedBytes)
                record.bytes = copyBytes(data, static_cast<size_t>(arg));
            break;
        case HOST_REGISTER_PARAMETER:
        case HOST_SET_PARAMETER_STATE:
            record.bytes = copyBytes(data, sizeof(ParamDescriptor));
            if (data != 0) {
                record.extensionBytes =
                    copyExtension(reinterpret_cast<const ParamDescriptor*>(data)->extension);
            }
            break;
        default:
            break;
    }

    // The hook sees the copied bytes, but the result is still 0 at this point. When it returns a
    // value, the switch below is skipped and the model's state stays as it was; an empty optional
    // lets the model answer.
    if (intercept) {
        if (auto answer = intercept(record)) {
            record.result = *answer;
            if (logging) log.push_back(std::move(record));
            return *answer;
        }
    }

    int32_t result = 0;
    switch (code) {
        case HOST_SET_INPUT_COUNT:
            inputCount = arg;
            result = 1;
            break;
        case HOST_SET_OUTPUT_COUNT:
            outputCount = arg;
            // The taps format is present in the map only while the latest output count request
            // carried one; a null record removes it.
            if (data != 0) {
                outputFormats[PIN_OUTPUT_TAPS] = *reinterpret_cast<const PinFormat*>(data);
            } else {
                outputFormats.erase(PIN_OUTPUT_TAPS);
            }
            result = 1;
            break;
        case HOST_SET_INPUT_FORMAT:
            if (data != 0) {
                const auto& format = *reinterpret_cast<const PinFormat*>(data);
                inputFormats[arg] = format;
                // Only the source pin drives the stream. setStream makes both lengths equal and
                // clears the data pointer, so the format's own second length has to be put back
                // afterwards.
                if (arg == PIN_INPUT_SOURCE && inputFormatSetsStream) {
                    setStream(format.flags, format.length, format.streamFlag);
                    streamFormat.secondLength = format.secondLength;
                }
            }
            result = 1;
            break;
        case HOST_SET_OUTPUT_FORMAT:
            if (data != 0) outputFormats[arg] = *reinterpret_cast<const PinFormat*>(data);
            result = 1;
            break;
        case HOST_GET_STREAM_FORMAT:
            if (data != 0) {
                std::memcpy(reinterpret_cast<void*>(data), &streamFormat, formatBytes);
                // This request passes a buffer to be filled, so its bytes are logged after the
                // write and not in the copying step above.
                record.bytes = copyBytes(data, formatBytes);
            }
            result = 1;
            break;
        case HOST_GET_BLOCK_LENGTH:
            result = blockLength;
            break;
        case HOST_SAVE_BYTES:
            document.insert(document.end(), record.bytes.begin(), record.bytes.end());
            result = arg;
            break;
        case HOST_LOAD_BYTES: {
            // A request the document cannot fill delivers nothing.
            const size_t wanted = arg > 0 ? static_cast<size_t>(arg) : 0;
            // Loading is all or nothing. With 10 bytes in the document and the position at 8, a
            // request for 4 fails because 12 exceeds 10: the result is 0 and the position stays at
            // 8.
            if (data != 0 && wanted > 0 && documentReadPosition + wanted <= document.size()) {
                std::memcpy(reinterpret_cast<void*>(data), document.data() + documentReadPosition,
                            wanted);
                record.bytes.assign(
                    document.begin() + static_cast<ptrdiff_t>(documentReadPosition),
                    document.begin() + static_cast<ptrdiff_t>(documentReadPosition + wanted));
                documentReadPosition += wanted;
                result = arg;
            }
            break;
        }
        case HOST_REGISTER_PARAMETER:
            if (data != 0) {
                RegisteredParameter parameter;
                parameter.registerArg = arg;
                // A non-null data word means the first switch has already copied a full
                // descriptor, so the source is large enough.
                std::memcpy(&parameter.descriptor, record.bytes.data(), sizeof(ParamDescriptor));
                parameter.extensionBytes = record.extensionBytes;
                parameter.enabled = parameter.descriptor.enabled != 0;
                parameters.push_back(std::move(parameter));
                result = 1;
            }
            break;
        case HOST_PARAMETER_CHANGED:
            result = 1;
            break;
        case HOST_SET_PARAMETER_STATE:
            if (data != 0) {
                const auto& state = *reinterpret_cast<const ParamState*>(data);
                // Every registration with this index is updated, and the answer is 1 even if none
                // matches.
                for (auto& parameter : parameters) {
                    if (parameter.descriptor.index == state.index)
                        parameter.enabled = state.enabled != 0;
                }
                result = 1;
            }
            break;
        case HOST_GET_INPUT_COUNT:
            result = inputCount;
            break;
        case HOST_GET_OUTPUT_COUNT:
            result = outputCount;
            break;
        case HOST_BEGIN_PANEL_CHANGE:
            ++panelChangeDepth;
            break;
        case HOST_END_PANEL_CHANGE:
            // The depth never drops below zero here; an end without a begin is counted separately
            // so that a test can detect it.
            if (panelChangeDepth > 0) {
                --panelChangeDepth;
            } else {
                ++panelChangeMismatches;
            }
            break;
        default:
            break;
    }
    // The result must be stored before the record is moved into the log, and the local copy is
    // what gets returned.
    record.result = result;
    if (logging) log.push_back(std::move(record));
    return result;
}

std::vector<int32_t> HostModel::loggedCodes() const {
    std::vector<int32_t> codes;
    codes.reserve(log.size());
    for (const auto& record : log) codes.push_back(record.code);
    return codes;
}

std::vector<RequestRecord> HostModel::requestsWithCode(int32_t code) const {
    std::vector<RequestRecord> found;
    for (const auto& record : log) {
        // Matches are copied, so they remain usable after the log is cleared.
        if (record.code == code) found.push_back(record);
    }
    return found;
}

const RegisteredParameter* HostModel::parameterWithIndex(int32_t index) const {
    for (const auto& parameter : parameters) {
        // The first registration wins when an index occurs twice. The pointer refers into the
        // vector, so a later registration may invalidate it.
        if (parameter.descriptor.index == index) return &parameter;
    }
    return nullptr;
}

}  // namespace qbhost
