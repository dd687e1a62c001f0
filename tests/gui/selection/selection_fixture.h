#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "workspace/action_row_sink.h"
#include "workspace/workspace_context.h"

namespace calimor::test {

// Actions of the test list.
namespace act {
inline constexpr int Run = 100;        // Enable/Disable, all users + logged users
inline constexpr int Schedule = 101;   // list of states, all users
inline constexpr int Delay = 102;      // number 0 to 10, logged users
inline constexpr int Wallpaper = 103;  // free data, all users
inline constexpr int MyUsb = 8001;     // personal, shown
inline constexpr int Hidden = 8002;    // personal, hidden
}  // namespace act

// A temporary profile (its configuration folder) and a small action list with catalog texts.
struct Profile {
    Profile();

    std::string configFolder() const { return dir.path().toStdString() + "/Config"; }
    std::string file(const std::string& name) const { return configFolder() + "/" + name; }
    static std::string read(const std::string& path);
    static void write(const std::string& path, const std::string& content);

    QTemporaryDir dir;
    CListeOption actions;
    std::map<int, std::string> catalog;
    WorkspaceContext context;
};

// The browser's rows as the search tab fills them: what reached it, in order. Like the
// browser, it gives no row to an action that is not in the main list or is hidden.
class RecordingSink : public ActionRowSink {
public:
    explicit RecordingSink(const CListeOption& actions) : actions_(actions) {}
    void clearRows() override {
        ++clears;
        rows.clear();
    }
    void addActionRow(const ActionRecord& node) override;
    void refresh() override { ++refreshes; }

    std::vector<int> offered;  // every action handed over, shown or not
    std::vector<int> rows;     // the rows made since the last clear
    int clears = 0;
    int refreshes = 0;

private:
    const CListeOption& actions_;
};

// A selection line as the browser makes it.
ActionLine makeLine(int actionId, const std::string& computers, const std::string& users,
                    const std::string& wanted, const std::string& date = {});

}  // namespace calimor::test
