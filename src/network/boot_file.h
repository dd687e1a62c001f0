#pragma once

// The boot menu file BOOT.INI of a computer, as the shutdown dialog reads and rewrites it:
// the menu's delay, the list of systems (the first being the default), and every other line
// of the file, which is written back as it was read. Plain C++; the file calls block while the
// computer answers, so callers run them on a worker.
//
// A file read is never trusted: CR LF, LF or CR line ends, no section at all, lines of any
// length and bytes of any value are read without loss.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calimor {

namespace platform {
class Files;
}

// The systems a dialog lists at most; a file may hold more, which are kept.
inline constexpr std::size_t kMaxBootSystems = 50;

struct BootFile {
    // The text after the first "=" of the "timeout" line, and whether there was one.
    std::string timeoutText;
    bool hasTimeout = false;
    // The system lines (path=description), in file order.
    std::vector<std::string> systems;
    // Lines of "[boot loader]" other than its timeout and default keys.
    std::vector<std::string> loaderLines;
    // The other sections, their header lines and their lines, in file order.
    std::vector<std::string> otherLines;
};

// Reads the file's text. Empty and blank lines are skipped. In "[boot loader]" (and before
// any section) the keys "timeout" and "default" are recognised by their name before "=";
// the default key is not used further (the first system is the default). Every other line
// before any section or in "[operating systems]" is a system.
BootFile parseBootFile(std::string_view data);

// The text of the file to write, with CR LF line ends: "[boot loader]", "timeout=" with
// `timeoutText`, "default=" with the path of system `chosen`, the other lines of the boot
// loader section, "[operating systems]", system `chosen`, every other non-empty system in
// order, then the other sections as they were read.
std::string bootFileText(const BootFile& file, std::string_view timeoutText, std::size_t chosen);

// A system line's description as a list shows it: the text after its first "=", or the whole
// line when it has none; and its path, the text before its first "=".
std::string systemDescription(std::string_view line);
std::string systemPath(std::string_view line);

// Where a boot file of `computer` may be, in the order they are tried: "\\computer\C$\BOOT.INI"
// to G$, or "C:\BOOT.INI" to "G:\BOOT.INI" when the computer is the local one (same name).
std::vector<std::string> bootFileCandidates(std::string_view computer,
                                            std::string_view localComputerName);

// The backup of a boot file: the path cut before the "INI" of its file name, then ".OLD"
// (\\PC1\C$\BOOT.INI gives \\PC1\C$\BOOT..OLD).
std::string backupPathOf(std::string_view bootPath);

// The largest boot file read (a boot menu is a few hundred bytes).
inline constexpr std::size_t kMaxBootFileSize = 1 << 20;

// Reads a whole file. 0, or the error of the call that failed (8 when it is larger than
// kMaxBootFileSize).
int readWholeFile(platform::Files& files, std::string_view path, std::string* data);

struct BootFileFound {
    bool found = false;
    std::string path;
    std::string data;
};

// The first candidate that opens for reading, and its text.
BootFileFound findBootFile(platform::Files& files, std::string_view computer,
                           std::string_view localComputerName);

// Replaces the boot file by `text`. Its read-only attribute is cleared, it is copied to
// `backupPath`, and the new text is written whole before it replaces the old file; its
// attributes come back with read-only set. When the backup or the writing fails the file is
// left as it was (read-only again) and the error of the failed call is returned.
int saveBootFile(platform::Files& files, const std::string& bootPath, const std::string& backupPath,
                 const std::string& text);

}  // namespace calimor
