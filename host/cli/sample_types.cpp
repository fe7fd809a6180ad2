#include "host/cli/sample_types.h"

#include <cstring>

#include "boundary/exchange_records.h"

namespace {

const SampleType kSampleTypes[] = {
    {SampleChoice::Double, "double", FMT_VECTOR | FMT_DOUBLE64, "Vector of f64: x"},
    {SampleChoice::Float, "float", FMT_VECTOR | FMT_FLOAT32, "Vector of f32: x"},
    {SampleChoice::Int32, "int32", FMT_VECTOR | FMT_INT32,
     "Vector of int32: x * 2^31 rounded (a 16-bit sample s becomes s * 65536)"},
    {SampleChoice::Int16, "int16", FMT_VECTOR | FMT_INT16,
     "Vector of int16: x * 2^15 rounded (the values of a 16-bit file)"},
    {SampleChoice::Int8, "int8", FMT_VECTOR | FMT_INT8,
     "Vector of int8: x * 2^7 rounded (a 16-bit sample s becomes s / 256 rounded)"},
    {SampleChoice::Play, "play", FMT_PLAY_BUFFER, "Play Buffer of f64: x"},
};

template <typename T>
double elementAt(const void* block, size_t k) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(block) + k * sizeof(T), sizeof(T));
    return static_cast<double>(value);
}

}  // namespace

const SampleType& sampleType(SampleChoice choice) {
    for (const auto& type : kSampleTypes) {
        if (type.choice == choice) return type;
    }
    return kSampleTypes[0];
}

std::optional<SampleChoice> sampleChoiceNamed(const std::string& name) {
    for (const auto& type : kSampleTypes) {
        if (name == type.name) return type.choice;
    }
    return std::nullopt;
}

std::string sampleChoiceNames() {
    std::string names;
    for (const auto& type : kSampleTypes) {
        if (!names.empty()) names += "|";
        names += type.name;
    }
    return names;
}

double sampleValue(const void* block, SampleChoice choice, size_t k) {
    switch (choice) {
        case SampleChoice::Float:
            return elementAt<float>(block, k);
        case SampleChoice::Int32:
            return elementAt<int32_t>(block, k);
        case SampleChoice::Int16:
            return elementAt<int16_t>(block, k);
        case SampleChoice::Int8:
            return elementAt<int8_t>(block, k);
        case SampleChoice::Double:
        case SampleChoice::Play:
            break;
    }
    return elementAt<double>(block, k);
}
