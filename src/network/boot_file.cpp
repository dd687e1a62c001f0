/*
 * Reads, rebuilds and saves the BOOT.INI boot menu. `findBootFile` tries the candidate paths and
 * reads the first file that opens, with a size cap. `parseBootFile` splits the text into timeout,
 * loader lines, systems and other sections. `bootFileText` writes those parts back with the chosen
 * system first and named as the default. `saveBootFile` backs up the old file to a path from
 * `backupPathOf`, writes the new text, and restores the old text and attributes when a step fails.
 */
#include "network/boot_file.h"

#include <cctype>

#include "platform/files.h"
#include "platform/win32_types.h"

namespace calimor {

namespace {

using namespace platform;

enum class Section { None, BootLoader, Systems, Other };

// Only spaces and tabs count as blanks.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Compares equal-length texts, ignoring letter case.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The lines of a text whose lines end with CR LF, LF or CR.
std::vector<std::string_view> linesOf(std::string_view data) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // "a\r\nb\rc\n" gives "a", "b" and "c".
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        lines.push_back(data.substr(start, i - start));
        // A CR LF pair ends one line; without this skip an empty line would be seen between them.
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end is still kept.
    if (start < data.size()) lines.push_back(data.substr(start));
    return lines;
}

// The name of a section header line ("[boot loader]" gives "boot loader"); false when the
// line is no header.
bool sectionName(std::string_view line, std::string_view* name) {
    line = trimmed(line);
    // The text after "]" is ignored, so "[ boot loader ] x" gives "boot loader".
    if (line.size() < 2 || line.front() != '[') return false;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return false;
    *name = trimmed(line.substr(1, close - 1));
    return true;
}

std::string_view keyOf(std::string_view line) {
    const auto equal = line.find('=');
    // An empty key for a line without "=", which then matches neither "timeout" nor "default".
    return equal == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equal));
}

}  // namespace

BootFile parseBootFile(std::string_view data) {
    BootFile file;
    // Before any header the section is None. Its keys are recognised as in the boot loader, and
    // its other lines become systems.
    Section section = Section::None;
    for (std::string_view line : linesOf(data)) {
        if (trimmed(line).empty()) continue;
        std::string_view name;
        if (sectionName(line, &name)) {
            if (sameLetters(name, "boot loader")) {
                section = Section::BootLoader;
            } else if (sameLetters(name, "operating systems")) {
                section = Section::Systems;
            } else {
                section = Section::Other;
                // The header of a section the parser does not know is kept so that the section is
                // written back whole.
                file.otherLines.emplace_back(line);
            }
            continue;
        }
        if (section == Section::Other) {
            file.otherLines.emplace_back(line);
            continue;
        }
        const std::string_view key = keyOf(line);
        if (sameLetters(key, "timeout")) {
            // The text after the first "=" is kept untrimmed, so "timeout = 30" gives " 30". The
            // key is also taken from the "[operating systems]" section, and a later timeout line
            // replaces an earlier one.
            file.timeoutText.assign(line.substr(line.find('=') + 1));
            file.hasTimeout = true;
        } else if (sameLetters(key, "default")) {
            // The first system is the default one; the key is written anew.
        } else if (section == Section::BootLoader) {
            file.loaderLines.emplace_back(line);
        } else {
            // Lines of "[operating systems]" and of the None section reach this branch.
            file.systems.emplace_back(line);
        }
    }
    return file;
}

std::string systemDescription(std::string_view line) {
    const auto equal = line.find('=');
    // "multi(0)=Windows" gives "Windows".
    return std::string(equal == std::string_view::npos ? line : line.substr(equal + 1));
}

std::string systemPath(std::string_view line) {
    // Without "=", `find` returns npos and the whole line is the path.
    return std::string(line.substr(0, line.find('=')));
}

std::string bootFileText(const BootFile& file, std::string_view timeoutText, std::size_t chosen) {
    const std::string chosenLine =
        chosen < file.systems.size() ? file.systems[chosen] : std::string();
    std::string out = "[boot loader]\r\n";
    out += "timeout=" + std::string(timeoutText) + "\r\n";
    out += "default=" + systemPath(chosenLine) + "\r\n";
    for (const std::string& line : file.loaderLines) out += line + "\r\n";
    out += "[operating systems]\r\n";
    if (!chosenLine.empty()) out += chosenLine + "\r\n";
    for (std::size_t i = 0; i < file.systems.size(); ++i)
        if (i != chosen && !file.systems[i].empty()) out += file.systems[i] + "\r\n";
    for (const std::string& line : file.otherLines) out += line + "\r\n";
    return out;
}

