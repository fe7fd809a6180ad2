#pragma once

#include <memory>

#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"
#include "host/lib/module_loader.h"

// The module the suites test: natively the module linked into the test program (so tests can
// reach its headless windows), on Windows the real Quenbar.dll loaded by ordinal.
const qbhost::Module& moduleUnderTest();

// True when the module under test is the real DLL under Windows (Wine).
bool moduleIsRealDll();

// A host model with one effect of the module under test.
struct HostedEffect {
    qbhost::HostModel host;
    std::unique_ptr<qbhost::EffectClient> effect;

    HostedEffect();
    // Prepares the host before the effect exists (its panel asks requests at creation).
    template <typename Prepare>
    explicit HostedEffect(Prepare prepare) {
        prepare(host);
        effect = qbhost::EffectClient::create(moduleUnderTest(), host);
    }
    qbhost::EffectClient& operator*() const { return *effect; }
    qbhost::EffectClient* operator->() const { return effect.get(); }
};
