#pragma once

#include <string>
#include <vector>

namespace calimor {

class CListeOption;
class LineList;

// Writes Select_Sav.ini: the file is deleted, and when there are tabs it is written anew with
// a "<Select>" line per tab followed by the tab's lines whose action is still in `actions`
// (every line with `keepUnlisted`, when the run could not load every action).
void writeOpenSelections(const std::string& path, const std::vector<const LineList*>& tabs,
                         const CListeOption& actions, bool keepUnlisted = false);

}  // namespace calimor