std::vector<std::string> bootFileCandidates(std::string_view computer,
                                            std::string_view localComputerName) {
    std::vector<std::string> paths;
    // The names are compared exactly, letter case included.
    const bool local = computer == localComputerName;
    // Five candidates, drives C to G, in that order.
    for (char drive = 'C'; drive <= 'G'; ++drive) {
        if (local)
            paths.push_back(std::string(1, drive) + ":\\BOOT.INI");
        else
            paths.push_back("\\\\" + std::string(computer) + "\\" + drive + "$\\BOOT.INI");
    }
    return paths;
}

std::string backupPathOf(std::string_view bootPath) {
    // The "INI" of the file name, not one of a computer name such as MINI-PC.
    const auto slash = bootPath.find_last_of("\\/");
    const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // A name without "INI" gets ".OLD" after the whole path. Cutting before the "INI" of
    // "BOOT.INI" leaves "BOOT.", so the result ends in "BOOT..OLD".
    const auto ini = bootPath.find("INI", nameStart);
    const auto cut = ini == std::string_view::npos ? bootPath.size() : ini;
    return std::string(bootPath.substr(0, cut)) + ".OLD";
}

int readWholeFile(Files& files, std::string_view path, std::string* data) {
    data->clear();
    FileHandle handle = InvalidFileHandle;
    if (int rc = files.openForReading(path, &handle); rc != 0) return rc;
    char buffer[4096];
    int rc = 0;
    for (;;) {
        std::uint32_t got = 0;
        rc = files.read(handle, buffer, sizeof buffer, &got);
        // A read of zero bytes marks the end of the file.
        if (rc != 0 || got == 0) break;
        data->append(buffer, got);
        if (data->size() > kMaxBootFileSize) {
            rc = err::NotEnoughMemory;
            break;
        }
    }
    files.close(handle);
    // On any failure the caller gets empty data, never part of the file.
    if (rc != 0) data->clear();
    return rc;
}

BootFileFound findBootFile(Files& files, std::string_view computer,
                           std::string_view localComputerName) {
    BootFileFound result;
    // An empty computer name gives a result that is not found and has no path.
    if (computer.empty()) return result;
    for (const std::string& path : bootFileCandidates(computer, localComputerName)) {
        FileHandle handle = InvalidFileHandle;
        // Opening is only a test; `readWholeFile` opens the file again.
        if (files.openForReading(path, &handle) != 0) continue;
        files.close(handle);
        // The first file that opens is the boot file, even when it then cannot be read whole.
        result.path = path;
        result.found = readWholeFile(files, path, &result.data) == 0;
        return result;
    }
    return result;
}

int saveBootFile(Files& files, const std::string& bootPath, const std::string& backupPath,
                 const std::string& text) {
    std::uint32_t attributes = 0;
    if (int rc = files.getAttributes(bootPath, &attributes); rc != 0) return rc;
    const bool readOnly = (attributes & fa::ReadOnly) != 0;
    // Read-only is cleared before the copy and the create that follow.
    if (readOnly)
        if (int rc = files.setAttributes(bootPath, attributes & ~fa::ReadOnly); rc != 0) return rc;
    // Every failure from here on puts back the attributes the file had.
    auto giveUp = [&](int rc) {
        if (readOnly) files.setAttributes(bootPath, attributes);
        return rc;
    };
    if (int rc = files.copy(bootPath, backupPath, false); rc != 0) return giveUp(rc);

    // The new text is stored whole when the handle closes, and only then replaces the file.
    FileHandle handle = InvalidFileHandle;
    // The new file starts as archive and system; read-only comes only after a successful close.
    if (int rc = files.create(bootPath, fa::Archive | fa::System, &handle); rc != 0)
        return giveUp(rc);
    std::uint32_t written = 0;
    int rc = files.write(handle, text.data(), std::uint32_t(text.size()), &written);
    // A short write counts as a failure like any error.
    if (rc == 0 && written != text.size()) rc = err::CantWrite;
    if (rc != 0) {
        // Closing stores what was written: store the old text again instead.
        std::string old;
        files.close(handle);
        if (readWholeFile(files, backupPath, &old) == 0) {
            FileHandle back = InvalidFileHandle;
            // The old text goes back without read-only. Failures of this restore are not reported;
            // the first error is returned.
            if (files.create(bootPath, attributes & ~fa::ReadOnly, &back) == 0) {
                std::uint32_t n = 0;
                files.write(back, old.data(), std::uint32_t(old.size()), &n);
                files.close(back);
            }
        }
        return giveUp(rc);
    }
    if (int closed = files.close(handle); closed != 0) return giveUp(closed);
    // The file ends read-only and archive, with the `fa::Normal` bit cleared.
    files.setAttributes(bootPath, (attributes | fa::ReadOnly | fa::Archive) & ~fa::Normal);
    return 0;
}

}  // namespace calimor
