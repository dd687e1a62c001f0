#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace calimor::cli {

// The command line after the program's name: a command, then options, each "--name" alone
// (a flag) or followed by its value.
struct Arguments {
    std::string command;
    std::map<std::string, std::vector<std::string>> values;  // every value given, in order
    std::set<std::string> flags;
    std::string error;  // what is wrong with the command line; empty when nothing is

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    // The value of an option given once; empty when absent.
    std::string value(const std::string& name) const;
    const std::vector<std::string>& all(const std::string& name) const;
};

// `valued` names the options that take a value, `flags` those that take none; any other
// option, a missing value or an option given twice that takes one value is an error.
// `repeatable` options may come several times.
Arguments parseArguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
                         const std::set<std::string>& flags, const std::set<std::string>& repeatable = {});

}  // namespace calimor::cli
