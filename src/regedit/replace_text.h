#pragma once

// The texts of a replacement: how a value's data reads as text, how a text is found and
// replaced in it, and the bytes written back. Plain C++.

#include <cstdint>
#include <string>
#include <string_view>

#include "regedit/value_texts.h"

namespace calimor::regedit::replace {

// The strings of a multi-string value are each ended by this character in its data text.
inline constexpr char kListSeparator = '\x01';
// Data texts shown in the result list and written to the log are cut to this length.
inline constexpr std::size_t kShownLimit = 255;

// Every occurrence of `find` in `text` (looked for in the copy upper-cased from a to z only,
// so positions stay those of `text`, without `matchCase`) replaced by `replacement`, from the left; the search goes on behind the inserted
// replacement, so occurrences never overlap and a replacement is never searched again. Empty
// when `find` does not occur (or is empty).
std::string replaceAll(std::string_view text, std::string_view find, std::string_view replacement, bool matchCase);

// Whether a replacement may change the value's data: the text kinds (REG_SZ, REG_EXPAND_SZ,
// REG_LINK, REG_MULTI_SZ and the types without a number form); data shown in hexadecimal never.
bool isTextKind(std::uint32_t type);
// The whole data text of a value: text up to the first NUL; for REG_MULTI_SZ every string of the
// list followed by kListSeparator; "0x" and the bytes last to first for the hexadecimal types.
std::string dataText(std::uint32_t type, const Bytes& data);
// The text shown and logged: cut to kShownLimit, each kListSeparator turned into a space.
std::string shownText(std::string_view text);
// The bytes of a text kind's new data text. REG_MULTI_SZ: each part ended by kListSeparator
// (and a last unended one) followed by a NUL, one more NUL ending the list. Other text kinds:
// the text, then whatever followed the text in `original` from its first NUL on (a NUL alone
// when it had none), so bytes behind the text are kept.
Bytes textKindBytes(std::uint32_t type, std::string_view text, const Bytes& original);

}  // namespace calimor::regedit::replace
