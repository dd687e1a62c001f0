/*
 * Reads a remote computer's system information from its registry and turns it into trees of
 * display items, one reader per topic. Each reader goes through readTopicOf, which connects to the
 * computer's local-machine root, hands that Key to a lambda that opens sub-keys and adds lines,
 * then sorts the top-level items. Every value is first turned into display text by
 * valueDisplayText and displayTextOf. Numbers and stored text are then parsed back out of that
 * display text by hexNumber and binaryText. Key closes each handle it opened, so keys inside a
 * lambda close before the machine root does.
 */
#include "network/system_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <utility>

#include <QDateTime>

#include "platform/registry.h"
#include "workspace/date_text.h"

namespace calimor {

namespace {

using namespace platform;

// Also the size of the name and data buffers in readEnvironment.
constexpr std::uint32_t kValueBuffer = 1024;  // every value is read into this many bytes
// The hex loop stops adding digit pairs once the text reaches this length, and the final resize
// trims anything past it.
constexpr std::size_t kMaxText = 1023;        // the longest display text
// Callers in this file pass at most kValueBuffer bytes, so there the data size is the real bound.
constexpr std::size_t kMultiScan = 10000;     // bytes of a multi-string looked at
// Passed to Key::subKeys, which keeps at most bufferSize - 1 characters of each name.
constexpr std::uint32_t kShortName = 260;     // sub-key names of at most 259 characters
constexpr std::uint32_t kLongName = 1024;     // ... of at most 1023

// Every path is opened relative to the connected machine root, except the driver settings path,
// which is opened below kCurrentProfile.
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kSystem = "HARDWARE\\DESCRIPTION\\System";
constexpr const char* kProcessors = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor";
constexpr const char* kPhysicalMemory = "HARDWARE\\RESOURCEMAP\\System resources\\Physical Memory";
constexpr const char* kHal = "HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer";
constexpr const char* kVideoMap = "HARDWARE\\DEVICEMAP\\VIDEO";
constexpr const char* kCurrentProfile = "System\\CurrentControlSet\\Hardware Profiles\\Current";
constexpr const char* kClasses = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const char* kHotfixes = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\HotFix";
constexpr const char* kEnvironment =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The memory the resource list leaves out of its last range (0xF9D000).
constexpr std::uint64_t kMemoryBelowLastRange = 16371712;

// A key handle closed when it goes.
class Key {
public:
    // Holds a reference, so the Registry must outlive every Key made from it.
    explicit Key(Registry& registry) : registry_(registry) {}
    ~Key() {
        // A Key that was never connected or opened keeps HKeyNone and closes nothing.
        if (handle_ != HKeyNone) registry_.closeKey(handle_);
    }
    // Copying is deleted so each handle has exactly one owner and is closed once.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool connect(std::string_view computer) {
        // Prefixes two backslashes, so `computer` must come without its own; only a zero status
        // counts as success.
        return registry_.connectRegistry("\\\\" + std::string(computer), HKeyLocalMachine,
                                         &handle_) == 0;
    }
    bool open(HKey parent, std::string_view path) {
        return registry_.openKey(parent, path, reg::KeyRead, &handle_) == 0;
    }
    HKey handle() const { return handle_; }
    // Empty when the value cannot be read, which makes addLine skip the line.
    std::string text(std::string_view valueName) const {
        return valueDisplayText(registry_, handle_, valueName);
    }

    // The names of the sub-keys in enumeration order, up to the first that cannot be read.
    std::vector<std::string> subKeys(std::uint32_t bufferSize) const {
        std::vector<std::string> names;
        std::vector<char> name(bufferSize);
        for (std::uint32_t i = 0;; ++i) {
            // Reset on every round because enumKey writes the name's length back into size.
            std::uint32_t size = bufferSize;
            // Any nonzero status ends the list, whether it marks the end or a failure.
            if (registry_.enumKey(handle_, i, name.data(), &size, nullptr) != 0) break;
            // The min keeps a reported size above the buffer from reading past it; with bufferSize
            // 260 a name keeps at most 259 characters.
            names.emplace_back(name.data(), std::min(size, bufferSize - 1));
        }
        return names;
    }

private:
    Registry& registry_;
    HKey handle_ = HKeyNone;
};

std::string format(const char* pattern, std::string_view text) {
    // Only the first "%s" is replaced, and literally, so '%' characters in the text stay as they
    // are. A pattern without "%s" comes back unchanged; for example ("Path Name: %s", "C:\\")
    // gives "Path Name: C:\\".
    std::string out(pattern);
    const auto at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, text);
}

