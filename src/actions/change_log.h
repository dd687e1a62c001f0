#pragma once

#include <string>
#include <vector>

#include "actions/action_line.h"

namespace calimor {

// The change log: one ";"-separated line of ten fields per finished application line
// (date, actionId, titleId, descriptionId, computers, users, oldValue, wantedValue, result,
// succeeded), CR LF ended, one file per day.

// The ten fields of `line` and CR LF.
std::string formatLogLine(const ActionLine& line);

// Appends one line at the end of the file, creating it when missing, in one write so that
// lines of several writers never mix. False when the file cannot be opened.
bool appendLogLine(const std::string& path, const ActionLine& line);
// Appends the lines in their order, in one write.
bool appendLogLines(const std::string& path, const std::vector<const ActionLine*>& lines);
// Appends lines already formatted by formatLogLine, in one write.
bool appendLogText(const std::string& path, const std::string& text);

// Holds a change log file against appends while it is read and then replaced or removed: an
// append waits, then writes to the file that bears the name when it may (a new one when the
// file was removed). Holds nothing when the file does not exist.
class LogFileLock {
public:
    explicit LogFileLock(const std::string& path);
    ~LogFileLock();
    LogFileLock(const LogFileLock&) = delete;
    LogFileLock& operator=(const LogFileLock&) = delete;

private:
    int fd_ = -1;
};

// Replaces the file with every line of `list`, in list order.
bool writeLogFile(const std::string& path, const LineList& list);

// Appends the lines of the file to `list` (pending 0). An empty date or numeric field keeps
// the value of the line before. Nothing happens when the file does not exist.
void readLogFile(const std::string& path, LineList& list);

// Search history files: one expression a line, the latest last. Lines longer than 511
// characters, empty lines and lines beginning with ";" are left out.
std::vector<std::string> readSearchHistory(const std::string& path);
// Appends `expression` as the latest search.
bool appendSearchHistory(const std::string& path, const std::string& expression);

}  // namespace calimor
