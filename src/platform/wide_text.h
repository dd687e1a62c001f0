#pragma once

// The program's 8-bit texts are UTF-8; Windows keeps texts as UTF-16LE (hives, RPC). Both
// conversions refuse malformed input (false, `out` untouched) rather than guess.

#include <cstdint>
#include <string>
#include <string_view>

namespace calimor::platform {

bool utf8ToUtf16le(std::string_view in, std::string* out);
bool utf16leToUtf8(std::string_view in, std::string* out);

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the value types holding text.
bool isRegistryStringType(std::uint32_t type);

}  // namespace calimor::platform
