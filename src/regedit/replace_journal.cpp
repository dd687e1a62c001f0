/*
 * Writes a key's replace records to the journal file as tagged lines and reads them back, so a
 * caller can compare the file's contents with what it meant to write. format gives each record six
 * lines, each made of a tag, the record's number, ">" and the field flattened to one line. parse
 * groups every six counted lines into one record and reports a group with an unknown, misnumbered
 * or repeated tag as a problem. writeAndReadBack writes and rereads under the mutex, so callers
 * sharing one journal never interleave on the file.
 */
#include "regedit/replace_journal.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace calimor::regedit {
namespace {

// Tag index t selects the same field as field(record, t), so format and parse agree on the order.
constexpr std::array<const char*, 6> kTags = {"<setname", "<settype", "<setvalue", "<del", "<ajtordi", "<ajtche"};

// Only spaces and tabs are trimmed: " a\t" gives "a".
std::string trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return std::string(text.substr(b, e - b));
}

// Line breaks become spaces so that a field can never spill onto a second line.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Index 5, and any index above it, selects keyPath.
std::string* field(JournalRecord& record, std::size_t tag) {
    switch (tag) {
    case 0: return &record.newName;
    case 1: return &record.typeName;
    case 2: return &record.dataText;
    case 3: return &record.oldName;
    case 4: return &record.computer;
    default: return &record.keyPath;
    }
}

// The field a trimmed line sets and its value; -1 for a line without a known tag of record
// `number`.
int readLine(std::string_view line, int number, std::string* value) {
    // The tag ends at the first ">", so a ">" inside the value stays in the value.
    const std::size_t close = line.find('>');
    if (close == std::string_view::npos) return -1;
    const std::string_view tag = line.substr(0, close);
    // With number 3, "<del3>x" gives index 3 and value "x", while "<del2>x" gives -1.
    for (std::size_t t = 0; t < kTags.size(); ++t) {
        const std::string_view name = kTags[t];
        if (!tag.starts_with(name)) continue;
        // "<setname" must not take "<settype"'s line: the rest of the tag is the number.
        if (tag.substr(name.size()) != std::to_string(number)) return -1;
        *value = trimmed(line.substr(close + 1));
        return int(t);
    }
    return -1;
}

}  // namespace

// Applies the same flattening and trimming that a write and read-back round trip does, so the
// result can be compared with parsed records.
JournalRecord asReadBack(const JournalRecord& r) {
    return {trimmed(oneLine(r.newName)), trimmed(oneLine(r.typeName)), trimmed(oneLine(r.dataText)),
            trimmed(oneLine(r.oldName)), trimmed(oneLine(r.computer)),  trimmed(oneLine(r.keyPath))};
}

std::string ReplaceJournal::format(const std::vector<JournalRecord>& records) {
    std::string out;
    for (std::size_t n = 0; n < records.size(); ++n) {
        // A copy is taken because field() needs a non-const record.
        JournalRecord r = records[n];
        for (std::size_t t = 0; t < kTags.size(); ++t)
            out += std::string(kTags[t]) + std::to_string(n) + ">" + oneLine(*field(r, t)) + "\r\n";
    }
    return out;
}

ReplaceJournal::ReadBack ReplaceJournal::parse(std::string_view text) {
    ReadBack out;
    out.opened = true;
    JournalRecord record;
    std::array<bool, 6> seen{};
    // inGroup counts the lines of the current group, number is the record number expected, and
    // groupLine is the line where the group began.
    int inGroup = 0, number = 0, groupLine = 0, lineNo = 0;
    bool bad = false;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(from, end - from);
        from = end + 1;
        ++lineNo;
        // Dropping the CR accepts both CR LF and LF line ends.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = trimmed(raw);
        // Blank and ";" lines do not count toward the six.
        if (line.empty() || line[0] == ';') continue;
        if (inGroup == 0) groupLine = lineNo;
        std::string value;
        const int t = readLine(line, number, &value);
        // A bad line still counts toward the six, so the next group always begins six counted
        // lines later.
        if (t < 0 || seen[std::size_t(t)])
            bad = true;
        else {
            seen[std::size_t(t)] = true;
            *field(record, std::size_t(t)) = value;
        }
        // number advances for good and bad groups alike, so later records keep the numbers they
        // were written with.
        if (++inGroup == 6) {
            if (bad)
                out.problems.push_back({number, groupLine});
            else
                out.records.emplace_back(number, record);
            record = {};
            seen = {};
            inGroup = 0;
            bad = false;
            ++number;
        }
    }
    // A trailing group of fewer than six lines is reported at the line where it began.
    if (inGroup > 0) out.problems.push_back({number, groupLine});
    return out;
}

bool ReplaceJournal::reset() {
    std::lock_guard lock(mutex_);
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    return bool(file);
}

ReplaceJournal::ReadBack ReplaceJournal::writeAndReadBack(const std::vector<JournalRecord>& records) {
    std::lock_guard lock(mutex_);
    {
        // The scope closes the writer before the file is read back.
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        // An empty ReadBack has opened false.
        if (!file) return {};
        file << format(records);
        file.flush();
        if (!file) return {};
    }
    std::ifstream file(path_, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str());
}

}  // namespace calimor::regedit
