#include "platform/computer_list.h"

#include <functional>
#include <optional>
#include <unordered_set>

#include "platform/text_file.h"
#include "platform/names.h"
#include "platform/netapi.h"
#include "platform/win32_types.h"

namespace calimor {
namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Reads the lines of a .sta file no longer than `length` characters (line end not counted)
// and hands over those that `name` turns into a name, up to kMaxStaNames of them; `*cut`
// tells whether there was a further one.
bool readStaNames(const std::string& path, std::size_t length,
                  const std::function<std::optional<std::string>(std::string_view)>& name,
                  std::vector<std::string>* names, bool* cut) {
    bool more = false;
    const bool opened = readLinesWhile(path, [&](std::string_view line) {
        std::optional<std::string> taken = name(line);
        if (!taken) return true;
        if (names->size() == kMaxStaNames) {
            more = true;
            return false;
        }
        names->push_back(std::move(*taken));
        return true;
    }, length) == LinesRead::Complete;
    if (cut) *cut = opened && more;
    return opened;
}

std::optional<std::string> tabName(std::string_view line) {
    if (!canBeComputerName(trimBlanks(line))) return std::nullopt;
    return std::string(line);
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool canBeComputerName(std::string_view name) {
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    return platform::isComputerName(name);
}

bool listHasComputer(std::string_view list, std::string_view name) {
    std::string framed;
    framed.reserve(list.size() + 2);
    framed.append(1, ',').append(list).append(1, ',');
    std::string needle;
    needle.reserve(name.size() + 2);
    needle.append(1, ',').append(name).append(1, ',');
    return framed.find(needle) != std::string::npos;
}

std::vector<std::string> splitComputerList(std::string_view list) {
    std::vector<std::string> names;
    if (list.empty()) return names;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = list.find(',', from);
        names.emplace_back(list.substr(from, comma == std::string_view::npos ? std::string_view::npos
                                                                            : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return names;
}

std::string joinComputerList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) list += ',';
        list += names[i];
    }
    return list;
}

std::vector<std::string> takeEachOnce(const std::vector<std::string>& names) {
    std::vector<std::string> taken;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names)
        if (seen.insert(name).second) taken.push_back(name);
    return taken;
}

std::string defaultComputerFile(const std::string& configFolder) {
    return configFolder + "/Sel_sta.sta";
}

bool readStaForDialog(const std::string& path, std::vector<std::string>* names, bool* cut) {
    std::vector<std::string> read;
    const auto name = [](std::string_view line) -> std::optional<std::string> {
        if (line.empty() || line.front() == ';') return std::nullopt;
        line = trimBlanks(line);
        if (!canBeComputerName(line)) return std::nullopt;
        return std::string(line);
    };
    const bool opened = readStaNames(path, kDialogStaLineLength, name, &read, cut);
    if (opened && names) *names = std::move(read);
    return opened;
}

bool readStaForTab(const std::string& path, std::string* list, bool* cut) {
    std::vector<std::string> read;
    const bool opened = readStaNames(path, kTabStaLineLength, &tabName, &read, cut);
    if (opened && list) *list = joinComputerList(read);
    return opened;
}

bool writeStaFile(const std::string& path, const std::vector<std::string>& names) {
    std::string content;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        content += name;
        content += "\r\n";
    }
    return writeFileAtomically(path, content);
}

bool writeDefaultStaFile(const std::string& path, const std::vector<std::string>& names) {
    const std::unordered_set<std::string> written(names.begin(), names.end());
    std::vector<std::string> kept;
    std::size_t read = 0;
    readLines(path, [&](std::string_view line) {
        if (read < kMaxStaNames) {
            // The tab's reader, line for line: what it took counts towards its bound.
            if (line.size() <= kTabStaLineLength && tabName(line)) ++read;
            return;
        }
        if (!trimBlanks(line).empty() && !written.contains(std::string(trimBlanks(line)))) kept.emplace_back(line);
    });
    std::vector<std::string> all = names;
    all.insert(all.end(), kept.begin(), kept.end());
    return writeStaFile(path, all);
}

std::vector<std::string> browseListDomains(platform::NetworkManagement& network) {
    std::vector<std::string> names;
    std::vector<platform::ServerInfo101> entries;
    const int rc = network.serverEnum(101, platform::sv::DomainEnum, {}, &entries);
    if (rc == platform::err::Success || rc == platform::err::MoreData)
        for (platform::ServerInfo101& entry : entries) names.push_back(std::move(entry.name));
    return names;
}

AddressField readAddressField(std::string_view text) {
    text = trimBlanks(text);
    AddressField field;
    if (text.empty() || text.starts_with("0.0.0.0")) return field;
    field.kind = AddressField::Kind::Invalid;
    std::size_t part = 0;
    int value = 0, digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part >= 4) return field;
            field.octets[part++] = value;
            value = digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9') {
            if (++digits > 3) return field;
            value = value * 10 + (text[i] - '0');
            if (value > 255) return field;
        } else {
            return field;
        }
    }
    if (part == 4) field.kind = AddressField::Kind::Address;
    return field;
}

std::uint64_t addressRangeCount(const Ipv4Octets& start, const Ipv4Octets& end) {
    std::uint64_t count = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        if (start[i] > end[i]) return 0;
        count *= std::uint64_t(end[i] - start[i] + 1);
    }
    return count;
}

std::vector<std::string> addressRange(const Ipv4Octets& s, const Ipv4Octets& e) {
    std::vector<std::string> addresses;
    addresses.reserve(std::size_t(addressRangeCount(s, e)));
    for (int o1 = s[0]; o1 <= e[0]; ++o1)
        for (int o2 = s[1]; o2 <= e[1]; ++o2)
            for (int o3 = s[2]; o3 <= e[2]; ++o3)
                for (int o4 = s[3]; o4 <= e[3]; ++o4)
                    addresses.push_back(std::to_string(o1) + '.' + std::to_string(o2) + '.' +
                                        std::to_string(o3) + '.' + std::to_string(o4));
    return addresses;
}

}  // namespace calimor
