#pragma once

#include <QString>

namespace calimor::regedit {

class CLogBdr;
class RegistrySession;
class RegistryWorker;

// What the editor's dialogs share with the editor window: the target registry, the worker
// that calls it, the operation log, and the computer name as titles and the log show it.
struct EditorContext {
    RegistrySession* session = nullptr;
    RegistryWorker* worker = nullptr;
    CLogBdr* log = nullptr;
    QString computerName;  // "LOCAL" for the local computer
};

}  // namespace calimor::regedit
