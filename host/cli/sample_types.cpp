/*
 * Ties each SampleChoice to its format flags in one table, from which the format lookup, the
 * parsing of option names and the help list all work.
 */
#include "host/cli/sample_types.h"

#include "boundary/exchange_records.h"

namespace {

// In the order --help lists them.
constexpr struct {
    SampleChoice choice;
    // Each value needs an entry in the host's format table, because sampleType dereferences the
    // lookup's result directly.
    int32_t flags;
} kChoices[] = {
    {SampleChoice::Double, FMT_VECTOR | FMT_DOUBLE64},
    {SampleChoice::Float, FMT_VECTOR | FMT_FLOAT32},
    {SampleChoice::Int32, FMT_VECTOR | FMT_INT32},
    {SampleChoice::Int16, FMT_VECTOR | FMT_INT16},
    {SampleChoice::Int8, FMT_VECTOR | FMT_INT8},
    {SampleChoice::Play, FMT_PLAY_BUFFER},
};

}  // namespace

const qbhost::SampleFormat& sampleType(SampleChoice choice) {
    for (const auto& known : kChoices) {
        if (known.choice == choice) return *qbhost::sampleFormatOf(known.flags);
    }
    // A choice missing from the table falls back to the first row, Double.
    return *qbhost::sampleFormatOf(kChoices[0].flags);
}

// Needs an exact match, including case; otherwise the result is empty.
std::optional<SampleChoice> sampleChoiceNamed(const std::string& name) {
    for (const auto& known : kChoices) {
        if (name == sampleType(known.choice).option) return known.choice;
    }
    return std::nullopt;
}

std::string sampleChoiceNames() {
    std::string names;
    for (const auto& known : kChoices) {
        if (!names.empty()) names += "|";
        names += sampleType(known.choice).option;
    }
    return names;
}
