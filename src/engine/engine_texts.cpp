#include "engine/engine_texts.h"

namespace calimor::engine::text {

std::string format(std::string_view pattern, std::string_view first, std::string_view second) {
    std::string out;
    out.reserve(pattern.size() + first.size() + second.size());
    int used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && used < 2) {
            out += used++ == 0 ? first : second;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace calimor::engine::text

namespace calimor::engine::text {

std::vector<std::string> splitItems(std::string_view text, char separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        items.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

}  // namespace calimor::engine::text
