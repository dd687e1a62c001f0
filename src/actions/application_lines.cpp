#include "actions/application_lines.h"

#include <algorithm>
#include <ctime>

#include "resources/main_strings.h"

namespace calimor {
namespace {

std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string lineDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return std::string(text, length);
}

std::vector<std::string> computerNames(const std::string& computers) { return splitComma(computers); }

bool holdsUserKind(const std::string& kinds, int kind) {
    const std::string wanted = std::to_string(kind);
    for (const std::string& part : splitComma(kinds))
        if (part == wanted) return true;
    return false;
}

std::vector<std::string> appendApplicationLines(LineList& to, const ActionLine& from, const std::string& date) {
    const std::vector<std::string> computers = computerNames(from.computers);
    if (holdsUserKind(from.users, str::AllUsersKind)) {
        for (const std::string& computer : computers) {
            ActionLine& made = to.append(from.actionId, from.titleId, from.descriptionId, computer,
                                         std::to_string(str::AllUsersKind), "", "", from.wantedValue, date, 1, 0);
            made.machineWide = 1;
        }
    }
    if (!holdsUserKind(from.users, str::LoggedUsersKind)) return {};
    return computers;
}

void appendUserLines(LineList& to, const ActionLine& from, const std::string& computer, const std::string& users,
                     const std::string& date) {
    for (const std::string& name : splitComma(users))
        to.append(from.actionId, from.titleId, from.descriptionId, computer, name, "", "", from.wantedValue, date, 1,
                  0);
}

}  // namespace calimor