std::string formatNumber(const char* pattern, unsigned long number) {
    char buffer[128];
    // The pattern must take exactly one unsigned long; output longer than 127 characters is cut by
    // snprintf.
    std::snprintf(buffer, sizeof buffer, pattern, number);
    return buffer;
}

// Adds the line when the value's text is not empty.
void addLine(InfoItems& items, const char* pattern, std::string_view text) {
    if (!text.empty()) items.push_back({format(pattern, text), false, {}});
}

void add(InfoItems& items, std::string text) {
    // A plain line: not a group and without children.
    items.push_back({std::move(text), false, {}});
}

// Where a character sorts as a tree's text sort places it: symbols and spaces first, then
// digits, then letters without regard to their case.
std::pair<int, int> sortKey(unsigned char c) {
    // Letters are keyed by their lower-case form, so "a" and "A" tie and the stable sort keeps
    // their read order.
    if (std::isalpha(c)) return {2, std::tolower(c)};
    if (std::isdigit(c)) return {1, c};
    // ASCII symbols and spaces get rank 0; bytes from 0x80 up get rank 3, after the letters.
    return {c < 0x80 ? 0 : 3, c};
}

// Compares key by key up to the shorter length; when one text is a prefix of the other, the
// shorter comes first. "CPU (1) - x" precedes "CPU (10) - x" because ')' ranks before '0', while
// "CPU (10)" precedes "CPU (2)" because '1' < '2'.
int compareTexts(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ka = sortKey(static_cast<unsigned char>(a[i]));
        const auto kb = sortKey(static_cast<unsigned char>(b[i]));
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Children sorted by their texts.
void sortItems(InfoItems& items) {
    // A stable sort, so items whose texts compare equal keep the order they were read in.
    std::stable_sort(items.begin(), items.end(), [](const InfoItem& a, const InfoItem& b) {
        return compareTexts(a.text, b.text) < 0;
    });
}

std::string hexDigitsOf(std::string_view displayText) {
    // Removes at most one "0x" or "0X" prefix.
    if (displayText.size() >= 2 && displayText[0] == '0' &&
        (displayText[1] == 'x' || displayText[1] == 'X'))
        displayText.remove_prefix(2);
    return std::string(displayText);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a non-hex character, and leadingHex stops there.
    return -1;
}

// The leading hexadecimal digits of a text as a number (modulo 2^64).
std::uint64_t leadingHex(std::string_view digits) {
    std::uint64_t n = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        // Parsing stops at the first non-hex character: "1fMB" gives 0x1f = 31, and an empty text
        // gives 0.
        if (d < 0) break;
        // Digits beyond sixteen shift the high bits out, hence the modulo 2^64.
        n = (n << 4) | std::uint64_t(d);
    }
    return n;
}

void appendLatin1(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else {
        // Two-byte UTF-8 for codes 0x80 to 0xFF; 0xE9 becomes 0xC3 0xA9.
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    }
}

// "\Registry\Machine\" and any other prefix of 18 characters go.
std::string driverKeyOf(std::string text) {
    // "\Registry\Machine\" is exactly 18 characters; a text of 18 characters or fewer is kept
    // whole.
    return text.size() > 18 ? text.substr(18) : text;
}

std::string upper(std::string text) {
    // Each char goes through unsigned char so toupper never sees a negative value.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string hotfixDateLine(std::int64_t fileTime) {
    // A FILETIME counts 100 ns from 1601-01-01; the time is shown as it is, no zone change.
    constexpr std::int64_t kUnixEpoch = 116444736000000000LL;
    // Integer division truncates; kUnixEpoch + 10000000 gives 1 second, which is 1970-01-01
    // 00:00:01.
    const std::int64_t seconds = (fileTime - kUnixEpoch) / 10000000;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // An invalid time gives an empty line, which the caller leaves out.
    if (!when.isValid()) return {};
    // Building a new QDateTime from the UTC date and time keeps the same clock reading, so
    // dateText formats those fields without shifting them.
    return "Install Date: " + dateText(QDateTime(when.date(), when.time())).toStdString();
}

