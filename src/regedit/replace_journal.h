#pragma once

// The replace journal "replacebdr.tmp": the name changes of one key, written as records of six
// tagged lines and read back before they are made.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::regedit {

struct JournalRecord {
    std::string newName;   // <setnameN>
    std::string typeName;  // <settypeN>: empty for the types without a name
    std::string dataText;  // <setvalueN>
    std::string oldName;   // <delN>
    std::string computer;  // <ajtordiN>
    std::string keyPath;   // <ajtcheN>: root name, backslash, sub-key path
    bool operator==(const JournalRecord&) const = default;
};

// A record as it reads back from its lines: every field trimmed of spaces, line breaks inside
// a field written as spaces (a field is one line of the file).
JournalRecord asReadBack(const JournalRecord& record);

class ReplaceJournal {
public:
    inline static const char* const kFileName = "replacebdr.tmp";

    // A record that could not be read back as it was written.
    struct Problem {
        int record = 0;  // number of the record, from 0
        int line = 0;    // line of the file where it begins, from 1
    };
    struct ReadBack {
        bool opened = false;  // false: the file could not be written or read
        std::vector<std::pair<int, JournalRecord>> records;  // the well-formed ones, by number
        std::vector<Problem> problems;
    };

    explicit ReplaceJournal(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // Creates the file anew, empty; false when it cannot be.
    bool reset();
    // Writes the records (the file created anew) and reads them back. Keys of several
    // computers processed at once take turns.
    ReadBack writeAndReadBack(const std::vector<JournalRecord>& records);

    // The file's text for the records, numbered from 0, lines ended by CR LF.
    static std::string format(const std::vector<JournalRecord>& records);
    // Reads records from a file's text: empty lines and lines beginning with ";" are skipped,
    // each line is trimmed of spaces, its tag (up to the first ">") tells the field; every six
    // lines make one record, which must set each field once under its own number.
    static ReadBack parse(std::string_view text);

private:
    std::string path_;
    std::mutex mutex_;
};

}  // namespace calimor::regedit
