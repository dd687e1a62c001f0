#pragma once

// Numbers and ";"-separated fields in the program's text files; the files themselves are read
// and written by platform/text_file.h.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace calimor {

// True when `text` starts like a number for plainDecimal: blanks, an optional sign, a digit.
bool startsWithNumber(std::string_view text);

// The C library's plain decimal conversion: leading blanks and a sign allowed, stops at the
// first non-digit, 0 when there is no digit. Overflow wraps instead of being undefined.
int plainDecimal(std::string_view text);


// Texts in ";"-separated files cannot hold the separator or line ends as such. encodeField
// stores ";" as the byte 0x02, CR as 0x03 and LF as 0x04 (bytes no typed text contains, which
// are dropped from the text), and decodeField turns them back: every text written this way
// reads back unchanged, while files of the plain format read exactly as before.
std::string encodeField(std::string_view text);
std::string decodeField(std::string_view text);

// Splits `line` at each ";" in turn into at most `count` fields; the last takes the rest.
std::vector<std::string_view> splitFields(std::string_view line, int count);

}  // namespace calimor