// A topic: nothing without a name or a connection; its items sorted by text at the end.
template <class Read>
InfoItems readTopicOf(Registry& registry, std::string_view computer, Read read) {
    InfoItems items;
    if (computer.empty()) return items;
    Key machine(registry);
    // The connected root is closed when readTopicOf returns, after the lambda's own keys have been
    // closed.
    if (!machine.connect(computer)) return items;
    read(machine, items);
    // Only top-level items are sorted here; the readers sort their own groups' children.
    sortItems(items);
    return items;
}

}  // namespace

// --- value texts ----------------------------------------------------------------------------

std::string displayTextOf(std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    switch (type) {
        case reg::Binary:
        case reg::Dword:
        case reg::DwordBigEndian:
        case reg::ResourceList:
            out = "0x";
            // Walks from the last byte to the first, so a DWORD stored as 78 56 34 12 shows as
            // "0x12345678". Empty data gives just "0x". The length steps 2, 4, …, 1024, and the
            // resize below then cuts the last pair to one digit.
            for (std::uint32_t i = size; i-- > 0 && out.size() < kMaxText;) {
                out += kDigits[data[i] >> 4];
                out += kDigits[data[i] & 0xF];
            }
            break;
        case reg::MultiSz: {
            const std::size_t end = std::min<std::size_t>(size, kMultiScan);
            std::size_t i = 0;
            // Stops at an empty string (a double zero) or at the scan end. For example,
            // "a\0bc\0\0" gives "a bc ".
            while (i < end && data[i] != 0) {
                std::size_t j = i;
                while (j < end && data[j] != 0) ++j;
                out.append(reinterpret_cast<const char*>(data) + i, j - i);
                out += ' ';
                // When the last string has no terminator, j equals end and i passes it, which ends
                // the loop.
                i = j + 1;
            }
            break;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(data);
            // Any other type (a plain or expandable string, say) keeps its bytes up to the first
            // zero or up to size.
            out.assign(text, std::find(text, text + size, '\0'));
            break;
        }
    }
    if (out.size() > kMaxText) out.resize(kMaxText);
    return out;
}

std::string valueDisplayText(Registry& registry, HKey key, std::string_view valueName) {
    std::uint8_t data[kValueBuffer];
    std::uint32_t type = 0;
    std::uint32_t size = kValueBuffer;
    // A nonzero status, such as data too large for the buffer, makes the value count as empty.
    if (registry.queryValue(key, valueName, &type, data, &size) != 0) return {};
    // The min keeps a reported size above the buffer from being used to read past it.
    return displayTextOf(type, data, std::min(size, kValueBuffer));
}

std::uint32_t hexNumber(std::string_view displayText) {
    // Keeps the low 32 bits; "0x0000001e" gives 30 and "" gives 0.
    return std::uint32_t(leadingHex(hexDigitsOf(displayText)));
}

std::string binaryText(std::string_view displayText) {
    const std::string digits = hexDigitsOf(displayText);
    std::string reversed;  // the characters, last made first
    // Pairs of digits become bytes. Because the display text lists bytes last first, reversed
    // holds them backwards. A trailing single digit counts as one byte.
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const unsigned code = unsigned(leadingHex(std::string_view(digits).substr(i, 2)));
        // For UTF-16 "AB" the display text is "0x00420041": the pairs 00, 42, 00, 41 leave
        // reversed as "BA", and reading it back to front gives "AB".
        if (code != 0) reversed.push_back(char(code));
    }
    std::string out;
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
        appendLatin1(out, static_cast<unsigned char>(*it));
    return out;
}

// --- line forms -----------------------------------------------------------------------------

std::string physicalMemoryLine(std::string_view translatedText) {
    if (translatedText.empty()) return {};
    // The first eight digits of the display text are the value's last four bytes.
    const std::string digits = hexDigitsOf(translatedText).substr(0, 8);
    // N is the value's last four bytes read as a little-endian number.
    const std::uint64_t n = leadingHex(digits);
    return formatNumber("Physical Memory: %lu MB",
                        (unsigned long)((n + kMemoryBelowLastRange) / 1048576));
}

