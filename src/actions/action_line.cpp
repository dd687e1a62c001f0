/*
 * Keeps action lines in a `std::list` of shared pointers, with a hash map from each line's number
 * to its list iterator, so `find` and `remove` by number need no walk. Other insertions and
 * erasures leave `std::list` iterators valid, which lets the map store them. `append` numbers each
 * line from `count_`, `remove` erases a line from both containers, and `clear` empties both and
 * resets the numbering.
 */
#include "actions/action_line.h"

#include "platform/computer_list.h"

namespace calimor {

std::string trimBlanks(const std::string& text) { return std::string(trimBlanks(std::string_view(text))); }

ActionLine& LineList::append(int actionId, int titleId, int descriptionId,
                             const std::string& computers, const std::string& users,
                             const std::string& result, const std::string& oldValue,
                             const std::string& wantedValue, const std::string& date, int pending,
                             int succeeded) {
    auto line = std::make_shared<ActionLine>();
    // The number comes from `count_`, not from `size()`, so after a removal a new line does not
    // take a number still held by a job.
    line->number = count_++;
    line->actionId = actionId;
    line->titleId = titleId;
    line->descriptionId = descriptionId;
    // Only the computers and users are trimmed; the other texts are stored as given.
    line->computers = trimBlanks(computers);
    line->users = trimBlanks(users);
    line->result = result;
    line->oldValue = oldValue;
    line->wantedValue = wantedValue;
    line->date = date;
    line->pending = pending;
    line->succeeded = succeeded;
    lines_.push_back(std::move(line));
    // The iterator to the new last element stays valid until that line is removed, so it can be
    // kept in the map.
    auto it = std::prev(lines_.end());
    byNumber_[(*it)->number] = it;
    return **it;
}

ActionLine& LineList::copy(const ActionLine& other) {
    // The copy gets a new number and only the fields that `append` takes; running, progress, step
    // text and the id lists start at their defaults.
    return append(other.actionId, other.titleId, other.descriptionId, other.computers,
                  other.users, other.result, other.oldValue, other.wantedValue, other.date,
                  other.pending, other.succeeded);
}

ActionLine* LineList::find(int number) const {
    auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second->get();
}

LineList::Line LineList::findShared(int number) const {
    auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : *it->second;
}

void LineList::remove(int number) {
    auto it = byNumber_.find(number);
    if (it == byNumber_.end()) return;
    // Erasing from the list drops only the list's shared pointer, so a line that `findShared`
    // handed out stays alive.
    lines_.erase(it->second);
    byNumber_.erase(it);
}

void LineList::clear() {
    lines_.clear();
    byNumber_.clear();
    count_ = 0;
}

}  // namespace calimor
