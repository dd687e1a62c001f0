#include "workspace/view_positions.h"

#include "actions/tag_file.h"
#include "actions/text_file.h"

namespace calimor {
namespace {

void line(std::string& out, const std::string& tag, int value) {
    out += tag + " " + std::to_string(value) + "\r\n";
}

void columns(std::string& out, const std::string& prefix, const std::vector<int>& widths) {
    for (std::size_t i = 1; i < widths.size(); ++i)
        line(out, "<" + prefix + std::to_string(i) + ">", widths[i]);
}

const char* const kSides[] = {"top", "left", "right", "bottom"};

void rectangle(std::string& out, const std::string& suffix, const ToolWindowLayout& window,
               const TagValues& previous) {
    if (window.openedThisRun) {
        const int values[] = {0, 0, window.clientWidth, window.clientHeight};
        for (int i = 0; i < 4; ++i) line(out, std::string("<") + kSides[i] + suffix + ">", values[i]);
        return;
    }
    if (!previous.has("<top" + suffix + ">")) return;
    for (const char* side : kSides) {
        const std::string tag = std::string("<") + side + suffix + ">";
        line(out, tag, previous.value(tag, -1));
    }
}

void toolWindow(std::string& out, const std::string& suffix, const ToolWindowLayout& window,
                const TagValues& previous) {
    if (window.openedThisRun) columns(out, "col" + suffix, window.columnWidths);
    rectangle(out, suffix, window, previous);
}

}  // namespace

std::string formatViewPositions(const WorkspaceLayout& layout, const TagValues& previous) {
    std::string out;
    columns(out, "col", layout.topColumnWidths);
    line(out, "<IndT>", layout.themeIndex);
    line(out, "<IndF>", layout.explorerDisplayIndex);
    line(out, "<IndFT>", layout.themeDisplayIndex);
    if (layout.currentTab >= 0) line(out, "<OngCur>", layout.currentTab);
    toolWindow(out, "H", layout.logWindow, previous);
    toolWindow(out, "A", layout.applicationWindow, previous);
    toolWindow(out, "E", layout.editorWindow, previous);
    rectangle(out, "V", layout.checkWindow, previous);
    if (!layout.paneCollapsed) out += "<Split> " + std::to_string(layout.topPaneHeight);
    return out;
}

void writeViewPositions(const std::string& path, const WorkspaceLayout& layout) {
    const TagValues previous = TagValues::read(path);
    writeFileAtomically(path, formatViewPositions(layout, previous));
}

SavedRect readToolWindowRect(const TagValues& values, const std::string& suffix) {
    SavedRect r;
    auto top = values.find("<top" + suffix + ">");
    auto left = values.find("<left" + suffix + ">");
    auto right = values.find("<right" + suffix + ">");
    auto bottom = values.find("<bottom" + suffix + ">");
    if (!top || !left || !right || !bottom) return r;
    r.found = true;
    r.top = *top;
    r.left = *left;
    r.right = *right;
    r.bottom = *bottom;
    return r;
}

}  // namespace calimor
