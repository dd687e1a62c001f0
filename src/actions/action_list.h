#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "actions/action_record.h"

namespace calimor {

// The list of all actions (one main list for the whole run), or a tree of themes and action
// copies built from it. Records are kept in insertion order and owned by the list; a record
// that a job still holds through findShared() outlives its removal from the list.
//
// Changed only on the user-interface thread; engine threads call findShared() and setResult().
// Those two walk the chain under a shared lock, and every change of the chain takes it
// exclusively, so a worker never walks links the user interface is rewriting. A record's fields
// other than its state do not change once it is in the list: a personal action changed in the
// editor is replaced whole (replacePersonal), and a job that still holds the old record keeps
// what it started with.
class CListeOption {
public:
    CListeOption() = default;
    ~CListeOption();
    CListeOption(const CListeOption&) = delete;
    CListeOption& operator=(const CListeOption&) = delete;

    // Forward iteration over the top-level chain.
    class Iterator {
    public:
        explicit Iterator(ActionRecord* r) : r_(r) {}
        ActionRecord& operator*() const { return *r_; }
        ActionRecord* operator->() const { return r_; }
        Iterator& operator++() {
            r_ = r_->next.get();
            return *this;
        }
        bool operator==(const Iterator& o) const { return r_ == o.r_; }

    private:
        ActionRecord* r_;
    };
    Iterator begin() const { return Iterator(first_.get()); }
    Iterator end() const { return Iterator(nullptr); }

    ActionRecord* first() const { return first_.get(); }
    bool empty() const { return !first_; }

    int count() const;
    bool hasPersonal(int id) const;
    int maxPersonalId() const;
    // The id a new personal action takes: one more than the highest, or 8001.
    int nextPersonalId() const;
    ActionRecord* find(int id) const;
    std::shared_ptr<ActionRecord> findShared(int id) const;

    void setResult(int id, bool ok);
    void setState(int id, int state);
    bool removePersonal(int id);
    // Puts a new record with the fields of `data` in place of the first personal record with
    // this id; the id, the personal flag and the state are kept. False when there is none.
    bool replacePersonal(int id, const ActionData& data);

    ActionRecord* addTreeNode(int id, int parentId, int state, int titleId, int descriptionId,
                              int image);
    ActionRecord* addStateEntry(int id, int state, int titleId, int descriptionId, int image);
    // Appends a personal action (personal = 1) with the fields of `data` (its `personal`
    // field is ignored).
    ActionRecord* addPersonal(const ActionData& data, int state);
    // Appends a built-in action: personal 0, empty title and description, display 1.
    ActionRecord* addCatalogRecord(int id, int state, int titleId, int descriptionId,
                                   const std::string& osText, int scope, int parentId,
                                   int image, int type, const std::string& keyPath,
                                   const std::string& valueName, int valueType,
                                   const std::string& enableValue,
                                   const std::string& disableValue);

    // Replaces every top-level record by a copy made here, with all its fields and its state,
    // in the same order: afterwards the list holds nothing that another module (the catalog
    // library, before it is unloaded) allocated.
    void replaceWithOwnCopies();

    void pruneEmptyThemes();
    // Fills the empty `target` with the theme tree and copies of the actions of this list
    // that pass the operating-system filter and the view kind.
    void buildView(CListeOption& target, int osIndex, int viewKind) const;
    void clear();

    // State file: one "%d#%d" line per record whose state is not 63 (reading takes at most
    // kMaxStateLines entries). With `keepUnlisted`
    // (the run could not load every action: the catalog library was missing) the lines of
    // the file for actions that have no record here are kept as they were.
    void writeStates(const std::string& path, bool keepUnlisted = false) const;
    void readStates(const std::string& path);
    // Personal actions file: one line of 14 ";" fields per personal record. Lines that a
    // readPersonal of this same path could not read (no number where the id goes) are written
    // back after them as they were; a file that readPersonal refused (too large, or not a
    // regular file) is left untouched. False when the file could not be written (the old
    // file, if any, is then left as it was).
    bool writePersonal(const std::string& path) const;
    // Reads personal actions, with their states from `stateFilePath`. False when `path`
    // does not exist or was refused (see personalFileRefused).
    bool readPersonal(const std::string& path, const std::string& stateFilePath);
    // The lines of the file at `path` that readPersonal kept aside unread, and whether it
    // refused that file whole.
    const std::vector<std::string>& unreadPersonalLines(const std::string& path) const;
    bool personalFileRefused(const std::string& path) const;

private:
    void append(std::shared_ptr<ActionRecord> record);

    struct UnreadLines {
        std::string path;
        std::vector<std::string> lines;
        bool refused = false;
    };
    const UnreadLines* unreadOf(const std::string& path) const;
    std::vector<UnreadLines> unreadPersonal_;  // one entry per file read

    mutable std::shared_mutex chainLock_;
    std::shared_ptr<ActionRecord> first_;
    ActionRecord* last_ = nullptr;
};

// The most state entries readStates takes from a file (a real profile holds a few hundred):
// every action is looked up among them at start-up. stateFileIsLong tells when a file holds
// more, so that the user can be told.
inline constexpr std::size_t kMaxStateLines = 20000;
bool stateFileIsLong(const std::string& path);

// View kinds of buildView.
enum ViewKind : int {
    ViewAllActions = 0,
    ViewFavourites = 1,
    ViewApplied = 2,
    ViewNotApplied = 3,
    ViewPersonal = 4,
};

// The operating-system filter token of an index: 0 "All", 1 "NT", 2 "2000", 3 "2003",
// 4 "XP", 5 "VISTA"; empty for any other index.
const char* osFilterToken(int osIndex);

}  // namespace calimor
