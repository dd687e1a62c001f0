#pragma once

// Registry values as the calimor-lab tool reads and prints them, in the manner of reg.exe.

#include <cstdint>
#include <string>
#include <string_view>

namespace calimor::labtool {

// "REG_SZ" ... for a type code; "REG_0x%X" style for an unknown one.
std::string typeName(std::uint32_t type);
// The type code of a name ("REG_DWORD"); false when unknown.
bool parseTypeName(std::string_view name, std::uint32_t* type);
// The bytes of a value of `type` written as `text`: strings get their null, multi-strings are
// items separated by "\0", numbers are decimal or 0x-hexadecimal, binary types hexadecimal
// digits in stored order. False with a reason when the text does not fit the type.
bool encodeData(std::uint32_t type, std::string_view text, std::string* data, std::string* error);
// The data as one line of text, the inverse of encodeData.
std::string formatData(std::uint32_t type, std::string_view data);

}  // namespace calimor::labtool
