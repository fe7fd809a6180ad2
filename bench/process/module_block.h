#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"

// The module's effect in a run on vectors of doubles, driven block by block through its table
// of operations with the reference host.
class ModuleBlock {
  public:
    ModuleBlock(const qbhost::Module& module, int32_t n, double mu, bool tapsOutput);
    ~ModuleBlock();

    void process(const double* x, const double* d) {
        pins_.set(FMT_VECTOR | FMT_DOUBLE64, n_, const_cast<double*>(x), const_cast<double*>(d),
                  error_.data(), taps_.data());
        pins_.processWith(*effect_);
    }
    const std::vector<double>& error() const { return error_; }
    const std::vector<double>& taps() const { return taps_; }

  private:
    int32_t n_;
    qbhost::HostModel host_;
    std::unique_ptr<qbhost::EffectClient> effect_;
    qbhost::BlockPins pins_;
    std::vector<double> error_, taps_;
};
