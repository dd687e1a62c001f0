/*
 * Writes registry keys as version 5 .reg text and reads such text, version 5 or REGEDIT4, back
 * into a list of operations. Writing turns each value into one logical line, a quoted string or a
 * dword where they read back exactly and hex otherwise, and encodes the whole text as UTF-16LE
 * behind a byte order mark. Reading decodes the file to UTF-8, joins continued lines, requires the
 * header before anything else, then turns each section and value line into an operation. Helpers
 * throw Failure, which parseRegText turns into a line number and a reason; any error leaves the
 * operation list empty.
 */
#include "regedit/reg_text.h"

#include <cstdio>

#include "platform/wide_text.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

using namespace platform;

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";
constexpr std::size_t kBytesPerLine = 25;

// --- writing --------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
    // Backslash and double quote get a backslash in front: C:\a"b becomes "C:\\a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A REG_SZ that reads back the same from a quoted string: one final NUL, no other NUL, no line
// break.
bool plainString(const Bytes& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n') return false;
    return true;
}

std::string hexData(const std::string& head, const Bytes& data) {
    std::string out = head;
    std::size_t column = head.size();
    char pair[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each byte is written as two lowercase hex digits.
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        out += pair;
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            // A break follows a comma once the column reaches 76; with the 6-character head @=hex:
            // the first line holds 24 bytes (6 + 24 × 3 = 78), and each continuation line,
            // starting at column 2, holds 25.
            if (column >= 76) {
                out += "\\\r\n  ";
                column = 2;
            }
        }
    }
    return out;
}

std::string valueText(const ValueData& v) {
    // The default value, with an empty name, is written as @.
    const std::string name = v.name.empty() ? std::string("@") : quoted(v.name);
    if (v.type == reg::Sz && plainString(v.data))
        return name + "=" + quoted(std::string(v.data.begin(), v.data.end() - 1));
    // Only exactly four bytes make a dword line; a DWORD of any other size is written as hex(4).
    if (v.type == reg::Dword && v.data.size() == 4) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%08x",
                      unsigned(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | std::uint32_t(v.data[3]) << 24));
        return name + "=dword:" + buffer;
    }
    Bytes data = v.data;
    if (isRegistryStringType(v.type)) {
        // Version 5 keeps texts as UTF-16LE.
        std::string wide;
        // When the conversion fails, the bytes are written as they are.
        if (utf8ToUtf16le(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &wide))
            data.assign(wide.begin(), wide.end());
    }
    // Any other type keeps its number in hex: type 2 is written hex(2):.
    if (v.type == reg::Binary) return hexData(name + "=hex:", data);
    char head[24];
    std::snprintf(head, sizeof head, "=hex(%x):", v.type);
    return hexData(name + head, data);
}

// --- reading --------------------------------------------------------------------------------

// Text of the Windows ANSI code page (1252) as UTF-8; the five bytes it leaves undefined keep
// their own code points, as Windows maps them.
std::string ansiToUtf8(std::string_view in) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        const std::uint8_t b = std::uint8_t(c);
        // Only bytes 0x80 to 0x9F take their code point from the table; every other byte is its
        // own code point.
        const char32_t u = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool isUtf8(std::string_view text) {
    std::string ignored;
    // Text counts as UTF-8 when it converts to UTF-16LE; the converted text is thrown away.
    return utf8ToUtf16le(text, &ignored);
}

// Bytes of an 8-bit file as UTF-8: kept when they are UTF-8 already, else read as ANSI text
// (what REGEDIT4 files hold).
std::string narrowText(std::string_view bytes) { return isUtf8(bytes) ? std::string(bytes) : ansiToUtf8(bytes); }

// Carries the string number of the reason; thrown by the reading helpers and caught only in
// parseRegText.
struct Failure {
    int reason;
};

// Leading spaces and tabs are removed; at the end a CR is removed as well.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The full root name of a key path's first part (short forms accepted); empty when unknown.
std::string fullRoot(std::string_view root) {
    static const struct {
        const char* shortName;
        const char* name;
    } roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKCR", "HKEY_CLASSES_ROOT"},
                 {"HKU", "HKEY_USERS"}, {"HKCC", "HKEY_CURRENT_CONFIG"}};
    for (const auto& r : roots) {
        // Names must match exactly, so hklm is unknown.
        if (root == r.name || root == r.shortName) return r.name;
    }
    return {};
}

std::string keyPathOf(std::string_view text) {
    const auto slash = text.find('\\');
    const std::string root = fullRoot(text.substr(0, slash));
    // [HKXX\A] fails here with UnknownRoot.
    if (root.empty()) throw Failure{rstr::UnknownRoot};
    // A bare root such as [HKLM] names the root key itself.
    if (slash == std::string_view::npos) return root;
    // Backslashes and blanks that end the path name no part of the key: "[HKLM\A \]" opens
    // HKLM\A as "[HKLM\A ]" does, so that a path reads the same from its own export.
    std::string rest(text.substr(slash + 1));
    while (!rest.empty() && (rest.back() == '\\' || rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    if (rest.empty()) return root;
    // Empty parts ("A\\B") name no key.
    if (rest.find("\\\\") != std::string::npos || rest.front() == '\\') throw Failure{rstr::KeyWithoutBracket};
    return root + "\\" + rest;
}

// A quoted string at the start of `s`; `s` is left after the closing quote.
std::string readQuoted(std::string_view& s) {
    // `s` must start at the opening quote.
    if (s.empty() || s.front() != '"') throw Failure{rstr::BadValueLine};
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            // A backslash as the last character leaves the loop, so the string counts as
            // unterminated.
            if (i + 1 >= s.size()) break;
            out += s[++i];
            continue;
        }
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        out += c;
    }
    throw Failure{rstr::UnterminatedString};
}

