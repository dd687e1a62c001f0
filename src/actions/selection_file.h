#pragma once

#include <string>
#include <string_view>

#include "actions/action_line.h"

namespace calimor {

// One line of a selections file (and of the body of the open-selections file):
// date;actionId;titleId;descriptionId;computers;users;wantedValue CR LF.
std::string formatSelectionLine(const ActionLine& line);

// Appends the line read from `text` (without its line end) to `list`: fields end at the next
// ";" or at the end of the line, fields after the seventh are ignored, an empty date is not
// taken. Empty text adds nothing. Returns the new line or null.
ActionLine* appendSelectionLine(LineList& list, std::string_view text);

}  // namespace calimor
