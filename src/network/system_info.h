#pragma once

// The system information report of a computer: six topics read from its registry through the
// registry service, each giving the lines an explorer shows below the topic's node. Plain
// C++ (no widgets): every call blocks while the computer answers, so callers run them on a
// worker and show the result on the window's thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace calimor {

namespace platform {
class Registry;
}

// One item below a topic: a line, or a group (a hotfix, a device class, a device) with its
// own items below it. Texts are 8-bit texts of the system code page as the registry gave them.
struct InfoItem {
    std::string text;
    bool group = false;
    std::vector<InfoItem> children;

    bool operator==(const InfoItem&) const = default;
};

using InfoItems = std::vector<InfoItem>;

// The six topics, by their explorer node kinds.
enum class InfoTopic : int {
    Version = 104,
    Hardware = 105,
    Video = 106,
    Devices = 107,
    Hotfixes = 108,
    Environment = 109,
};

// The reports. `computer` is the name without leading backslashes; an empty name, or a
// computer whose registry cannot be reached, gives nothing. A key that cannot be opened is
// skipped, a value that cannot be read counts as empty (its line is left out).
InfoItems readVersion(platform::Registry& registry, std::string_view computer);
InfoItems readHardware(platform::Registry& registry, std::string_view computer);
InfoItems readVideo(platform::Registry& registry, std::string_view computer);
InfoItems readDevices(platform::Registry& registry, std::string_view computer);
InfoItems readHotfixes(platform::Registry& registry, std::string_view computer);
InfoItems readEnvironment(platform::Registry& registry, std::string_view computer);
// The report of a topic by its node kind (104 to 109); nothing for another kind.
InfoItems readTopic(platform::Registry& registry, std::string_view computer, int topicKind);

// The display text of a value of an open key: empty when it cannot be read into 1024 bytes;
// "0x" and every byte as two lower-case hexadecimal digits from the last byte to the first for
// binary, double-word and resource-list values; the strings of a multi-string each followed by
// one space; the data up to its first zero byte for any other type. At most 1023 characters.
std::string valueDisplayText(platform::Registry& registry, platform::HKey key,
                             std::string_view valueName);

// The display text of raw value data, by the rules above.
std::string displayTextOf(std::uint32_t type, const std::uint8_t* data, std::uint32_t size);

// A display text read as a hexadecimal number ("0x" accepted); 0 for an empty text. Only the
// low 32 bits of a longer number are kept.
std::uint32_t hexNumber(std::string_view displayText);

// Text kept in a binary value, from its display text: the bytes in their stored order with
// the zero bytes left out, so text stored in UTF-16 reads as its characters. Bytes from 0x80
// up are the characters of those codes (Latin-1), written in UTF-8.
std::string binaryText(std::string_view displayText);

// The lines of a physical memory resource list and of a display adapter's memory size, from
// their display texts (empty when the text is empty).
std::string physicalMemoryLine(std::string_view translatedText);
std::string adapterMemoryLine(std::string_view memorySizeText);

// The install date line of a number of seconds since 1970-01-01 UTC, in local time; empty
// when the time cannot be converted.
std::string installDateLine(std::int32_t secondsSince1970);

// The path of a video driver's settings below the current hardware profile, from the driver
// key read from the video device map (already without its machine hive prefix).
std::string profileDriverPath(std::string_view driverKey);

}  // namespace calimor
