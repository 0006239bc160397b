// Signed 32-bit integers stored little-endian, as every engine file holds
// them (headers, free-chain links, page fields, sort records), and the one
// 64-bit word of a data file's header.
#pragma once

#include <cstdint>

namespace engine {

inline int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

inline void Put32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// An unsigned 64-bit word stored little-endian (the write stamp of a data
// file's header).
inline uint64_t Get64(const uint8_t* p) {
  return static_cast<uint64_t>(static_cast<uint32_t>(Get32(p))) |
         static_cast<uint64_t>(static_cast<uint32_t>(Get32(p + 4))) << 32;
}

inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<int32_t>(static_cast<uint32_t>(v)));
  Put32(p + 4, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

}  // namespace engine
