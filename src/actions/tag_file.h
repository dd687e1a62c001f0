#pragma once

#include <optional>
#include <string>

namespace calimor {

// The values of a settings file made of tag lines ("<topA> 120"). A key is found when its tag
// followed by one space ("<topA> ") occurs anywhere in a line; the text after it is read with
// the plain decimal conversion. When a key occurs in several lines the later line wins.
class TagValues {
public:
    // Reads `path`; a missing or unreadable file gives no values.
    static TagValues read(const std::string& path);

    // The value of `tag` (written with its angle brackets, without the space), if found.
    std::optional<int> find(const std::string& tag) const;
    int value(const std::string& tag, int fallback) const;
    // The text after the tag and its space, up to the end of the line, if found.
    std::optional<std::string> findText(const std::string& tag) const;
    bool has(const std::string& tag) const { return find(tag).has_value(); }

private:
    std::string content_;  // the file's lines, each ended by LF
};

}  // namespace calimor
