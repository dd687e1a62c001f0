// The state check: reads the current state of actions on one computer for a set of users and
// turns each reading into the text a user understands.

#include <cctype>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_texts.h"
#include "engine/value_text.h"
#include "platform/error_text.h"
#include "platform/registry.h"

namespace calimor::engine {

namespace {

// Returns an empty string past the end, so a title, description or user list shorter than the id
// list yields empty items instead of failing.
std::string itemAt(const std::vector<std::string>& items, std::size_t i) { return i < items.size() ? items[i] : std::string(); }

// atoi reads the leading digits and gives 0 otherwise: an empty item gives 0, "12x" gives 12.
int numberAt(const std::vector<std::string>& items, std::size_t i) { return std::atoi(itemAt(items, i).c_str()); }

std::string upper(std::string text) {
    // The cast to unsigned char keeps toupper defined for bytes above 127; the upper-cased texts
    // make list matching ignore case.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Entries are stored and posted one by one while the job runs; CheckFinished is posted after the
// last entry, and done is set only after that.
void Engine::checkJob(const JobPtr& job) const {
    if (!job) return;
    job->computer = withBackslashes(job->computer);
    const std::string computer = job->computer;

    auto postEntry = [&](int actionId, int titleId, int descriptionId, std::string user, std::string state) {
        CheckEntry entry{actionId, titleId, descriptionId, computer, std::move(user), std::move(state)};
        // Stored before the window test, so a job without a window still collects every result.
        const int index = job->addEntry(entry);
        if (!job->window) return;
        EngineMessage m;
        m.number = msg::JobReady;
        m.job = job;
        m.entryIndex = index;
        m.entry = std::move(entry);
        job->window->post(std::move(m));
    };

    // The four lists are parallel: item i of each belongs to the same line.
    const auto ids = text::splitItems(job->idList, kListSeparator);
    const auto titles = text::splitItems(job->titleIdList, kListSeparator);
    const auto descriptions = text::splitItems(job->descriptionIdList, kListSeparator);
    const auto users = text::splitItems(job->users, kListSeparator);
    // An empty id list gives no entries whatever splitItems returns for empty text.
    const std::size_t count = job->idList.empty() ? 0 : ids.size();

    std::string os;
    // When the OS cannot be identified, each action gets Unaccessible as both user and state.
    if (resolver_.identifyOs(computer, &os) != 0) {
        for (std::size_t i = 0; i < count; ++i)
            postEntry(numberAt(ids, i), numberAt(titles, i), numberAt(descriptions, i),
                      std::string(text::Unaccessible), std::string(text::Unaccessible));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const int id = numberAt(ids, i), titleId = numberAt(titles, i), descriptionId = numberAt(descriptions, i);
            const auto action = actions_.findShared(id);
            if (!action) {
                postEntry(id, titleId, descriptionId, std::string(text::ActionUndefined),
                          std::string(text::ActionUndefined));
                continue;
            }
            if (!osMatches(*action, os)) {
                postEntry(id, titleId, descriptionId, std::string(text::NotSearched), std::string(text::NotSearched));
                continue;
            }
            const std::string kinds = trimBlanks(itemAt(users, i));
            // Both tokens may be in one users field; then the logged-users entries come first and
            // the all-users entry follows.
            const bool logged = kindsHold(kinds, kTokenLoggedUsers);
            const bool all = kindsHold(kinds, kTokenAllUsers);
            // Any other text is taken as one user name and checked as it is.
            if (!logged && !all) {
                postEntry(id, titleId, descriptionId, kinds, checkOne(*action, computer, kinds));
                continue;
            }
            if (logged) {
                const std::string list = resolver_.loggedUsers(bareName(computer), kinds);
                // With nobody logged on, one entry shows the resolver's text and NotSearched;
                // otherwise each trimmed, comma-separated name gets its own entry.
                if (isNoUsersText(list)) {
                    postEntry(id, titleId, descriptionId, list, std::string(text::NotSearched));
                } else {
                    for (const auto& name : text::splitItems(list, ','))
                        postEntry(id, titleId, descriptionId, trimBlanks(name),
                                  checkOne(*action, computer, trimBlanks(name)));
                }
            }
            if (all) postEntry(id, titleId, descriptionId, allUsersText(), checkOne(*action, computer, allUsersText()));
        }
    }

    if (job->window) {
        EngineMessage m;
        m.number = msg::CheckFinished;
        m.job = job;
        job->window->post(std::move(m));
    }
    job->done = 1;
}

std::string Engine::checkOne(const ActionData& action, std::string_view computer, std::string_view user) const {
    const std::string keyPath = targetKeyPath(action, user, user == allUsersText());
    return stateText(keyPath, action.valueName, action.enableValue, action.disableValue, computer, user, action.type);
}

std::string Engine::stateText(std::string_view keyPath, std::string_view valueName, std::string_view enableValue,
                              std::string_view disableValue, std::string_view computerText,
                              std::string_view userText, int actionType) const {
    const std::string computer(bareName(trimBlanks(std::string(computerText))));
    const std::string user = trimBlanks(std::string(userText));
    const std::string path = trimBlanks(std::string(keyPath));
    const SplitKeyPath split = splitKeyPath(path);
    const bool local = registry_.isLocalComputer(computer);

    if (isNoUsersText(user)) return std::string(text::NotSearched);

    platform::Registry& reg = registry_.registry();
    HKey root = platform::HKeyNone;
    // A per-user key is read under HKEY_USERS at the user's SID; a remote HKEY_USERS is closed
    // once the SID key is open, and an unknown SID reads as NotSearched.
    if (split.root == platform::HKeyCurrentUser) {
        int error = 0;
        const std::string sid = resolver_.accountSid(computer, user, &error);
        if (sid.empty()) return std::string(text::NotSearched);
        HKey usersRoot = platform::HKeyUsers;
        if (!local) {
            if (int rc = registry_.connectRoot(computer, platform::HKeyUsers, &usersRoot); rc != 0)
                return text::format(text::RegistryConnectFailure, platform::systemErrorText(rc));
        }
        const int rc = reg.openKey(usersRoot, sid, platform::reg::KeyQueryValue, &root);
        if (!local) registry_.closeRoot(usersRoot);
        if (rc != 0) return text::format(text::KeyOpenFailure, platform::systemErrorText(rc));
    } else if (!local && split.root) {
        if (int rc = registry_.connectRoot(computer, *split.root, &root); rc != 0)
            return text::format(text::RegistryConnectFailure, platform::systemErrorText(rc));
    } else {
        root = split.root.value_or(platform::HKeyNone);
    }
    // Closes a connected or opened root on every return below; predefined roots and HKeyNone are
    // left alone.
    struct RootCloser {
        const RegistryAccess& registry;
        HKey root;
        ~RootCloser() {
            if (root != platform::HKeyNone && !platform::isPredefinedKey(root)) registry.closeRoot(root);
        }
    } closer{registry_, root};

    // A check only reads: a missing key, like a missing value, reads as not configured.
    std::string value;
    // Both calls count 0 as success here; any failure, including a missing key, reads as not
    // present.
    const bool present = registry_.keyExists(root, split.subKey) == 0 &&
                         registry_.readValueText(root, split.subKey, valueName, &value) == 0;

    switch (actionType) {
    case EnableDisable:
        // Disable is tested first, so a value equal to both reads Disable; with enable "1" and
        // disable "0", "2" is shown as it is.
        if (present && value == disableValue) return std::string(text::Disable);
        if (present && value == enableValue) return std::string(text::Enable);
        return !present || value.empty() ? std::string(kNotConfigured) : value;
    // Items and descriptions match by position: with items on and off, one description, and value
    // " OFF ", the value matches item 1, which has no description, so " OFF " itself is returned.
    case ListSelection: {
        if (!present) return std::string(kNotConfigured);
        const std::string wanted = upper(trimBlanks(value));
        const auto items = text::splitItems(trimBlanks(std::string(enableValue)), kListSeparator);
        const auto descriptions = text::splitItems(disableValue, kListSeparator);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (upper(items[i]) == wanted) return i < descriptions.size() ? descriptions[i] : value;
        return value;
    }
    // Other types show the stored text, or not configured when it is absent or empty.
    default:
        return !present || value.empty() ? std::string(kNotConfigured) : value;
    }
}

}  // namespace calimor::engine
