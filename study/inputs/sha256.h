// SHA-256 of the input files, as `sha256sum` prints it, for the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace study {

// Lower-case hexadecimal digest of the bytes.
std::string sha256(std::string_view bytes);

// The same digest of bytes given in parts.
class Sha256 {
 public:
  void add(std::string_view bytes);
  std::string digest();  // once, after the last part

 private:
  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  std::size_t used_ = 0;  // bytes in block_
  std::uint64_t length_ = 0;
};

}  // namespace study
