#pragma once

#include <string>
#include <vector>

namespace calimor {

class CListeOption;
class LineList;

// Writes Select_Sav.ini: the file is deleted, and when there are tabs it is written anew with
// a "<Select>" line per tab followed by the tab's lines whose action is still in `actions`.
void writeOpenSelections(const std::string& path, const std::vector<const LineList*>& tabs,
                         const CListeOption& actions);

}  // namespace calimor
