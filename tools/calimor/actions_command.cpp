#include <QString>

#include "actions/action_list.h"
#include "commands.h"
#include "engine/wanted_value.h"
#include "session.h"

namespace calimor::cli {
namespace {

// Whether the action sits under the theme, at any depth.
bool underTheme(const ActionRecord& action, int theme) {
    int parent = action.parentId;
    for (int depth = 0; parent != 0 && depth < 8; ++depth) {
        if (parent == theme) return true;
        const ThemeRow* row = findTheme(parent);
        parent = row ? row->parentId : 0;
    }
    return false;
}

}  // namespace

int actionsCommand(const Arguments& args, Session& session, const Output& output) {
    int theme = 0;
    if (args.has("--theme")) {
        const std::string id = args.value("--theme");
        theme = id.size() < 4 && !id.empty() && id.find_first_not_of("0123456789") == std::string::npos ? std::stoi(id) : 0;
        if (!findTheme(theme)) {
            complain("unknown theme " + id + " (themes are numbered 1 to 53)");
            return kBadInput;
        }
    }
    const QString search = QString::fromStdString(args.value("--search")).trimmed();
    for (const ActionRecord& action : session.actions()) {
        if (isThemeId(action.id) || action.type < EnableDisable || action.type > ListSelection) continue;
        if (theme != 0 && !underTheme(action, theme)) continue;
        const std::string title = session.title(action);
        if (!search.isEmpty() && !QString::fromStdString(title).contains(search, Qt::CaseInsensitive) &&
            !QString::fromStdString(session.description(action)).contains(search, Qt::CaseInsensitive))
            continue;
        Record record;
        record.number("id", action.id)
            .text("title", title)
            .text("type", actionTypeText(action.type))
            .text("scope", userScopeText(action.scope))
            .text("os", action.osText)
            .text("values", engine::valueChoicesText(action));
        output.print(record);
    }
    return kAllSucceeded;
}

}  // namespace calimor::cli
