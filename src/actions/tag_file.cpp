#include "actions/tag_file.h"

#include <string_view>

#include "actions/text_file.h"

namespace calimor {

TagValues TagValues::read(const std::string& path) {
    TagValues values;
    forEachLine(path, [&](std::string_view line) {
        values.content_ += line;
        values.content_ += '\n';
    });
    return values;
}

std::optional<int> TagValues::find(const std::string& tag) const {
    if (auto text = findText(tag)) return plainDecimal(*text);
    return std::nullopt;
}

std::optional<std::string> TagValues::findText(const std::string& tag) const {
    const std::string key = tag + " ";
    std::string_view all(content_);
    std::optional<std::string> found;
    std::size_t lineStart = 0;
    while (lineStart < all.size()) {
        std::size_t lineEnd = all.find('\n', lineStart);
        std::string_view line = all.substr(lineStart, lineEnd - lineStart);
        std::size_t at = line.find(key);
        if (at != std::string_view::npos) found = std::string(line.substr(at + key.size()));
        lineStart = lineEnd + 1;
    }
    return found;
}

int TagValues::value(const std::string& tag, int fallback) const {
    return find(tag).value_or(fallback);
}

}  // namespace calimor
