#pragma once

#include <optional>
#include <string>

#include "host/lib/sample_format.h"

// The sample types a run can hand to the module, as --samples names them; each is an entry of
// the host's sample-format table (sample_format.h), which fixes its size and scale.
enum class SampleChoice { Double, Float, Int32, Int16, Int8, Play };

const qbhost::SampleFormat& sampleType(SampleChoice choice);
std::optional<SampleChoice> sampleChoiceNamed(const std::string& name);
std::string sampleChoiceNames();  // "double|float|..."
