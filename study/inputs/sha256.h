// SHA-256 of the input files, as `sha256sum` prints it, for the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace study {

// Lower-case hexadecimal digest of the bytes.
std::string sha256(std::string_view bytes);

}  // namespace study
