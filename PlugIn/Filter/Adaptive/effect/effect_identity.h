#pragma once

#include <cstdint>

// What the module tells the host about its one kind of effect.
inline constexpr char EFFECT_NAME[] = "Quenbar";
inline constexpr int EFFECT_NAME_BYTES = 12;  // the bounded copy always writes this many
inline constexpr int32_t EFFECT_KIND = 95;

// Copies the effect name into a 12-byte buffer, padding with zeros.
void copyEffectName(char* name);
