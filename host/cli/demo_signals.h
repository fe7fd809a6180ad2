#pragma once

#include <vector>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"

// A speech-like stand-in for recorded voices, from the scene's seed (so that every build makes
// the same samples): voiced syllables (a pulse train with a gliding pitch through two
// resonances) separated by pauses. The scenes' other parts are the echo-scene builder's.
std::vector<double> syntheticSpeech(qbhost::SeededRandom& random, double sampleRate,
                                    double seconds);
