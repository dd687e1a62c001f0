/*
 * Writes the open selection tabs and then the lines that could not be read into one CRLF text
 * file, with one <Select> section per tab.
 */
#include "app/open_selections.h"

#include <cstdio>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "actions/selection_file.h"
#include "actions/text_file.h"

namespace calimor {

void writeOpenSelections(const std::string& path, const std::vector<const LineList*>& tabs,
                         const CListeOption& actions, bool keepUnlisted,
                         const std::vector<std::string>& unreadLines) {
    // With nothing to keep, the file is deleted instead of being written empty.
    if (tabs.empty() && unreadLines.empty()) {
        std::remove(path.c_str());
        return;
    }
    std::string content;
    for (const LineList* tab : tabs) {
        content += "<Select>\r\n";
        for (const auto& line : *tab)
            if (keepUnlisted || actions.find(line->actionId)) content += formatSelectionLine(*line);
    }
    // Starts a new section so that the unread lines do not join the last tab.
    if (!unreadLines.empty() && unreadLines.front().compare(0, 8, "<Select>") != 0)
        content += "<Select>\r\n";
    for (const std::string& line : unreadLines) {
        content += line;
        content += "\r\n";
    }
    writeFileAtomically(path, content);
}

}  // namespace calimor
