// The Python module quenbar: the adaptive filter on numpy arrays, streaming (Fdaf) and on whole
// recordings (cancel), both over the same engine the plugins and the effect run.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/adaptive_filter.h"
#include "engine/filter_limits.h"
#include "plugins/common/streaming_filter.h"

namespace py = pybind11;

namespace {

using Samples = py::array_t<double, py::array::c_style>;

// A one-dimensional array of real floating-point samples, as contiguous float64.
Samples samplesArgument(const py::handle& object, const char* name) {
    // ensure turns lists and other sequences into arrays, and reports failure as a null object
    // with the Python error cleared, so the message below is the one the caller sees.
    const py::array array = py::array::ensure(object);
    if (!array) {
        throw py::type_error(std::string(name) +
                             " must be a numpy array (or a sequence) of floats");
    }
    const py::dtype dtype = array.dtype();
    // Kind 'f' covers the real floating-point types alone. Integers, booleans and complex numbers
    // are refused, and so is a list such as [1, 2], because numpy makes an integer array of it.
    if (dtype.kind() != 'f') {
        throw py::type_error(std::string(name) + " must have a floating-point dtype, not " +
                             dtype.attr("name").cast<std::string>() +
                             " (convert with .astype(float))");
    }
    // Wider floats (longdouble) would lose digits in float64, which numpy does not do unasked.
    if (dtype.itemsize() > static_cast<py::ssize_t>(sizeof(double))) {
        throw py::type_error(std::string(name) + " must be float16, float32 or float64, not " +
                             dtype.attr("name").cast<std::string>() +
                             " (convert with .astype(float))");
    }
    // A bare float arrives here as an array of zero dimensions and is refused as well, not treated
    // as one sample.
    if (array.ndim() != 1) {
        throw py::value_error(std::string(name) + " must be one-dimensional, not of shape " +
                              std::string(py::repr(array.attr("shape"))));
    }
    // Converts narrower floats and copies strided views such as a[::2] into contiguous memory, so
    // callers may walk data() with a plain index. An array that already is contiguous float64 is
    // passed on without a copy, so the result can share memory with the caller's array and must
    // only be read.
    Samples samples = Samples::ensure(array);
    if (!samples) {
        throw py::type_error(std::string(name) + " cannot be read as float64 samples (dtype " +
                             dtype.attr("name").cast<std::string>() + ")");
    }
    return samples;
}

// The ranges as the messages and the docstrings state them: "a power of two from 1 to
// 33554432", "0 to 1", "0 to 10".
std::string tapsRule() {
    return "a power of two from " + std::to_string(filter_limits::kMinBlockLength) + " to " +
           std::to_string(filter_limits::kMaxBlockLength);
}

std::string muRange() {
    char text[64];
    // %.10g drops trailing zeros, where std::to_string would write 10 as "10.000000".
    std::snprintf(text, sizeof text, "%.10g to %.10g", filter_limits::kEngineStepMinimum,
                  filter_limits::kEngineStepMaximum);
    return text;
}

std::string delayRange() {
    return std::to_string(filter_limits::kDelayMinimum) + " to " +
           std::to_string(filter_limits::kDelayMaximum);
}

// Works on the 64-bit values as Python gave them, before configOf narrows them to int32_t: a taps
// of 2^32 + 1024 is refused here, where the cast alone would have turned it into 1024. setMu uses
// the same check.
void checkSettings(int64_t taps, double mu, int64_t delay) {
    if (!filter_limits::isFilterBlockLength(taps)) {
        throw py::value_error("taps must be " + tapsRule() + ", not " + std::to_string(taps));
    }
    // Written as a negated range test so that NaN is refused: each comparison with NaN is false,
    // and the negation makes that an error. A test for mu below the minimum or above the maximum
    // would let NaN pass.
    if (!(mu >= filter_limits::kEngineStepMinimum && mu <= filter_limits::kEngineStepMaximum)) {
        // The number goes through Python's own float formatting, so the message shows it as the
        // caller would see it printed, nan and inf included.
        throw py::value_error("mu must be a number from " + muRange() + ", not " +
                              std::string(py::str(py::float_(mu))));
    }
    if (delay < filter_limits::kDelayMinimum || delay > filter_limits::kDelayMaximum) {
        throw py::value_error("delay must be an integer from " + delayRange() + ", not " +
                              std::to_string(delay));
    }
}

// The filter's block B: a power of two up to the taps, N when not given.
int32_t partitionArgument(int64_t taps, const std::optional<int64_t>& partition) {
    // The cast relies on checkSettings having accepted taps first. Without a partition the block
    // is the whole filter: taps 1024 gives blocks of 1024, while a partition of 256 gives 4
    // partitions and a latency of 256 samples.
    if (!partition) return static_cast<int32_t>(taps);
    if (!filter_limits::isFilterPartition(taps, *partition)) {
        throw py::value_error("partition must be a power of two from 1 to taps (" +
                              std::to_string(taps) + "), not " + std::to_string(*partition));
    }
    return static_cast<int32_t>(*partition);
}

// The match is exact, with no folding of case or trimming of spaces. repr in the message puts
// quotes around the name, so that an empty name or a stray space can be seen.
StepControl controlArgument(const std::string& name) {
    if (name == filter_limits::kStepControlModule) return StepControl::Module;
    if (name == filter_limits::kStepControlRobust) return StepControl::Robust;
    throw py::value_error(std::string("control must be '") + filter_limits::kStepControlRobust +
                          "' or '" + filter_limits::kStepControlModule + "', not " +
                          std::string(py::repr(py::str(name))));
}

// The reverse of controlArgument, so the name a filter reports can be passed back to make another
// one.
const char* controlName(StepControl control) {
    return control == StepControl::Robust ? filter_limits::kStepControlRobust
                                          : filter_limits::kStepControlModule;
}

void checkRate(double rate) {
    // isfinite turns away both NaN and infinity; the second test turns away zero and negative
    // rates.
    if (!(std::isfinite(rate) && rate > 0.0)) {
        throw py::value_error("rate must be a sample rate in Hz above 0, not " +
                              std::string(py::str(py::float_(rate))));
    }
}

// The one way from Python arguments to a FilterConfig, used by Fdaf and cancel alike, so both
// accept the same values and refuse the others with the same messages. A bad argument raises
// ValueError before any filter memory is allocated.
FilterConfig configOf(int64_t taps, double mu, int64_t delay, const std::string& control,
                      double rate, const std::optional<int64_t>& partition) {
    // Must come first: partitionArgument and the casts below take taps and delay to be in range
    // already. When several arguments are wrong, this order also decides which one is reported.
    checkSettings(taps, mu, delay);
    FilterConfig config;
    config.partition = partitionArgument(taps, partition);
    config.control = controlArgument(control);
    checkRate(rate);
    config.length = static_cast<int32_t>(taps);
    config.stepSize = mu;
    config.adaptationDelay = static_cast<int32_t>(delay);
    config.sampleRate = rate;
    return config;
}

// The GIL is released around the block loops, so that filters run side by side in threads. The
// arrays stay referenced (x, d and the result are held by this frame) while it is released, and
// an object's own mutex keeps its calls one at a time: it is taken with the GIL released, so a
// thread waiting for it never holds up the others.
class Fdaf {
  public:
    Fdaf(int64_t taps, double mu, int64_t delay, const std::string& control, double rate,
         const std::optional<int64_t>& partition) {
        if (!filter_.allocate(configOf(taps, mu, delay, control, rate, partition))) {
            // pybind11 turns this into a Python MemoryError, distinct from the ValueError of a
            // refused setting.
            throw std::bad_alloc();
        }
    }

