#include "actions/selection_file.h"

#include <vector>

#include "actions/text_file.h"

namespace calimor {

std::string formatSelectionLine(const ActionLine& line) {
    return encodeField(line.date) + ";" + std::to_string(line.actionId) + ";" +
           std::to_string(line.titleId) + ";" + std::to_string(line.descriptionId) + ";" +
           encodeField(line.computers) + ";" + encodeField(line.users) + ";" +
           encodeField(line.wantedValue) + "\r\n";
}

ActionLine* appendSelectionLine(LineList& list, std::string_view text) {
    if (text.empty()) return nullptr;
    const std::vector<std::string_view> f = splitFields(text, 8);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    auto number = [&](std::size_t i) { return plainDecimal(field(i)); };
    return &list.append(number(1), number(2), number(3), decodeField(field(4)),
                        decodeField(field(5)), "", "", decodeField(field(6)),
                        decodeField(field(0)), 0, 0);
}

}  // namespace calimor