std::string adapterMemoryLine(std::string_view memorySizeText) {
    if (memorySizeText.empty()) return {};
    // The first four digits are the value's two highest bytes, and high * 64 / 1024 is high / 16.
    // "0x00400000" gives digits "0040" = 64, so "Memory Size: 4 MB".
    const std::uint64_t high = leadingHex(hexDigitsOf(memorySizeText).substr(0, 4));
    return formatNumber("Memory Size: %lu MB", (unsigned long)(high * 64 / 1024));
}

std::string installDateLine(std::int32_t secondsSince1970) {
    const std::time_t when = secondsSince1970;
    std::tm local{};
    // A time localtime_r cannot convert gives an empty line.
    if (!localtime_r(&when, &local)) return {};
    char buffer[96];
    // The year is printed with all four digits despite the "yy" in the label.
    std::snprintf(buffer, sizeof buffer, "Install Date (mm/dd/yy): %02d/%02d/%d %02d:%02d",
                  local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                  local.tm_min);
    return buffer;
}

std::string profileDriverPath(std::string_view driverKey) {
    std::string key(driverKey);
    std::string u = upper(key);
    // A case-insensitive prefix test; key and u lose the same number of characters, so their
    // positions stay aligned.
    if (u.rfind("SYSTEM\\", 0) == 0) {
        key.erase(0, key.find('\\') + 1);
        u.erase(0, u.find('\\') + 1);
    }
    // A first part starting with CURRENT or CONTROL is dropped, so
    // "SYSTEM\ControlSet001\Services\x\Device0" becomes
    // "System\CurrentControlSet\Services\x\Device0". With no further backslash the whole key is
    // cleared, which leaves just "System\CurrentControlSet\".
    if (u.rfind("CURRENT", 0) == 0 || u.rfind("CONTROL", 0) == 0) {
        const auto slash = key.find('\\');
        key.erase(0, slash == std::string::npos ? key.size() : slash + 1);
    }
    return "System\\CurrentControlSet\\" + key;
}

// --- topics ---------------------------------------------------------------------------------

InfoItems readVersion(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        Key key(registry);
        if (!key.open(machine.handle(), kCurrentVersion)) return;
        // A null pattern marks InstallDate, which holds a number and is turned into a date line
        // instead.
        static constexpr const char* kLines[][2] = {
            {"CSDVersion", "CSD Version: %s"},
            {"CurrentBuildNumber", "Current Build: %s"},
            {"CurrentType", "Current Type: %s"},
            {"CurrentVersion", "Current Version: %s"},
            {"InstallDate", nullptr},
            {"PathName", "Path Name: %s"},
            {"ProductId", "Product Id: %s"},
            {"ProductName", "Product Name: %s"},
            {"RegDone", "Reg Done: %s"},
            {"RegisteredOrganization", "Registered Organization: %s"},
            {"RegisteredOwner", "Registered Owner: %s"},
            {"ServicePathSourcePath", "Service Path Source Path: %s"},
            {"SoftwareType", "Software Type: %s"},
            {"SourcePath", "Source Path: %s"},
            {"SystemRoot", "SystemRoot: %s"},
        };
        for (const auto& line : kLines) {
            const std::string text = key.text(line[0]);
            if (line[1]) {
                addLine(items, line[1], text);
            } else if (!text.empty()) {
                // The hex text is reparsed as seconds since 1970 and narrowed to 32 bits with a
                // sign.
                std::string date = installDateLine(std::int32_t(hexNumber(text)));
                if (!date.empty()) add(items, std::move(date));
            }
        }
    });
}

