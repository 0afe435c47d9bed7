#pragma once

#include <cstdint>
#include <string_view>

// The 32-bit FNV-1a hash: every byte counts, so names that share long
// prefixes (those of one table, the lock names) still spread.
constexpr uint32_t Fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}
