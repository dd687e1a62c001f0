#include "workspace/action_texts.h"

#include "actions/action_record.h"
#include "resources/main_strings.h"
#include "workspace/workspace_context.h"

namespace calimor {

QString catalogText(const WorkspaceContext& context, int number) {
    return context.catalogString ? QString::fromStdString(context.catalogString(number)) : QString();
}

QString withoutDescriptionPrefix(const QString& description) {
    const QString prefix = QString::fromStdString(mainString(str::DescriptionPrefix));
    const int at = description.indexOf(prefix);
    return at < 0 ? description : description.mid(at + prefix.size());
}

QString actionTitle(const WorkspaceContext& context, const ActionRecord& action) {
    if (action.personal != 0) return QString::fromStdString(action.title);
    return catalogText(context, action.titleId);
}

QString actionDescription(const WorkspaceContext& context, const ActionRecord& action) {
    if (action.personal != 0) return QString::fromStdString(action.description);
    return withoutDescriptionPrefix(catalogText(context, action.descriptionId));
}

}  // namespace calimor