    Samples process(const py::handle& xObject, const py::handle& dObject) {
        // Both conversions call into Python and may allocate arrays, so they have to be finished
        // before the GIL is released.
        const Samples x = samplesArgument(xObject, "x");
        const Samples d = samplesArgument(dObject, "d");
        // One length drives the whole loop, so a shorter d would be read past its end. Only the
        // two lengths within a call must agree; they may change from one call to the next.
        if (x.shape(0) != d.shape(0)) {
            throw py::value_error("x and d must have the same length, not " +
                                  std::to_string(x.shape(0)) + " and " +
                                  std::to_string(d.shape(0)));
        }
        // A fresh array for each call, so the output never overlaps x or d, even when the caller
        // passes the same array for both.
        Samples error(x.shape(0));
        // The raw pointers and the length are taken while the GIL is held; the block below then
        // works on plain memory and touches no Python object.
        const double* reference = x.data();
        const double* desired = d.data();
        double* out = error.mutable_data();
        const auto frames = static_cast<size_t>(x.shape(0));
        {
            py::gil_scoped_release released;
            // Being declared after the GIL release, the lock is given up before the GIL is taken
            // back. The other way round, a thread could hold the mutex while waiting for the GIL.
            std::lock_guard<std::mutex> serialised(mutex_);
            filter_.process(reference, desired, out, frames);
        }
        return error;
    }

