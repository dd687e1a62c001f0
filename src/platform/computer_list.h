#pragma once

// Computer lists and their files. A computer list is the names (or dotted IPv4 addresses) of
// computers joined by "," without spaces, in list order; an empty text means no computer.
// A .sta file holds one computer per line, each line ending with CR LF. Plain C++.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor {

namespace platform {
class NetworkManagement;
}

// `text` without the blanks (spaces and tabs) at both ends.
std::string_view trimBlanks(std::string_view text);

// Whether `name` (leading backslashes aside) can be a computer's name: what is not is refused
// wherever names enter, from files, the network or the keyboard (see platform::isComputerName).
bool canBeComputerName(std::string_view name);

// Whether `name` is in `list`: the name with a comma on each side occurs in the list with a
// comma added at each end (exact and case-sensitive).
bool listHasComputer(std::string_view list, std::string_view name);

// The names of a list, split at ",". An empty list has no name; "A,,B" has an empty second.
std::vector<std::string> splitComputerList(std::string_view list);

// The names joined by ",".
std::string joinComputerList(const std::vector<std::string>& names);

// The names in order, each taken once: a name already taken is skipped.
std::vector<std::string> takeEachOnce(const std::vector<std::string>& names);

// The default computer list of the program, in the configuration folder.
std::string defaultComputerFile(const std::string& configFolder);

// The two .sta readers. Lines longer than their reader's length (without the line end) are
// skipped whole, so a long line never turns into pieces that look like names.
inline constexpr std::size_t kDialogStaLineLength = 259;
inline constexpr std::size_t kTabStaLineLength = 255;

// The most names the .sta readers take from one file (a real user's largest list holds some
// 20,000): the lines after them are not split, and the readers tell that the file held more.
inline constexpr std::size_t kMaxStaNames = 20000;

// The selection dialog's reader: empty lines, lines whose first character is ";", lines of
// blanks only and lines that cannot be a computer's name are skipped; the others are trimmed of
// blanks at both ends and taken one per line, duplicates kept, up to kMaxStaNames. False when
// the file cannot be opened (nothing is read then). `cut` (may be null): the file held more.
bool readStaForDialog(const std::string& path, std::vector<std::string>* names, bool* cut = nullptr);

// The "Computers" tab's reader: empty lines and lines that cannot be a computer's name (blanks
// at the ends aside) are skipped, the others are taken as they are, up to kMaxStaNames, and
// joined with "," into a computer list. False when the file cannot be opened. `cut` (may be
// null): the file held more.
bool readStaForTab(const std::string& path, std::string* list, bool* cut = nullptr);

// Writes the names, one per line with CR LF, replacing the file atomically. Empty names are
// not written. False when the file could not be written.
bool writeStaFile(const std::string& path, const std::vector<std::string>& names);

// writeStaFile for the default list, which the "Computers" tab read with its bound: the lines
// of the old file past the first kMaxStaNames names were never read, so they follow the names
// as they were (those holding one of the names aside).
bool writeDefaultStaFile(const std::string& path, const std::vector<std::string>& names);

// The domains the browse list names (the network's server enumeration of domains, level
// 101); none when the network cannot list them.
std::vector<std::string> browseListDomains(platform::NetworkManagement& network);

// A dotted IPv4 address as four octets.
using Ipv4Octets = std::array<int, 4>;

// What an address field holds: nothing (empty, blanks only, or beginning with "0.0.0.0"), an
// address of exactly four dot-separated numbers from 0 to 255 (blanks around it allowed), or
// anything else, which is refused rather than read as some other address.
struct AddressField {
    enum class Kind { Empty, Address, Invalid };
    Kind kind = Kind::Empty;
    Ipv4Octets octets{0, 0, 0, 0};
};
AddressField readAddressField(std::string_view text);

// How many addresses a range gives: each octet runs on its own from its start to its end
// value, so the count is the product of the octets' spans, and 0 when any start octet is above
// its end octet.
std::uint64_t addressRangeCount(const Ipv4Octets& start, const Ipv4Octets& end);

// The addresses of a range as "%d.%d.%d.%d", the first octet outermost.
std::vector<std::string> addressRange(const Ipv4Octets& start, const Ipv4Octets& end);

// The largest range the selection dialog expands at once (a whole class B network).
inline constexpr std::uint64_t kMaxAddressRange = 65536;

}  // namespace calimor
