/*
 * Keeps action records in a singly linked chain of shared pointers, where each record links to its
 * next sibling and may start a child chain, with `last_` pointing at the tail so appends need no
 * walk. Changes to the chain take `chainLock_` exclusively, while `find`, `findShared` and
 * `setResult` take it shared. The main list is filled with flat appends. `buildView` fills a
 * second list as a tree: the theme rows first, then filtered copies placed under their parents by
 * `addTreeNode`. Whole chains are freed by `freeChain` with an explicit stack instead of
 * recursion.
 */
#include "actions/action_list.h"

#include <mutex>
#include <vector>

namespace calimor {
namespace {

// Frees a chain and everything below it without recursion, so long chains cannot exhaust
// the stack. Records still held elsewhere stay alive, without their links.
void freeChain(std::shared_ptr<ActionRecord> head) {
    // Each popped record has its `next` and `firstChild` moved onto the stack, so when `r` goes
    // out of scope it has no links left to free recursively.
    std::vector<std::shared_ptr<ActionRecord>> pending;
    if (head) pending.push_back(std::move(head));
    while (!pending.empty()) {
        std::shared_ptr<ActionRecord> r = std::move(pending.back());
        pending.pop_back();
        if (r->next) pending.push_back(std::move(r->next));
        if (r->firstChild) pending.push_back(std::move(r->firstChild));
    }
}

// Returns null for a null start, otherwise the last record of that sibling chain.
ActionRecord* lastOf(ActionRecord* r) {
    while (r && r->next) r = r->next.get();
    return r;
}

// Depth-first: a record, then its children, then its next sibling.
ActionRecord* findInTree(ActionRecord* r, int id) {
    // Recursion goes as deep as the tree does; siblings are walked by the loop.
    for (; r; r = r->next.get()) {
        if (r->id == id) return r;
        if (ActionRecord* hit = findInTree(r->firstChild.get(), id)) return hit;
    }
    return nullptr;
}

bool isThemeNode(const ActionRecord& r) { return isThemeId(r.id) && r.personal == 0; }

// Walks the child chain of `parent`, removing theme nodes left without children. Theme
// nodes come first in a chain; the walk ends at the first action record.
void pruneChildren(ActionRecord& parent) {
    // After each removal the scan starts again from the first child, and it ends once a full pass
    // removes nothing.
    bool restart = true;
    while (restart) {
        restart = false;
        std::shared_ptr<ActionRecord>* link = &parent.firstChild;
        while (*link && isThemeNode(**link)) {
            ActionRecord& node = **link;
            if (node.firstChild) pruneChildren(node);
            if (!node.firstChild) {
                // `gone` keeps the removed node alive until the end of this block; its `next` is
                // moved into the slot, so the chain stays linked past it.
                std::shared_ptr<ActionRecord> gone = std::move(*link);
                *link = std::move(gone->next);
                restart = true;
                break;
            }
            link = &node.next;
        }
    }
}

// Any view kind not listed passes nothing.
bool passesView(const ActionRecord& r, int viewKind) {
    const int s = r.state;
    switch (viewKind) {
        case ViewAllActions: return true;
        case ViewFavourites: return isFavourite(s);
        case ViewApplied:
            return s == AppliedOk || s == AppliedFailed || s == FavouriteAppliedOk ||
                   s == FavouriteAppliedFailed;
        case ViewNotApplied: return s == NotApplied || s == FavouriteNotApplied;
        case ViewPersonal: return r.personal != 0;
        default: return false;
    }
}

}  // namespace

const char* osFilterToken(int osIndex) {
    static const char* const tokens[] = {"All", "NT", "2000", "2003", "XP", "VISTA"};
    // For an index outside 0 to 5 this gives "", and `buildView` then adds only the themes.
    return osIndex >= 0 && osIndex < 6 ? tokens[osIndex] : "";
}

CListeOption::~CListeOption() { clear(); }

void CListeOption::clear() {
    std::unique_lock lock(chainLock_);
    // Resetting `last_` as well means the next `append` starts a new chain at `first_`.
    freeChain(std::move(first_));
    first_.reset();
    last_ = nullptr;
    unreadPersonal_.clear();
}

void CListeOption::append(std::shared_ptr<ActionRecord> record) {
    std::unique_lock lock(chainLock_);
    // The raw pointer is taken before the move, which empties `record`.
    ActionRecord* raw = record.get();
    if (!first_)
        first_ = std::move(record);
    else
        last_->next = std::move(record);
    last_ = raw;
}

int CListeOption::count() const {
    int n = 0;
    for (ActionRecord* r = first_.get(); r; r = r->next.get()) ++n;
    return n;
}

bool CListeOption::hasPersonal(int id) const {
    for (const ActionRecord& r : *this)
        if (r.personal != 0 && r.id == id) return true;
    return false;
}

int CListeOption::maxPersonalId() const {
    int best = 0;
    for (const ActionRecord& r : *this)
        if (r.personal != 0 && r.id > best) best = r.id;
    return best;
}

int CListeOption::nextPersonalId() const {
    const int highest = maxPersonalId();
    return highest == 0 ? kFirstPersonalId : highest + 1;
}

ActionRecord* CListeOption::find(int id) const {
    // The pointer is returned after the shared lock is released, so it is only usable while the
    // record stays in the chain; `findShared` hands out ownership instead.
    std::shared_lock lock(chainLock_);
    for (ActionRecord& r : *this)
        if (r.id == id) return &r;
    return nullptr;
}

std::shared_ptr<ActionRecord> CListeOption::findShared(int id) const {
    std::shared_lock lock(chainLock_);
    for (const std::shared_ptr<ActionRecord>* link = &first_; *link; link = &(*link)->next)
        if ((*link)->id == id) return *link;
    return nullptr;
}

void CListeOption::setResult(int id, bool ok) {
    // The lock is held while the state changes, so a record being replaced cannot take the
    // old state with it.
    std::shared_lock lock(chainLock_);
    ActionRecord* r = first_.get();
    while (r && r->id != id) r = r->next.get();
    if (!r) return;
    // On failure, `compare_exchange_weak` reloads `s`, so a state changed meanwhile is checked
    // again for its favourite flag. For example, a favourite record with `ok` false ends as
    // `FavouriteAppliedFailed`.
    int s = r->state.load();
    int wanted;
    do {
        if (isFavourite(s))
            wanted = ok ? FavouriteAppliedOk : FavouriteAppliedFailed;
        else
            wanted = ok ? AppliedOk : AppliedFailed;
    } while (!r->state.compare_exchange_weak(s, wanted));
}

void CListeOption::setState(int id, int state) {
    // Every top-level record with this id gets the state, not only the first one.
    for (ActionRecord& r : *this)
        if (r.id == id) r.state = state;
}

bool CListeOption::removePersonal(int id) {
    std::unique_lock lock(chainLock_);
    // `previous` trails the walk so that removing the tail moves `last_` back. For example,
    // removing B from the chain A, B leaves `last_` on A, and removing the only record leaves it
    // null.
    ActionRecord* previous = nullptr;
    for (std::shared_ptr<ActionRecord>* link = &first_; *link; link = &(*link)->next) {
        ActionRecord& r = **link;
        if (r.personal != 0 && r.id == id) {
            std::shared_ptr<ActionRecord> gone = std::move(*link);
            *link = std::move(gone->next);
            if (last_ == gone.get()) last_ = previous;
            // The removed record's subtree is freed without recursion; `gone` itself is released
            // when it goes out of scope.
            freeChain(std::move(gone->firstChild));
            return true;
        }
        previous = &r;
    }
    return false;
}

bool CListeOption::replacePersonal(int id, const ActionData& data) {
    std::unique_lock lock(chainLock_);
    for (std::shared_ptr<ActionRecord>* link = &first_; *link; link = &(*link)->next) {
        ActionRecord& old = **link;
        if (old.personal == 0 || old.id != id) continue;
        // The new record takes the old record's state, and its links are moved over below, so it
        // sits in exactly the old record's place.
        auto record = std::make_shared<ActionRecord>(data, old.state.load());
        record->id = id;
        record->personal = 1;
        record->next = std::move(old.next);
        record->firstChild = std::move(old.firstChild);
        if (last_ == &old) last_ = record.get();
        // The old record lives on while a job holds it, out of the chain.
        *link = std::move(record);
        return true;
    }
    return false;
}

ActionRecord* CListeOption::addTreeNode(int id, int parentId, int state, int titleId,
                                        int descriptionId, int image) {
    auto record = std::make_shared<ActionRecord>();
    record->id = id;
    record->parentId = parentId;
    record->state = state;
    record->titleId = titleId;
    record->descriptionId = descriptionId;
    record->image = image;
    ActionRecord* raw = record.get();
    // With an empty list, even a record that names a parent becomes top level. `append` takes the
    // lock itself, so the exclusive lock is taken only after this branch; taking it earlier would
    // lock the non-recursive mutex twice.
    if (!first_ || parentId == 0) {
        append(std::move(record));
        return raw;
    }
    std::unique_lock lock(chainLock_);
    ActionRecord* parent = findInTree(first_.get(), parentId);
    // When no record in the tree has `parentId`, the new record is dropped and null is returned.
    if (!parent) return nullptr;
    if (!parent->firstChild)
        parent->firstChild = std::move(record);
    else
        lastOf(parent->firstChild.get())->next = std::move(record);
    return raw;
}

ActionRecord* CListeOption::addStateEntry(int id, int state, int titleId, int descriptionId,
                                          int image) {
    auto record = std::make_shared<ActionRecord>();
    record->id = id;
    // State entries are kept flat, and the parent id -1 marks them as having no parent.
    record->parentId = -1;
    record->state = state;
    record->titleId = titleId;
    record->descriptionId = descriptionId;
    record->image = image;
    ActionRecord* raw = record.get();
    append(std::move(record));
    return raw;
}

ActionRecord* CListeOption::addPersonal(const ActionData& data, int state) {
    auto record = std::make_shared<ActionRecord>(data, state);
    record->personal = 1;
    ActionRecord* raw = record.get();
    append(std::move(record));
    return raw;
}

ActionRecord* CListeOption::addCatalogRecord(int id, int state, int titleId, int descriptionId,
                                             const std::string& osText, int scope, int parentId,
                                             int image, int type, const std::string& keyPath,
                                             const std::string& valueName, int valueType,
                                             const std::string& enableValue,
                                             const std::string& disableValue) {
    ActionData d;
    d.id = id;
    d.titleId = titleId;
    d.descriptionId = descriptionId;
    d.osText = osText;
    d.scope = scope;
    d.parentId = parentId;
    d.image = image;
    d.type = type;
    d.keyPath = keyPath;
    d.valueName = valueName;
    d.valueType = valueType;
    d.enableValue = enableValue;
    d.disableValue = disableValue;
    d.display = 1;
    d.personal = 0;
    auto record = std::make_shared<ActionRecord>(d, state);
    ActionRecord* raw = record.get();
    append(std::move(record));
    return raw;
}

void CListeOption::replaceWithOwnCopies() {
    // The copies are all made before `clear`, because `clear` frees the records they are copied
    // from.
    std::vector<std::shared_ptr<ActionRecord>> copies;
    for (ActionRecord* r = first_.get(); r; r = r->next.get())
        copies.push_back(std::make_shared<ActionRecord>(static_cast<const ActionData&>(*r), r->state.load()));
    clear();
    for (auto& copy : copies) append(std::move(copy));
}

void CListeOption::pruneEmptyThemes() {
    // Top-level themes stay; below them every theme without actions goes.
    for (ActionRecord* r = first_.get(); r && isThemeNode(*r); r = r->next.get())
        if (r->firstChild) pruneChildren(*r);
}

void CListeOption::buildView(CListeOption& target, int osIndex, int viewKind) const {
    // Theme rows are added before any action, so that `addTreeNode` can find each action's parent
    // among them.
    for (const ThemeRow& row : kThemeTable)
        target.addTreeNode(row.id, row.parentId, row.picture, row.titleNumber,
                           row.titleNumber + kThemeDescriptionOffset, -1);
    const std::string token = osFilterToken(osIndex);
    if (token.empty()) return;
    for (const ActionRecord& r : *this) {
        // Index 0 keeps every record. Any other index needs its token or "All versions" in
        // `osText`; for example, index 4 ("XP") keeps "2000 XP" and drops "2000".
        if (osIndex != 0 && r.osText.find(token) == std::string::npos &&
            r.osText.find("All versions") == std::string::npos)
            continue;
        if (!passesView(r, viewKind)) continue;
        ActionRecord* copy =
            target.addTreeNode(r.id, r.parentId, r.state, r.titleId, r.descriptionId, r.image);
        // A null result means the action's parent is not in the target tree, so the action is left
        // out.
        if (!copy) continue;
        copy->osText = r.osText;
        // Only the personal view carries over the title, description, display and personal flag.
        if (viewKind == ViewPersonal) {
            copy->display = r.display;
            copy->description = r.description;
            copy->personal = r.personal;
            copy->title = r.title;
        }
    }
}

}  // namespace calimor
