#include "workspace/tool_window_support.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "actions/action_line.h"
#include "actions/action_record.h"
#include "actions/tag_file.h"
#include "engine/value_text.h"
#include "resources/main_strings.h"
#include "workspace/action_cells.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_grid.h"

namespace calimor {

QString enableDisableText(const std::string& value) {
    if (value == "A:0") return QString::fromStdString(mainString(str::DisableItem));
    if (value == "A:1") return QString::fromStdString(mainString(str::EnableItem));
    return QString::fromStdString(value);
}

ShownValue valueShownByType(const ActionRecord& action, const std::string& recorded) {
    // A value recorded in its exact form is shown as its text form.
    const std::string value = engine::readableValueText(recorded);
    if (action.type == EnableDisable) {
        if (value == "A:0") return {enableDisableText(value), picture::Disable};
        if (value == "A:1") return {enableDisableText(value), picture::Enable};
    } else if (action.type == ListSelection) {
        const QStringList data = listItems(action.enableValue);
        const QStringList descriptions = listItems(action.disableValue);
        const QString wanted = QString::fromStdString(trimBlanks(value)).toUpper();
        for (int i = 0; i < data.size(); ++i) {
            if (QString::fromStdString(trimBlanks(data[i].toStdString())).toUpper() != wanted) continue;
            return {i < descriptions.size() ? descriptions[i] : QString(), -1};
        }
    }
    return {QString::fromStdString(value), -1};
}

bool applySavedLayout(const std::string& viewPositionsPath, const std::string& suffix, QWidget* window,
                      WorkspaceGrid* grid, const std::vector<int>& defaultWidths) {
    const TagValues values = TagValues::read(viewPositionsPath);
    for (std::size_t i = 1; i < defaultWidths.size(); ++i) {
        const int width = values.value("<col" + suffix + std::to_string(i) + ">", defaultWidths[i]);
        grid->setColumnHidden(int(i), width <= 0);
        if (width > 0) grid->setColumnWidth(int(i), width);
    }
    const SavedRect rect = readToolWindowRect(values, suffix);
    if (!rect.found || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void fitWidthToColumns(QWidget* window, int columnsWidth, int besideWidth) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const int wanted = columnsWidth + besideWidth;
    int width = qMax(window->width(), wanted);
    if (screen) width = qMin(width, screen->availableGeometry().width());
    if (width > window->width()) window->resize(width, window->height());
}

int gridFrameWidth(const WorkspaceGrid* grid) {
    return 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
}

ToolWindowLayout currentLayout(const QWidget* window, const WorkspaceGrid* grid) {
    ToolWindowLayout layout;
    layout.openedThisRun = true;
    if (grid) {
        const int columns = grid->horizontalHeader()->count();
        for (int c = 0; c < columns; ++c)
            layout.columnWidths.push_back(grid->isColumnHidden(c) ? 0 : grid->columnWidth(c));
    }
    layout.clientWidth = window->width();
    layout.clientHeight = window->height();
    return layout;
}


}  // namespace calimor
