#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace calimor {

// One unit of work on one action: a browser row, a selection line, an application, a change
// log line or a check group.
struct ActionLine {
    int number = 0;
    int pending = 0;
    int running = 0;
    int succeeded = 0;
    int machineWide = 0;
    int restore = 0;
    int actionId = 0;
    int titleId = 0;
    int descriptionId = 0;
    int progress = -1;
    std::string computers;
    std::string users;
    std::string result;
    std::string oldValue;
    std::string wantedValue;
    std::string date;
    std::string stepText;
    std::string idList;
    std::string titleIdList;
    std::string descriptionIdList;
};

// An owning list of lines in insertion order. Each line is numbered with the list's count at
// the moment it was appended; the count never goes down until clear(), so numbers are not
// reused. Lines are shared: a job that holds a line keeps it valid after its removal.
class LineList {
public:
    using Line = std::shared_ptr<ActionLine>;
    using const_iterator = std::list<Line>::const_iterator;

    ActionLine& append(int actionId, int titleId, int descriptionId, const std::string& computers,
                       const std::string& users, const std::string& result,
                       const std::string& oldValue, const std::string& wantedValue,
                       const std::string& date, int pending, int succeeded);
    ActionLine& copy(const ActionLine& other);
    ActionLine* find(int number) const;
    Line findShared(int number) const;
    void remove(int number);
    void clear();

    int count() const { return count_; }
    int size() const { return static_cast<int>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    const_iterator begin() const { return lines_.begin(); }
    const_iterator end() const { return lines_.end(); }

private:
    std::list<Line> lines_;
    std::unordered_map<int, std::list<Line>::iterator> byNumber_;
    int count_ = 0;
};

// The text without blanks (spaces and tabs) at either end, as a copy (a view: trimBlanks of
// platform/computer_list.h).
std::string trimBlanks(const std::string& text);

}  // namespace calimor
