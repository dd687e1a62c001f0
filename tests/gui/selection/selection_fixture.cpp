#include "selection_fixture.h"

#include <QDir>
#include <fstream>
#include <iterator>
#include <sstream>

namespace calimor::test {

Profile::Profile() {
    QDir().mkpath(QString::fromStdString(configFolder()));
    auto builtIn = [&](int id, int scope, int type, const std::string& enable,
                       const std::string& disable, const char* title, const char* description,
                       const char* os = "All versions") {
        actions.addCatalogRecord(id, NotApplied, id + 1000, id + 2000, os, scope, 7, 30, type,
                                 "HKEY_CURRENT_USER\\Software\\Test", "Value", 4, enable, disable);
        catalog[id + 1000] = title;
        catalog[id + 2000] = description;
    };
    builtIn(act::Run, AllAndLoggedUsers, EnableDisable, "1", "0", "Remove Run from the Start menu",
            "Description: Removes the Run command");
    builtIn(act::Schedule, AllUsers, ListSelection, "0\x01" "1\x01" "2", "Never\x01 Daily \x01Weekly",
            "Schedule of the updates", "Description: When the updates run");
    builtIn(act::Delay, LoggedUsers, ControlledNumber, "0", "10", "Delay before restart",
            "Description: Minutes to wait", "Windows XP");
    builtIn(act::Wallpaper, AllUsers, FreeData, "", "", "Desktop wallpaper",
            "Description: Picture of the desktop (Run at logon)");

    auto personal = [&](int id, const char* title, const char* description, int display) {
        ActionData data;
        data.id = id;
        data.parentId = 30;
        data.image = 53;
        data.title = title;
        data.description = description;
        data.display = display;
        data.osText = "All versions";
        data.scope = AllUsers;
        data.type = EnableDisable;
        data.keyPath = "HKEY_LOCAL_MACHINE\\Software\\Test";
        data.valueName = "Usb";
        data.valueType = 4;
        data.enableValue = "1";
        data.disableValue = "0";
        actions.addPersonal(data, NotApplied);
    };
    personal(act::MyUsb, "My USB lock", "Locks the USB storage", 1);
    personal(act::Hidden, "Hidden USB lock", "Locks the USB storage too", 0);

    context.actions = &actions;
    context.catalogString = [this](int number) {
        auto it = catalog.find(number);
        return it == catalog.end() ? std::string() : it->second;
    };
    context.configFolder = configFolder();
}

std::string Profile::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Profile::write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void RecordingSink::addActionRow(const ActionRecord& node) {
    offered.push_back(node.id);
    const ActionRecord* action = actions_.find(node.id);
    if (!action || (action->personal != 0 && action->display == 0)) return;
    rows.push_back(node.id);
}

ActionLine makeLine(int actionId, const std::string& computers, const std::string& users,
                    const std::string& wanted, const std::string& date) {
    ActionLine line;
    line.actionId = actionId;
    line.titleId = actionId + 1000;
    line.descriptionId = actionId + 2000;
    line.computers = computers;
    line.users = users;
    line.wantedValue = wanted;
    line.date = date;
    return line;
}

}  // namespace calimor::test
