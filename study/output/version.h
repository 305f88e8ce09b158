#pragma once

namespace study {

// The version verda-study reports and writes into every manifest.
inline constexpr const char* VERSION = "1.0.0";

}  // namespace study
