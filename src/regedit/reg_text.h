#pragma once

// Registry text files, the format registry tools read and write: a first line
// "Windows Registry Editor Version 5.00" (UTF-16LE with a byte order mark) or "REGEDIT4" (8-bit
// text), then "[key]" sections of "name"=data lines: "text", dword:0000000a, hex:01,02 and
// hex(N):... for the other types (long lines continued with "\"), "-" deleting a value and
// "[-key]" deleting a key. Plain C++; files are untrusted input: every malformed line is
// reported with its number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regedit/registry_session.h"

namespace calimor::regedit {

// A key and its values as exported.
struct ExportedKey {
    std::string path;  // full path, root name first
    std::vector<ValueData> values;
};

// The file of these keys in the version 5 form (UTF-16LE with its byte order mark, CR LF).
std::string writeRegText(const std::vector<ExportedKey>& keys);

struct RegOperation {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = CreateKey;
    int line = 0;          // the file line it comes from
    std::string keyPath;   // full path, with the root's full name
    std::string name;      // the value name ("" for the default value)
    std::uint32_t type = 0;
    Bytes data;
};

// Why a file was refused: the reason is a number of the editor's string table.
struct RegTextError {
    int line = 0;    // 0 when the whole file is concerned
    int reason = 0;
};

// Parses a whole file. True with the operations in file order; false with the first error and
// no operations.
bool parseRegText(std::string_view file, std::vector<RegOperation>* operations, RegTextError* error);

}  // namespace calimor::regedit
