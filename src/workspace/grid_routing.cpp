#include <algorithm>
#include <initializer_list>

#include "workspace/grid_commands.h"

namespace calimor {
namespace {

using Op = GridOperation;

// One line of the routing table: a group of command numbers and, per mode 0 to 4, what they do.
struct RouteRow {
    std::initializer_list<int> commands;
    GridRoute byMode[5];
};

constexpr GridRoute none{};
constexpr GridRoute ask{true, Op::None};
constexpr GridRoute askThen(Op op) { return {true, op}; }
constexpr GridRoute run(Op op) { return {false, op}; }

//                 mode: 0 application     1 selection tab            2 log                   3 browser                  4 editor
const RouteRow kRoutes[] = {
    {{5017, 5046, 5051, 5059}, {askThen(Op::Apply), askThen(Op::Apply), askThen(Op::Apply), askThen(Op::Apply), ask}},
    {{5023, 5056}, {askThen(Op::Restore), ask, askThen(Op::Restore), ask, ask}},
    {{5047, 5060}, {none, run(Op::Check), none, run(Op::Check), none}},
    {{5040, 5061}, {none, none, none, run(Op::AddToCurrentSelection), none}},
    {{5039, 5062}, {none, run(Op::AddToNewSelection), none, run(Op::AddToNewSelection), none}},
    {{5078}, {none, run(Op::EditComputers), none, run(Op::EditComputers), none}},
    {{5079}, {none, run(Op::LoadComputers), none, run(Op::LoadComputers), none}},
    {{5080}, {none, run(Op::ReplaceComputers), none, run(Op::ReplaceComputers), none}},
    {{5018, 5043, 5052, 5063}, {none, run(Op::Save), none, none, run(Op::Save)}},
    {{5019, 5044, 5068, 5070}, {none, run(Op::Load), none, none, run(Op::Load)}},
    {{5020, 5030, 5041, 5050, 5064, 5066},
     {run(Op::DeleteSelected), run(Op::DeleteSelected), run(Op::DeleteSelected), none, run(Op::DeleteSelected)}},
    {{5022, 5029, 5042, 5055, 5065, 5067}, {run(Op::Clear), run(Op::Clear), run(Op::Clear), none, none}},
    {{5034, 5057}, {none, none, run(Op::StartSearch), none, none}},
    {{5036, 5058}, {none, none, run(Op::EraseAll), none, none}},
    {{5091, 5095}, {none, none, none, none, run(Op::CreateAction)}},
    {{5092, 5096}, {none, none, none, none, run(Op::EditAction)}},
    {{gridcmd::Print}, {run(Op::Print), run(Op::Print), run(Op::Print), run(Op::Print), run(Op::Print)}},
    {{gridcmd::PrintPreview},
     {run(Op::PrintPreview), run(Op::PrintPreview), run(Op::PrintPreview), run(Op::PrintPreview), run(Op::PrintPreview)}},
};

GridMenuItem item(int command, const char* text) { return {command, QString::fromUtf8(text), {}}; }
GridMenuItem separator() { return {}; }
GridMenuItem computers(const char* text) {
    return {0, QString::fromUtf8(text),
            {item(5078, "&Edit"), item(5079, "&Load"), item(5080, "&Replace")}};
}

}  // namespace

GridRoute routeCommand(int mode, int command) {
    if (mode < 0 || mode > 4) return none;
    for (const RouteRow& row : kRoutes) {
        if (std::find(row.commands.begin(), row.commands.end(), command) != row.commands.end())
            return row.byMode[mode];
    }
    return none;
}

int deleteKeyCommand(int mode) {
    // The Delete command of each mode's context menu; the browser has none.
    switch (mode) {
    case gridmode::Application: return gridcmd::MenuDeleteLine;
    case gridmode::SelectionTab: return gridcmd::MenuDeleteRows;
    case gridmode::Log: return gridcmd::MenuDeleteLog;
    case gridmode::Editor: return gridcmd::MenuDeleteLine;
    default: return 0;
    }
}

const char* operationName(GridOperation operation) {
    switch (operation) {
    case Op::None: return "none";
    case Op::Apply: return "apply";
    case Op::Restore: return "restore";
    case Op::Check: return "check";
    case Op::AddToCurrentSelection: return "addToCurrentSelection";
    case Op::AddToNewSelection: return "addToNewSelection";
    case Op::EditComputers: return "editComputers";
    case Op::LoadComputers: return "loadComputers";
    case Op::ReplaceComputers: return "replaceComputers";
    case Op::Save: return "save";
    case Op::Load: return "load";
    case Op::DeleteSelected: return "deleteSelected";
    case Op::Clear: return "clear";
    case Op::StartSearch: return "startSearch";
    case Op::EraseAll: return "eraseAll";
    case Op::CreateAction: return "createAction";
    case Op::EditAction: return "editAction";
    case Op::Print: return "print";
    case Op::PrintPreview: return "printPreview";
    }
    return "?";
}

const GridMenu& contextMenuOf(int mode) {
    static const GridMenu menus[5] = {
        {4074, {item(5051, "&Apply"), item(5056, "&Restore "), separator(), item(5050, "&Delete"),
                item(5055, "&Clear")}},
        {4079, {item(5059, "&Apply"), separator(), item(5060, "&Check"), separator(),
                computers("&Computers"), separator(), item(5062, "&New selection"), separator(),
                item(5064, "&Delete"), item(5065, "&Clear"), separator(), item(5063, "&Save"),
                item(5070, "&Load")}},
        {4075, {item(5051, "&Apply"), item(5056, "&Restore "), separator(), item(5066, "&Delete"),
                item(5067, "&Clear")}},
        {4076, {item(5059, "&Apply"), separator(), item(5060, "&Check"), separator(),
                computers("C&omputers"), separator(), item(5061, "A&dd"),
                item(5062, "&New selection")}},
        {4080, {item(5095, "&Add"), separator(), item(5096, "&Edit"), separator(),
                item(5050, "&Delete"), separator(), item(5063, "&Save"), item(5070, "&Load")}},
    };
    static const GridMenu empty{};
    return mode >= 0 && mode <= 4 ? menus[mode] : empty;
}

}  // namespace calimor