Bytes readHexBytes(std::string_view s) {
    Bytes out;
    s = trim(s);
    if (s.empty()) return out;
    std::size_t start = 0;
    // Each token between commas is trimmed and must hold one or two hex digits: "de, ad" gives DE
    // AD.
    while (start <= s.size()) {
        auto comma = s.find(',', start);
        if (comma == std::string_view::npos) comma = s.size();
        const std::string_view token = trim(s.substr(start, comma - start));
        // An empty token, as in 1,,2, or one of three digits is refused.
        if (token.empty() || token.size() > 2) throw Failure{rstr::BadHexData};
        int v = 0;
        for (char c : token) {
            const int d = hexDigit(c);
            if (d < 0) throw Failure{rstr::BadHexData};
            v = v * 16 + d;
        }
        out.push_back(std::uint8_t(v));
        if (comma == s.size()) break;
        start = comma + 1;
        // A comma at the end, after trimming, is refused instead of giving an empty byte.
        if (start == s.size()) throw Failure{rstr::BadHexData};  // a trailing comma
    }
    return out;
}

RegOperation valueOperation(std::string_view line, const std::string& key, bool wideTexts) {
    RegOperation op;
    op.keyPath = key;
    std::string_view s = line;
    // The caller passes a non-empty line that starts with a quote or @, so front() is safe.
    if (s.front() == '@') {
        s.remove_prefix(1);
    } else {
        op.name = readQuoted(s);
    }
    s = trim(s);
    if (s.empty() || s.front() != '=') throw Failure{rstr::BadValueLine};
    s = trim(s.substr(1));
    // "=-" deletes the value instead of setting it.
    if (s == "-") {
        op.kind = RegOperation::DeleteValue;
        return op;
    }
    op.kind = RegOperation::SetValue;
    // A quoted string is a REG_SZ whose UTF-8 bytes get one final NUL; anything after the closing
    // quote is refused.
    if (!s.empty() && s.front() == '"') {
        const std::string text = readQuoted(s);
        if (!trim(s).empty()) throw Failure{rstr::BadValueLine};
        op.type = reg::Sz;
        op.data.assign(text.begin(), text.end());
        op.data.push_back(0);
        return op;
    }
    if (s.starts_with("dword:")) {
        const std::string_view digits = trim(s.substr(6));
        // At most eight digits are accepted, so the value cannot overflow 32 bits.
        if (digits.empty() || digits.size() > 8) throw Failure{rstr::BadDwordData};
        std::uint32_t v = 0;
        for (char c : digits) {
            const int d = hexDigit(c);
            if (d < 0) throw Failure{rstr::BadDwordData};
            v = v * 16 + std::uint32_t(d);
        }
        op.type = reg::Dword;
        op.data = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        return op;
    }
    if (s.starts_with("hex:")) {
        op.type = reg::Binary;
        op.data = readHexBytes(s.substr(4));
        return op;
    }
    if (s.starts_with("hex(")) {
        const auto close = s.find("):");
        // close == 4 means no digits between the brackets and close > 12 means more than eight;
        // hex(7): has close at 5.
        if (close == std::string_view::npos || close == 4 || close > 12) throw Failure{rstr::BadValueLine};
        std::uint32_t type = 0;
        for (char c : s.substr(4, close - 4)) {
            const int d = hexDigit(c);
            if (d < 0) throw Failure{rstr::BadValueLine};
            type = type * 16 + std::uint32_t(d);
        }
        op.type = type;
        op.data = readHexBytes(s.substr(close + 2));
        // In version 5 files, string data is UTF-16LE and is turned back into UTF-8; an odd byte
        // count or a failed conversion is bad hex data.
        if (wideTexts && isRegistryStringType(type)) {
            std::string narrow;
            if (op.data.size() % 2 != 0 ||
                !utf16leToUtf8(std::string_view(reinterpret_cast<const char*>(op.data.data()), op.data.size()), &narrow))
                throw Failure{rstr::BadHexData};
            op.data.assign(narrow.begin(), narrow.end());
        } else if (isRegistryStringType(type)) {
            const std::string narrow = narrowText(std::string_view(reinterpret_cast<const char*>(op.data.data()), op.data.size()));
            op.data.assign(narrow.begin(), narrow.end());
        }
        return op;
    }
    throw Failure{rstr::BadValueLine};
}

