#pragma once

#include <QString>

namespace calimor {

struct ActionRecord;
struct WorkspaceContext;

// The texts of an action as the windows show them: a personal action's own title and
// description, otherwise the catalog's texts by number, the description without its leading
// "Description: ".
QString actionTitle(const WorkspaceContext& context, const ActionRecord& action);
QString actionDescription(const WorkspaceContext& context, const ActionRecord& action);
// The catalog's text of a theme or of an action by number.
QString catalogText(const WorkspaceContext& context, int number);
// Removes everything up to and including the first "Description: ".
QString withoutDescriptionPrefix(const QString& description);

}  // namespace calimor
