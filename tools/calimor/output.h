#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace calimor::cli {

// One result as named fields, printed in one of the two stable forms: the values joined by
// tabs (tabs and line ends inside a value become spaces), or one JSON object a line.
struct Record {
    enum class Kind { Text, Number, Flag };
    struct Field {
        std::string name;
        Kind kind = Kind::Text;
        std::string text;
        long long number = 0;  // a number, or 1 / 0 for a flag
    };
    std::vector<Field> fields;  // in the order of the text form

    Record& text(std::string name, std::string value);
    Record& number(std::string name, long long value);
    Record& flag(std::string name, bool value);
};

class Output {
public:
    explicit Output(bool json) : json_(json) {}
    void print(const Record& record) const;
    bool json() const { return json_; }

private:
    bool json_;
};

// Progress on standard error while it is a terminal: "done/total" rewritten in place.
class Progress {
public:
    explicit Progress(std::string what);
    ~Progress();
    void show(int done, int total);

private:
    std::string what_;
    bool terminal_;
    bool shown_ = false;
};

// A message to standard error: "calimor: <text>".
void complain(const std::string& text);

}  // namespace calimor::cli
