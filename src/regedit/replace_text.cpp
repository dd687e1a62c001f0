/*
 * Converts between a value's data and the text that a replacement edits. dataText turns data into
 * text, replaceAll rewrites that text, textKindBytes turns the new text back into data bytes, and
 * shownText cuts the text for display.
 */
#include "regedit/replace_text.h"

#include "platform/win32_types.h"
#include "regedit/registry_walk.h"

namespace calimor::regedit::replace {

using namespace platform;

std::string replaceAll(std::string_view text, std::string_view find, std::string_view replacement, bool matchCase) {
    // An empty find would match at the same position forever.
    if (find.empty()) return {};
    // upperAscii only swaps letters, so positions in compared match text, and out keeps text's own
    // case: "aBc", "b" and "X" without matchCase give "aXc".
    const std::string compared = matchCase ? std::string(text) : upperAscii(std::string(text));
    const std::string wanted = matchCase ? std::string(find) : upperAscii(std::string(find));
    std::string out;
    std::size_t from = 0;
    bool found = false;
    for (;;) {
        const std::size_t at = compared.find(wanted, from);
        if (at == std::string::npos) break;
        found = true;
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + wanted.size();
    }
    if (!found) return {};
    out.append(text.substr(from));
    return out;
}

bool isTextKind(std::uint32_t type) { return !shownInHex(type); }

std::string dataText(std::uint32_t type, const Bytes& data) {
    if (type == reg::MultiSz) {
        std::string text;
        for (const auto& s : multiStrings(data, data.size())) {
            text += s;
            text += kListSeparator;
        }
        return text;
    }
    if (shownInHex(type)) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text = "0x";
        // The bytes {0x01, 0x02} read as "0x0201".
        for (auto it = data.rbegin(); it != data.rend(); ++it) {
            text += digits[*it >> 4];
            text += digits[*it & 15];
        }
        return text;
    }
    return textOf(data);
}

std::string shownText(std::string_view text) {
    // The text is cut first, then separators are turned into spaces.
    std::string out(text.substr(0, kShownLimit));
    for (char& c : out)
        if (c == kListSeparator) c = ' ';
    return out;
}

Bytes textKindBytes(std::uint32_t type, std::string_view text, const Bytes& original) {
    Bytes out;
    if (type == reg::MultiSz) {
        std::size_t from = 0;
        // "a\x01b" gives a, NUL, b, NUL and a final NUL. "a\x01" gives a, NUL, NUL.
        while (from < text.size()) {
            std::size_t end = text.find(kListSeparator, from);
            if (end == std::string_view::npos) end = text.size();
            out.insert(out.end(), text.begin() + from, text.begin() + end);
            out.push_back(0);
            from = end + 1;
        }
        out.push_back(0);
        return out;
    }
    out.assign(text.begin(), text.end());
    std::size_t nul = 0;
    while (nul < original.size() && original[nul] != 0) ++nul;
    if (nul < original.size())
        out.insert(out.end(), original.begin() + nul, original.end());
    else
        out.push_back(0);
    return out;
}

}  // namespace calimor::regedit::replace
