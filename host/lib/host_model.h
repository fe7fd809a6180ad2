#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boundary/le_effect.h"

namespace qbhost {

// One request an effect made, as it crossed the boundary.
struct RequestRecord {
    LEEffect* effect = nullptr;
    int32_t code = 0;
    int32_t arg = 0;
    intptr_t data = 0;           // the data word as passed (an address or a small integer)
    std::vector<uint8_t> bytes;  // the record passed (for 8 and 14: what the host wrote back)
    std::vector<uint8_t> extensionBytes;  // request 27: the extension record, when there is one
    int32_t result = 0;
};

// A parameter as registered through request 27, with its state from request 30.
struct RegisteredParameter {
    int32_t registerArg = 0;
    ParamDescriptor descriptor{};  // copy; its extension pointer is the effect's, not kept valid
    std::vector<uint8_t> extensionBytes;
    bool enabled = false;

    std::string name() const;
    int32_t extensionKind() const;
};

// A model of the host: it answers every request an effect makes from its own state and logs
// each request with a byte copy of its record, so tests can assert exact sequences and bytes.
class HostModel {
  public:
    HostModel();
    ~HostModel();
    HostModel(const HostModel&) = delete;
    HostModel& operator=(const HostModel&) = delete;

    // The callback to hand to LoadEffect, and the value (hostValueA) that ties an effect to
    // this model.
    static HostCallback callback();
    int32_t id() const { return id_; }

    // The host's state.
    StreamFormat streamFormat{};                 // current format of the input stream (request 8)
    int32_t blockLength = 256;                   // request 11
    int32_t inputCount = 2;                      // requests 129 and 2
    int32_t outputCount = 1;                     // requests 130 and 3
    std::map<int32_t, PinFormat> inputFormats;   // request 6
    std::map<int32_t, PinFormat> outputFormats;  // request 7 (and 3 for the impulse response)
    // When true (the default), a format set on input pin 0 becomes the current stream format,
    // as a host that renegotiates its stream does.
    bool inputFormatSetsStream = true;
    std::vector<RegisteredParameter> parameters;  // in the order registered
    std::vector<uint8_t> document;                // bytes saved by 13, read by 14
    size_t documentReadPosition = 0;
    int panelChangeDepth = 0;       // 131 opens, 132 closes
    int panelChangeMismatches = 0;  // a 132 without a 131
    std::vector<RequestRecord> log;
    bool logging = true;  // off for long runs that need no record of their requests

    // A test hook that may answer a request instead of the model (return a value to answer).
    std::function<std::optional<int32_t>(const RequestRecord&)> intercept;

    // Answers one request (what the callback does).
    int32_t handle(LEEffect* effect, int32_t code, int32_t arg, intptr_t data);

    void clearLog() { log.clear(); }
    std::vector<int32_t> loggedCodes() const;
    // The requests of one code, in order.
    std::vector<RequestRecord> requestsWithCode(int32_t code) const;
    const RegisteredParameter* parameterWithIndex(int32_t index) const;

    // Sets the stream format from its parts (data null, other bytes zero).
    void setStream(int32_t flags, int32_t length, uint8_t streamFlag = 0);

    // Starts a new document for loading: the bytes given, read from the beginning.
    void setDocument(std::vector<uint8_t> bytes);

  private:
    int32_t id_;
};

// A record as bytes, and back.
template <typename Record>
std::vector<uint8_t> recordBytes(const Record& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof(Record));
}

template <typename Record>
Record recordFromBytes(const std::vector<uint8_t>& bytes) {
    Record record{};
    const size_t n = bytes.size() < sizeof(Record) ? bytes.size() : sizeof(Record);
    for (size_t i = 0; i < n; ++i) reinterpret_cast<uint8_t*>(&record)[i] = bytes[i];
    return record;
}

}  // namespace qbhost