// The file's text as UTF-8 lines.
bool decode(std::string_view file, std::string* text) {
    // A UTF-16LE byte order mark selects wide decoding; an odd number of bytes after it is
    // refused.
    if (file.size() >= 2 && std::uint8_t(file[0]) == 0xFF && std::uint8_t(file[1]) == 0xFE) {
        file.remove_prefix(2);
        if (file.size() % 2 != 0) return false;
        return utf16leToUtf8(file, text);
    }
    // A UTF-8 byte order mark is skipped.
    if (file.size() >= 3 && file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
    // A NUL in 8-bit text, as in UTF-16 without a mark, makes the whole file refused.
    if (file.find('\0') != std::string_view::npos) return false;
    *text = narrowText(file);
    return true;
}

}  // namespace

// Layout: the header line, a blank line, then for each key its bracketed path, its value lines and
// a blank line, all ended by CR LF.
std::string writeRegText(const std::vector<ExportedKey>& keys) {
    std::string text(kVersion5);
    text += "\r\n\r\n";
    for (const auto& key : keys) {
        text += "[" + key.path + "]\r\n";
        for (const auto& v : key.values) text += valueText(v) + "\r\n";
        text += "\r\n";
    }
    std::string wide;
    utf8ToUtf16le(text, &wide);
    // The mark is put in front by hand, because the conversion writes only the text.
    return "\xFF\xFE" + wide;
}

bool parseRegText(std::string_view file, std::vector<RegOperation>* operations, RegTextError* error) {
    // Cleared first, and filled only at the end, so a failed parse leaves the list empty.
    operations->clear();
    std::string text;
    if (!decode(file, &text)) {
        *error = {0, rstr::BadEncoding};
        return false;
    }
    std::vector<RegOperation> out;
    bool headerSeen = false;
    // Version 5 is assumed until the header says otherwise.
    bool wideTexts = true;
    std::string key;  // the current section; empty before the first or after a deletion
    bool inDeletedKey = false;
    int number = 0;
    // Byte offset into the decoded text of the next physical line.
    std::size_t at = 0;
    try {
        while (at < text.size()) {
            // One logical line: physical lines joined after a final "\" (hex continuation).
            std::string logical;
            // Errors inside a logical line are reported at its first physical line.
            const int first = number + 1;
            for (;;) {
                // A continuation on the last line leaves nothing to join; the outer catch reports
                // it at the last line read.
                if (at >= text.size()) throw Failure{rstr::EndAfterContinuation};
                auto end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                std::string_view physical = std::string_view(text).substr(at, end - at);
                at = end + 1;
                ++number;
                if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
                // Continuation lines are trimmed before joining, so the indent that writing puts
                // in front of them disappears.
                if (!logical.empty()) physical = trim(physical);
                const std::string_view trimmed = trim(physical);
                // A backslash at the end of a section or comment line does not continue it, so
                // [HKLM\A\] stays a line of its own.
                if (!trimmed.empty() && trimmed.back() == '\\' && trimmed.front() != '[' && trimmed.front() != ';') {
                    logical += trimmed.substr(0, trimmed.size() - 1);
                    continue;
                }
                logical += physical;
                break;
            }
            std::string_view line = trim(logical);
            const int lineNumber = first;
            try {
                // continue here goes on to the next logical line.
                if (line.empty() || line.front() == ';') continue;
                if (!headerSeen) {
                    // The header must match exactly after trimming and must come before any other
                    // line that is not a comment.
                    if (line == kVersion5) {
                        wideTexts = true;
                    } else if (line == kVersion4) {
                        wideTexts = false;
                    } else {
                        throw Failure{rstr::NotATextFile};
                    }
                    headerSeen = true;
                    continue;
                }
                if (line.front() == '[') {
                    if (line.back() != ']') throw Failure{rstr::KeyWithoutBracket};
                    std::string_view inner = line.substr(1, line.size() - 2);
                    RegOperation op;
                    op.line = lineNumber;
                    // [-HKLM\A] deletes the key; the minus may be followed by blanks.
                    if (!inner.empty() && inner.front() == '-') {
                        op.kind = RegOperation::DeleteKey;
                        op.keyPath = keyPathOf(trim(inner.substr(1)));
                        // Value lines after a deleted key are refused until the next key section.
                        key.clear();
                        inDeletedKey = true;
                    } else {
                        op.kind = RegOperation::CreateKey;
                        op.keyPath = keyPathOf(trim(inner));
                        key = op.keyPath;
                        inDeletedKey = false;
                    }
                    out.push_back(std::move(op));
                    continue;
                }
                // Anything other than a comment, a section or a value line is refused.
                if (line.front() != '"' && line.front() != '@') throw Failure{rstr::BadValueLine};
                if (key.empty() || inDeletedKey) throw Failure{rstr::ValueOutsideKey};
                RegOperation op = valueOperation(line, key, wideTexts);
                op.line = lineNumber;
                out.push_back(std::move(op));
            } catch (const Failure& f) {
                *error = {lineNumber, f.reason};
                return false;
            }
        }
    } catch (const Failure& f) {
        *error = {number, f.reason};
        return false;
    }
    if (!headerSeen) {
        *error = {0, rstr::NotATextFile};
        return false;
    }
    *operations = std::move(out);
    return true;
}

}  // namespace calimor::regedit
