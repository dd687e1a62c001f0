// The state file and the personal actions file of the action list.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "actions/action_list.h"
#include "actions/text_file.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {

constexpr int kPersonalFieldCount = 14;

}  // namespace

void CListeOption::writeStates(const std::string& path, bool keepUnlisted) const {
    // Lines that name no action (not written by the program) are kept as they were, and with
    // `keepUnlisted` so are the lines of actions that have no record here. Lines past the
    // bound of readStates were never read: they are kept as they were after this run's lines,
    // unless this run writes a state of the same action.
    std::unordered_set<int> listed, written;
    for (const ActionRecord& r : *this) {
        listed.insert(r.id);
        if (r.state != NotApplied) written.insert(r.id);
    }
    std::string content;
    std::string pastBound;
    std::size_t entries = 0;
    const LinesRead old = readLines(path, [&](std::string_view line) {
        if (line.empty()) return;
        const bool numbered = startsWithNumber(line);
        const int id = numbered ? plainDecimal(line.substr(0, line.find('#'))) : 0;
        if (++entries > kMaxStateLines) {
            if (numbered && written.contains(id)) return;
            pastBound.append(line);
            pastBound += "\r\n";
            return;
        }
        if (numbered && (!keepUnlisted || listed.contains(id))) return;
        content.append(line);
        content += "\r\n";
    });
    if (old == LinesRead::Refused) return;  // not a file this program wrote: left alone
    char buffer[32];
    for (const ActionRecord& r : *this) {
        const int state = r.state;
        if (state == NotApplied) continue;
        int n = std::snprintf(buffer, sizeof buffer, "%d#%d\r\n", r.id, state);
        content.append(buffer, static_cast<std::size_t>(n));
    }
    content += pastBound;
    writeFileAtomically(path, content);
}

namespace {

// Reading takes at most kMaxStateLines entries, and splits no line after them: every action
// is looked up among the entries at start-up, and a profile holds a few hundred. Writing
// keeps the lines past them (see writeStates).
//
// Hands the first kMaxStateLines entries (non-empty lines) of a state file to `onEntry`, and
// splits no further; true when the file holds more.
bool forEachStateEntry(const std::string& path, const std::function<void(std::string_view)>& onEntry) {
    std::size_t taken = 0;
    bool more = false;
    readLinesWhile(path, [&](std::string_view line) {
        if (line.empty()) return true;
        if (taken == kMaxStateLines) {
            more = true;
            return false;
        }
        ++taken;
        if (onEntry) onEntry(line);
        return true;
    });
    return more;
}

}  // namespace

bool stateFileIsLong(const std::string& path) { return forEachStateEntry(path, nullptr); }

void CListeOption::readStates(const std::string& path) {
    forEachStateEntry(path, [&](std::string_view line) {
        std::size_t hash = line.find('#');
        std::string_view idText = line.substr(0, hash);
        std::string_view stateText = line;
        if (hash != std::string_view::npos) {
            stateText = line.substr(hash + 1);
            stateText = stateText.substr(0, stateText.find('#'));
        }
        addStateEntry(plainDecimal(idText), plainDecimal(stateText), 0, 0, 0);
    });
}

bool CListeOption::writePersonal(const std::string& path) const {
    const std::string& allVersions = mainString(str::AllVersions);
    std::string content;
    for (const ActionRecord& r : *this) {
        if (r.personal == 0) continue;
        const std::string os = r.osText == allVersions ? std::string("All") : r.osText;
        const std::string fields[kPersonalFieldCount] = {
            std::to_string(r.id),          encodeField(r.title),
            encodeField(r.description),      encodeField(os),
            std::to_string(r.scope),       std::to_string(r.parentId),
            std::to_string(r.image),       std::to_string(r.type),
            encodeField(r.keyPath),          encodeField(r.valueName),
            std::to_string(r.valueType),   encodeField(r.enableValue),
            encodeField(r.disableValue),     std::to_string(r.display),
        };
        for (int i = 0; i < kPersonalFieldCount; ++i) {
            if (i > 0) content += ';';
            content += fields[i];
        }
        content += "\r\n";
    }
    if (const UnreadLines* unread = unreadOf(path)) {
        if (unread->refused) return false;
        for (const std::string& line : unread->lines) {
            content += line;
            content += "\r\n";
        }
    }
    return writeFileAtomically(path, content);
}

bool CListeOption::readPersonal(const std::string& path, const std::string& stateFilePath) {
    CListeOption states;
    states.readStates(stateFilePath);
    const std::string& allVersions = mainString(str::AllVersions);
    std::erase_if(unreadPersonal_, [&](const UnreadLines& u) { return u.path == path; });
    UnreadLines unread{path, {}, false};
    const LinesRead read = readLines(path, [&](std::string_view line) {
        if (line.empty()) return;
        if (!startsWithNumber(line)) {
            unread.lines.emplace_back(line);
            return;
        }
        const std::vector<std::string_view> f = splitFields(line, kPersonalFieldCount);
        auto text = [&](int i) { return i < static_cast<int>(f.size()) ? decodeField(f[i]) : ""; };
        auto number = [&](int i, int missing) {
            return i < static_cast<int>(f.size()) ? plainDecimal(f[i]) : missing;
        };
        ActionData d;
        d.id = number(0, -1);
        d.title = text(1);
        d.description = text(2);
        d.osText = text(3);
        if (d.osText == "All") d.osText = allVersions;
        d.scope = number(4, -1);
        d.parentId = number(5, -1);
        d.image = number(6, -1);
        d.type = number(7, -1);
        d.keyPath = text(8);
        d.valueName = text(9);
        d.valueType = number(10, -1);
        d.enableValue = text(11);
        d.disableValue = text(12);
        d.display = number(13, 0);
        d.titleId = 0;
        d.descriptionId = 0;
        const ActionRecord* stored = states.find(d.id);
        addPersonal(d, stored ? storedState(stored->state) : static_cast<int>(NotApplied));
    });
    unread.refused = read == LinesRead::Refused;
    if (unread.refused || !unread.lines.empty()) unreadPersonal_.push_back(std::move(unread));
    return read == LinesRead::Complete;
}

const CListeOption::UnreadLines* CListeOption::unreadOf(const std::string& path) const {
    for (const UnreadLines& unread : unreadPersonal_)
        if (unread.path == path) return &unread;
    return nullptr;
}

const std::vector<std::string>& CListeOption::unreadPersonalLines(const std::string& path) const {
    static const std::vector<std::string> none;
    const UnreadLines* unread = unreadOf(path);
    return unread ? unread->lines : none;
}

bool CListeOption::personalFileRefused(const std::string& path) const {
    const UnreadLines* unread = unreadOf(path);
    return unread && unread->refused;
}

}  // namespace calimor
