#pragma once

#include "arguments.h"
#include "output.h"

namespace calimor::cli {

class Session;

// Exit codes of every command.
inline constexpr int kAllSucceeded = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kBadInput = 2;

// Opens the session's network; says why and gives false when it cannot be opened.
bool networkReady(Session& session);

int applyCommand(const Arguments& args, Session& session, const Output& output);
int checkCommand(const Arguments& args, Session& session, const Output& output);
int restoreCommand(const Arguments& args, Session& session, const Output& output);
int actionsCommand(const Arguments& args, Session& session, const Output& output);

}  // namespace calimor::cli