    // Only leaves a request with the filter. It does not take mutex_, so it does not queue behind
    // a process call running in another thread.
    void reset() { filter_.requestReset(); }

    Samples taps() {
        Samples taps(filter_.length());
        double* out = taps.mutable_data();
        {
            py::gil_scoped_release released;
            // Keeps process from changing the filter while the taps are being copied, so the copy
            // belongs to a single moment between two calls.
            std::lock_guard<std::mutex> serialised(mutex_);
            filter_.copyTaps(out);
        }
        return taps;
    }

    int32_t length() const { return filter_.length(); }
    int32_t partition() const { return filter_.blockLength(); }
    int32_t latency() const { return filter_.latency(); }
    double mu() const { return filter_.stepSize(); }
    void setMu(double mu) {
        // The length and delay passed along are the filter's own and were accepted at
        // construction, so mu is the only one that can be refused here. A refused value leaves the
        // old step size in place.
        checkSettings(filter_.length(), mu, filter_.adaptationDelay());
        filter_.setStepSize(mu);
    }
    int32_t delay() const { return filter_.adaptationDelay(); }
    uint64_t selfResets() const { return filter_.selfResets(); }
    uint64_t backgroundResets() const { return filter_.backgroundResets(); }
    std::string control() const { return controlName(filter_.control()); }
    double rate() const { return filter_.sampleRate(); }

