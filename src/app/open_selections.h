#pragma once

#include <string>
#include <vector>

namespace calimor {

class CListeOption;
class LineList;

// Writes Select_Sav.ini: the file is deleted, and when there are tabs it is written anew with
// a "<Select>" line per tab followed by the tab's lines whose action is still in `actions`
// (every line with `keepUnlisted`, when the run could not load every action). `unreadLines`,
// the lines the run did not open (past the bounds of the reading), follow as they were, in a
// tab of their own when they do not begin one: they never join a tab of this run.
void writeOpenSelections(const std::string& path, const std::vector<const LineList*>& tabs,
                         const CListeOption& actions, bool keepUnlisted = false,
                         const std::vector<std::string>& unreadLines = {});

}  // namespace calimor