InfoItems readHardware(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        // The if-initializer scopes each Key to its block, so each is closed before the next is
        // opened.
        if (Key system(registry); system.open(machine.handle(), kSystem)) {
            addLine(items, "Identifier: %s", system.text("Identifier"));
            addLine(items, "System Bios Date: %s", system.text("SystemBiosDate"));
        }
        if (Key processors(registry); processors.open(machine.handle(), kProcessors)) {
            const std::vector<std::string> names = processors.subKeys(kShortName);
            // i counts sub-keys in enumeration order, including ones that fail to open, so a CPU's
            // number is its position and not a running count of shown CPUs.
            for (std::size_t i = 0; i < names.size(); ++i) {
                Key cpu(registry);
                if (!cpu.open(processors.handle(), names[i])) continue;
                const std::string prefix = "CPU (" + std::to_string(i) + ") - ";
                addLine(items, (prefix + "Identifier: %s").c_str(), cpu.text("Identifier"));
                addLine(items, (prefix + "Processor Name String: %s").c_str(),
                        cpu.text("ProcessorNameString"));
                addLine(items, (prefix + "Vendor Identifier: %s").c_str(),
                        cpu.text("VendorIdentifier"));
                const std::string mhz = cpu.text("~MHz");
                // The raw value is shown in decimal; 0x000007d0 appears as "~MHz: 2000".
                if (!mhz.empty()) add(items, prefix + "~MHz: " + std::to_string(hexNumber(mhz)));
            }
        }
        if (Key memory(registry); memory.open(machine.handle(), kPhysicalMemory)) {
            std::string line = physicalMemoryLine(memory.text(".Translated"));
            if (!line.empty()) add(items, std::move(line));
        }
        if (Key hal(registry); hal.open(machine.handle(), kHal))
            for (const std::string& name : hal.subKeys(kShortName)) add(items, "HAL: " + name);
    });
}

InfoItems readVideo(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        std::string driverKey;
        if (Key map(registry); map.open(machine.handle(), kVideoMap))
            driverKey = driverKeyOf(map.text("\\Device\\Video0"));
        if (!driverKey.empty()) {
            if (Key driver(registry); driver.open(machine.handle(), driverKey)) {
                addLine(items, "Device Description: %s", driver.text("Device Description"));
                static constexpr const char* kBinaryLines[][2] = {
                    {"HardwareInformation.AdapterString", "Adapter: %s"},
                    {"HardwareInformation.BiosString", "Bios: %s"},
                    {"HardwareInformation.ChipType", "Chip Type: %s"},
                    {"HardwareInformation.DacType", "Dac Type: %s"},
                };
                for (const auto& line : kBinaryLines) {
                    const std::string text = driver.text(line[0]);
                    // Each value holds text as binary data, so the line shows binaryText's decoded
                    // characters.
                    if (!text.empty()) add(items, format(line[1], binaryText(text)));
                }
                std::string memory =
                    adapterMemoryLine(driver.text("HardwareInformation.MemorySize"));
                if (!memory.empty()) add(items, std::move(memory));
                addLine(items, "Driver names: %s", driver.text("InstalledDisplayDrivers"));
            }
        }
        if (Key system(registry); system.open(machine.handle(), kSystem))
            addLine(items, "Video Bios Date: %s", system.text("VideoBiosDate"));
        if (!driverKey.empty()) {
            Key profile(registry);
            Key settings(registry);
            // The && opens settings only when the profile key opened; both Keys outlive the if, so
            // each is closed at the end of the block.
            if (profile.open(machine.handle(), kCurrentProfile) &&
                settings.open(profile.handle(), profileDriverPath(driverKey))) {
                const std::string refresh = settings.text("DefaultSettings.VRefresh");
                // Rates of 20 or less, such as 0 or 1, are not shown.
                if (!refresh.empty() && hexNumber(refresh) > 20)
                    add(items,
                        "Refresh Frequency: " + std::to_string(hexNumber(refresh)) + " Hertz");
                const std::string x = settings.text("DefaultSettings.XResolution");
                const std::string y = settings.text("DefaultSettings.YResolution");
                const std::string bits = settings.text("DefaultSettings.BitsPerPel");
                // The line needs all three values; any missing one drops it.
                if (!x.empty() && !y.empty() && !bits.empty())
                    add(items, "Resolution: " + std::to_string(hexNumber(x)) + " x " +
                                   std::to_string(hexNumber(y)) + " x " +
                                   std::to_string(hexNumber(bits)) + " Bits/Pixel");
            }
        }
    });
}

