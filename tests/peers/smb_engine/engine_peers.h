#pragma once
// The engine over the SMB backend as the program runs it against the Samba peers: the built-in
// catalog loaded from its library, the platform logging on as the test user (the password
// answered by the prompt, no Kerberos ticket), lines applied through the job queue. Shared by
// the peer tests and bench/smb_apply.

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "catalog/catalog_exports.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "engine/messages.h"
#include "peer_sessions.h"
#include "peers_env.h"
#include "platform/smb/smb_platform.h"

namespace calimor::peers {

// Fills `actions` with the catalog's built-in actions (library at `libraryPath`); states are
// read from `configFolder` (a folder without a state file gives every action its default).
inline void loadCatalog(const char* libraryPath, const std::string& configFolder, CListeOption* actions) {
    void* library = ::dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    auto fill = library ? reinterpret_cast<DCalmainFunction>(::dlsym(library, kCatalogEntrySymbol)) : nullptr;
    if (!fill) throw std::runtime_error(std::string("cannot load the catalog library ") + libraryPath);
    fill(configFolder.c_str(), actions, 0);
}

// The SMB platform as the program makes it, over the peers (peerSmbSettings), the test user's
// account given by the logon prompt.
inline std::unique_ptr<platform::Platform> makePeersPlatform(const PeersEnv& env, platform::smb::SmbSettings smb) {
    // A ticket cache of the machine would be used before the prompt: keep every one out.
    ::setenv("KRB5CCNAME", ("FILE:" + env.dir + "/no-ticket-cache").c_str(), 1);
    platform::smb::SmbNetworkSettings settings;
    settings.smb = std::move(smb);
    settings.domain = env.domain;
    return platform::smb::makeSmbPlatform(settings, [env](const std::string&, platform::smb::Credentials* c) {
        *c = platform::smb::Credentials(env.domain, env.user, env.password());
        return true;
    });
}

inline std::unique_ptr<platform::Platform> makePeersPlatform(const PeersEnv& env) {
    return makePeersPlatform(env, peerSmbSettings(env));
}

// A line as the application window makes it: action, computer, users, wanted value.
inline std::shared_ptr<ActionLine> makeLine(int number, int actionId, const std::string& computer,
                                            const std::string& users, const std::string& wanted) {
    auto line = std::make_shared<ActionLine>();
    line->number = number;
    line->actionId = actionId;
    line->computers = computer;
    line->users = users;
    line->wantedValue = wanted;
    line->pending = 1;
    return line;
}

// Applies every line through `queue` (one job of type 6 each, messages to `sink`) and waits
// until all have ended.
inline void applyThroughQueue(engine::JobQueue& queue, const std::vector<std::shared_ptr<ActionLine>>& lines,
                              const std::shared_ptr<engine::MessageSink>& sink) {
    for (const auto& line : lines) {
        engine::Job job;
        job.type = engine::JobApplyLine;
        job.lineKey = line->number;
        job.line = line;
        job.window = sink;
        line->running = 1;
        queue.enqueue(job);
    }
    queue.waitIdle();
}

// `HKLM\...` as `net rpc registry` names the key of a catalog path "HKEY_LOCAL_MACHINE\...".
inline std::string netKeyPath(const std::string& keyPath) {
    const std::string root = "HKEY_LOCAL_MACHINE";
    return keyPath.rfind(root, 0) == 0 ? "HKLM" + keyPath.substr(root.size()) : keyPath;
}

}  // namespace calimor::peers