  private:
    StreamingFilter filter_;
    std::mutex mutex_;  // process and taps, one call at a time
};

// The Fdaf behind `self`. An object made by Fdaf.__new__ alone holds memory that was never
// constructed into a filter: every use of it is refused, as of an object of another type.
Fdaf& constructed(py::handle self) {
    // The bindings take self as a bare handle and come through here, so these tests run before any
    // member of Fdaf is used. An instance of a Python subclass passes too.
    if (!py::isinstance<Fdaf>(self)) {
        throw py::type_error("expected a quenbar.Fdaf, not " +
                             std::string(py::str(py::type::handle_of(self).attr("__name__"))));
    }
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    // Looks up the Fdaf part of the Python object by its C++ type. pybind11 marks the holder as
    // constructed once __init__ has built the C++ object, and that mark is what tells a real
    // filter from raw memory; the value pointer alone does not.
    auto holder = instance->get_value_and_holder(py::detail::get_type_info(typeid(Fdaf)));
    if (!holder.holder_constructed()) {
        throw py::type_error(
            "this quenbar.Fdaf was never initialised (made by Fdaf.__new__ without "
            "Fdaf.__init__); make one with quenbar.Fdaf(taps, mu, delay)");
    }
    return *static_cast<Fdaf*>(holder.value_ptr());
}

// Block by block as `quenbar-host run` streams two recordings: blocks of B (N unless
// partitioned) from the start of d, x padded with zeros where it ends, the last block of d
// padded with zeros, and of each block as many error samples as it had samples of d.
Samples cancel(const py::handle& xObject, const py::handle& dObject, int64_t taps, double mu,
               int64_t delay, const std::string& control, double rate,
               const std::optional<int64_t>& partition) {
    const Samples x = samplesArgument(xObject, "x");
    const Samples d = samplesArgument(dObject, "d");
    const FilterConfig config = configOf(taps, mu, delay, control, rate, partition);
    // The loop runs over the length of d, so the samples of x beyond it would be dropped without a
    // word. A shorter x is accepted and continues as silence.
    if (x.shape(0) > d.shape(0)) {
        throw py::value_error("x must not be longer than d (" + std::to_string(x.shape(0)) +
                              " and " + std::to_string(d.shape(0)) + " samples)");
    }
    // Uses the block engine directly, not the StreamingFilter behind Fdaf, so each error lands at
    // the index of its own sample and not a block later. The filter is local to the call, which is
    // why no mutex is needed.
    AdaptiveFilter filter;
    if (!filter.start(config)) throw std::bad_alloc();
    // The loop steps by the partition, which equals taps only when no partition was given.
    const auto n = static_cast<size_t>(filter.blockLength());
    const auto xLength = static_cast<size_t>(x.shape(0));
    const auto dLength = static_cast<size_t>(d.shape(0));
    std::vector<double> reference(n), desired(n), error(n);
    Samples result(d.shape(0));
    double* out = result.mutable_data();
    const double* xData = x.data();
    const double* dData = d.data();
    {
        py::gil_scoped_release released;
        // With blocks of 4, a d of 10 samples and an x of 6, begin takes 0, 4 and 8; got is 4, 4,
        // 2 and fromX is 4, 2, 0. An empty d skips the loop and gives an empty result.
        for (size_t begin = 0; begin < dLength; begin += n) {
            const size_t got = std::min(n, dLength - begin);
            // The comparison guards the unsigned subtraction: past the end of x, xLength - begin
            // would wrap round to a huge count and min would pick a full block.
            const size_t fromX = begin < xLength ? std::min(n, xLength - begin) : 0;
            // Cleared for every block, because a partial copy would otherwise leave the previous
            // block's samples in the tail where the padding belongs.
            std::fill(reference.begin(), reference.end(), 0.0);
            std::fill(desired.begin(), desired.end(), 0.0);
            // When x has run out, xData + begin may lie beyond its end, so the pointer is not even
            // formed.
            if (fromX > 0) std::memcpy(reference.data(), xData + begin, fromX * sizeof(double));
            std::memcpy(desired.data(), dData + begin, got * sizeof(double));
            filter.process(reference.data(), desired.data(), error.data(), nullptr);
            // The filter returns a full block; the errors that belong to the padding are left out,
            // so the result ends exactly where d ends.
            std::memcpy(out + begin, error.data(), got * sizeof(double));
        }
    }
    return result;
}

}  // namespace

