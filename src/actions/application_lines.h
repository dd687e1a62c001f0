#pragma once

#include <string>
#include <vector>

#include "actions/action_line.h"

namespace calimor {

// How one action line (its computers joined by ",", its user kinds and its wanted value)
// becomes application lines: the machine-wide part at once, one line per computer; the
// logged-on users once the users of each computer are known, one line per user.

// The local date and time as lines carry it ("dd/MM/yyyy HH:mm:ss").
std::string lineDateNow();

// The computer names of a list joined by ",", empty names left out.
std::vector<std::string> computerNames(const std::string& computers);

// True when `kinds` (user kind numbers joined by ",") holds `kind`.
bool holdsUserKind(const std::string& kinds, int kind);

// Appends to `to` one pending machine-wide line (users "203", machineWide 1) per computer of
// `from` when its kinds hold "203", dated `date`. Gives back the computers whose logged-on
// users are still to be looked up: all of them when the kinds hold "164", none otherwise.
std::vector<std::string> appendApplicationLines(LineList& to, const ActionLine& from, const std::string& date);

// Appends one pending line on `computer` per name of `users` (joined by ","; empty names are
// left out), with the action and the wanted value of `from`.
void appendUserLines(LineList& to, const ActionLine& from, const std::string& computer, const std::string& users,
                     const std::string& date);

}  // namespace calimor
