#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The sample types a run can hand to the module, and how a sound file's samples map onto them.
// The module takes every value at its plain numeric size, so the mapping fixes the scale.
enum class SampleChoice { Double, Float, Int32, Int16, Int8, Play };

struct SampleType {
    SampleChoice choice;
    const char* name;     // as given to --samples
    int32_t flags;        // stream format of both inputs and the error pin
    const char* mapping;  // what a file sample becomes, for --help and the summary
};

const SampleType& sampleType(SampleChoice choice);
std::optional<SampleChoice> sampleChoiceNamed(const std::string& name);
std::string sampleChoiceNames();  // "double|float|..."

// Element k of a block of the given type, as a double.
double sampleValue(const void* block, SampleChoice choice, size_t k);