PYBIND11_MODULE(quenbar, m) {
    // Kept for the life of the process: the docstrings point into them.
    static const std::string initDoc = "taps: " + tapsRule() + "; mu: the step size, " + muRange() +
                                       "; delay: blocks (of `partition` samples) that run "
                                       "before the first adaptation (the robust control "
                                       "adapts in whole blocks of taps, from the first after "
                                       "them), " +
                                       delayRange() +
                                       "; control: 'robust' (the step control for echo "
                                       "cancellation of speech) or 'module' (the effect module's "
                                       "arithmetic, exactly); rate: the sample rate in Hz, for "
                                       "the robust control's time constants; partition: the "
                                       "block B, a power of two up to taps (None: taps), the "
                                       "latency: the filter runs taps / B partitions of B.";
    m.doc() =
        "The adaptive FIR filter (constrained frequency-domain block LMS, the step normalised per "
        "bin) on numpy arrays.\n\n"
        "x is the reference (an echo canceller's far end), d the desired signal (the microphone); "
        "the filter predicts d from x, and the error d - prediction is what it returns.";

    // The constructor arguments go unchecked into Fdaf, where configOf refuses bad ones. A
    // partition of None arrives as an empty optional, which partitionArgument reads as the whole
    // length.
    py::class_<Fdaf>(m, "Fdaf",
                     "A filter of `taps` taps (N, a power of two) in blocks of `partition` "
                     "samples (B, N unless given) on a stream of any chunk lengths; the error "
                     "comes back B samples late.")
        .def(py::init<int64_t, double, int64_t, const std::string&, double,
                      const std::optional<int64_t>&>(),
             py::arg("taps") = 1024, py::arg("mu") = filter_limits::kDefaultStepSize,
             py::arg("delay") = filter_limits::kDefaultDelay,
             py::arg("control") = filter_limits::kStepControlRobust,
             py::arg("rate") = filter_limits::kDefaultSampleRate, py::arg("partition") = py::none(),
             initDoc.c_str())
        .def(
            "process",
            [](py::handle self, const py::handle& x, const py::handle& d) {
                return constructed(self).process(x, d);
            },
            py::arg("x"), py::arg("d"),
            "Takes equal lengths of x and d (one-dimensional, floating point) and returns as "
            "many error samples (float64): the error of the sample `latency` samples earlier, "
            "zeros for the first `latency` samples of the stream.")
        .def(
            "reset", [](py::handle self) { constructed(self).reset(); },
            "The block being gathered becomes a reset block: its error is zeros, and the filter "
            "starts from nothing after it.")
        .def_property_readonly(
            "taps", [](py::handle self) { return constructed(self).taps(); },
            "The current N taps (a new float64 array).")
        .def_property_readonly(
            "length", [](py::handle self) { return constructed(self).length(); }, "The taps N.")
        .def_property_readonly(
            "partition", [](py::handle self) { return constructed(self).partition(); },
            "The block B the filter runs (N when not partitioned).")
        .def_property_readonly(
            "latency", [](py::handle self) { return constructed(self).latency(); },
            "Samples from an input sample to its error: B.")
        .def_property(
            "mu", [](py::handle self) { return constructed(self).mu(); },
            [](py::handle self, double mu) { constructed(self).setMu(mu); },
            "The step size; applies from the next block.")
        .def_property_readonly(
            "delay", [](py::handle self) { return constructed(self).delay(); },
            "The adaptation delay in blocks of B.")
        .def_property_readonly(
            "self_resets", [](py::handle self) { return constructed(self).selfResets(); },
            "How often the filter reset itself under its recovery rules (for the robust control: "
            "both paths, after a runaway output).")
        .def_property_readonly(
            "background_resets",
            [](py::handle self) { return constructed(self).backgroundResets(); },
            "How often the robust control reset its background filter from the foreground (0 "
            "for the module control).")
        .def_property_readonly(
            "control", [](py::handle self) { return constructed(self).control(); },
            "The step control: 'robust' or 'module'.")
        .def_property_readonly(
            "rate", [](py::handle self) { return constructed(self).rate(); },
            "The sample rate in Hz.")
        .def("__repr__", [](py::handle self) {
            // Reads like the call that would make a filter with the same settings; the filter's
            // state is not shown. mu and rate go through Python's float formatting, so 0.1 appears
            // as 0.1 and not as std::to_string's 0.100000.
            const Fdaf& f = constructed(self);
            return "quenbar.Fdaf(taps=" + std::to_string(f.length()) +
                   ", mu=" + std::string(py::str(py::float_(f.mu()))) +
                   ", delay=" + std::to_string(f.delay()) + ", control='" + f.control() +
                   "', rate=" + std::string(py::str(py::float_(f.rate()))) +
                   ", partition=" + std::to_string(f.partition()) + ")";
        });

    // Bound without a wrapper, since there is no self to test. The defaults are the same as those
    // of Fdaf, so both run the same filter when called with x and d alone.
    m.def("cancel", &cancel, py::arg("x"), py::arg("d"), py::arg("taps") = 1024,
          py::arg("mu") = filter_limits::kDefaultStepSize,
          py::arg("delay") = filter_limits::kDefaultDelay,
          py::arg("control") = filter_limits::kStepControlRobust,
          py::arg("rate") = filter_limits::kDefaultSampleRate, py::arg("partition") = py::none(),
          "The error of a whole recording, aligned with d and as long as d: blocks of "
          "`partition` (default `taps`) from the start, x padded with zeros after its end (it "
          "may not be longer than d), the last block padded with zeros. With control='module' "
          "and no partition it equals `quenbar-host run --samples double --block taps --mu mu "
          "--delay delay` on the same samples.");
}
