#pragma once

// FNV-1a over an asset key. The generator places keys by this hash and the
// generated lookup probes by it, so both sides must share this one definition.

#include <cstdint>
#include <string_view>

namespace tindrel {

constexpr std::uint64_t asset_key_hash(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace tindrel
