#pragma once

// The kinds of the domains explorer's items. An item's kind is also the number of its picture,
// so the explorer knows what an item is, and what opening it does, by its picture.

namespace calimor::explorer {

enum Kind : int {
    NetworkRoot = 0,
    Domain = 1,
    ServersFolder = 2,
    WorkstationsFolder = 4,
    DomainController = 6,
    Server = 7,
    Loading = 8,
    Workstation = 10,
    WorkstationAccount = 11,
    NonNtComputer = 12,
    ServerAccount = 13,
    Placeholder = 15,
    UnreachableWorkstation = 16,
    UnreachableController = 17,
    UnreachableServer = 18,
    UnreachableNonNt = 19,
    UnmanagedWorkstation = 20,
    UnmanagedController = 21,
    UnmanagedServer = 22,
    UnmanagedNonNt = 23,
    FirstActionState = 63,  // 63 to 68: an action, by its state
    LastActionState = 68,
    Shortcuts = 69,
    LocalComputer = 70,
    Favourites = 71,
    ComputerActions = 87,
    LoggedUsersNode = 100,
    LoggedUser = 101,
    DetailLine = 102,
    SystemInformation = 103,
    FirstInfoTopic = 104,  // 104 to 109: Version, Hardware, Video, Device list, Hotfixes, Environment
    LastInfoTopic = 109,
    InfoGroup = 110,
    RegistryNode = 111,
    RegistryKey = 112,
    PictureCount = 113,
};

// A computer that can be connected to: a controller, a server or a workstation.
inline bool isConnectable(int kind) { return kind == DomainController || kind == Server || kind == Workstation; }
inline bool isAction(int kind) { return kind >= FirstActionState && kind <= LastActionState; }
inline bool isInfoTopic(int kind) { return kind >= FirstInfoTopic && kind <= LastInfoTopic; }

}  // namespace calimor::explorer