InfoItems readDevices(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        Key classes(registry);
        if (!classes.open(machine.handle(), kClasses)) return;
        for (const std::string& className : classes.subKeys(kLongName)) {
            Key cls(registry);
            if (!cls.open(classes.handle(), className)) continue;
            // The class group is labelled by the key's default (unnamed) value.
            InfoItem classItem{cls.text(""), true, {}};
            for (const std::string& deviceName : cls.subKeys(kLongName)) {
                Key device(registry);
                if (!device.open(cls.handle(), deviceName)) continue;
                const std::string description = device.text("DriverDesc");
                // Devices without a driver description are skipped; a class left with no devices
                // is dropped below.
                if (description.empty()) continue;
                InfoItem deviceItem{description, true, {}};
                addLine(deviceItem.children, "Version: %s", device.text("DriverVersion"));
                addLine(deviceItem.children, "Date: %s", device.text("DriverDate"));
                addLine(deviceItem.children, "Path: %s", device.text("InfPath"));
                addLine(deviceItem.children, "Provider: %s", device.text("ProviderName"));
                classItem.children.push_back(std::move(deviceItem));
            }
            if (classItem.children.empty()) continue;
            // Devices are sorted within their class, but each device's own four lines keep their
            // fixed order.
            sortItems(classItem.children);
            items.push_back(std::move(classItem));
        }
    });
}

InfoItems readHotfixes(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        Key hotfixes(registry);
        if (!hotfixes.open(machine.handle(), kHotfixes)) return;
        for (const std::string& name : hotfixes.subKeys(kLongName)) {
            Key fix(registry);
            if (!fix.open(hotfixes.handle(), name)) continue;
            const std::string description = fix.text("Fix Description");
            // The group label is the sub-key name, followed by the description in parentheses when
            // there is one.
            InfoItem item{description.empty() ? name : name + " (" + description + ")", true, {}};
            addLine(item.children, "Comments: %s", fix.text("Comments"));
            addLine(item.children, "Installed by: %s", fix.text("Installed By"));
            addLine(item.children, "Installed on: %s", fix.text("Installed On"));
            const std::string servicePack = fix.text("Service Pack");
            if (!servicePack.empty())
                add(item.children, "SP" + std::to_string(hexNumber(servicePack)));
            // A missing value reads as empty and then as 0, so the flag line is left out.
            if (hexNumber(fix.text("Installed")) > 0) add(item.children, "Installed");
            if (hexNumber(fix.text("Valid")) > 0) add(item.children, "Valid");
            RegKeyInfo info;
            // The date comes from the fix key's last write time, not from any of its values.
            if (registry.queryInfoKey(fix.handle(), &info) == 0) {
                std::string date = hotfixDateLine(info.lastWriteTime);
                if (!date.empty()) add(item.children, std::move(date));
            }
            // Sorting puts the lines in text order, for example "Comments:" before "Installed
            // by:".
            sortItems(item.children);
            items.push_back(std::move(item));
        }
    });
}

InfoItems readEnvironment(Registry& registry, std::string_view computer) {
    return readTopicOf(registry, computer, [&registry](Key& machine, InfoItems& items) {
        Key environment(registry);
        if (!environment.open(machine.handle(), kEnvironment)) return;
        char name[kValueBuffer];
        std::uint8_t data[kValueBuffer];
        for (std::uint32_t i = 0;; ++i) {
            // Both sizes are reset on every round because enumValue writes the lengths back.
            std::uint32_t nameSize = kValueBuffer;
            std::uint32_t dataSize = kValueBuffer;
            std::uint32_t type = 0;
            // The first failing index ends the loop, whether it marks the end of the values or an
            // error.
            if (registry.enumValue(environment.handle(), i, name, &nameSize, &type, data,
                                   &dataSize) != 0)
                break;
            // Every type other than a multi-string reads as text, whatever its data.
            const std::uint32_t shownType = type == reg::MultiSz ? reg::MultiSz : reg::Sz;
            const std::string text =
                displayTextOf(shownType, data, std::min(dataSize, kValueBuffer));
            if (!text.empty())
                add(items, std::string(name, std::min(nameSize, kValueBuffer - 1)) + ": " + text);
        }
    });
}

InfoItems readTopic(Registry& registry, std::string_view computer, int topicKind) {
    // Any kind outside 104 to 109 matches no case and falls through to the empty result.
    switch (InfoTopic(topicKind)) {
        case InfoTopic::Version:
            return readVersion(registry, computer);
        case InfoTopic::Hardware:
            return readHardware(registry, computer);
        case InfoTopic::Video:
            return readVideo(registry, computer);
        case InfoTopic::Devices:
            return readDevices(registry, computer);
        case InfoTopic::Hotfixes:
            return readHotfixes(registry, computer);
        case InfoTopic::Environment:
            return readEnvironment(registry, computer);
    }
    return {};
}

}  // namespace calimor
