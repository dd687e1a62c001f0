#pragma once

#include "platform/smb/credentials.h"

namespace calimor::cli {

// Asks the account for a real network on the controlling terminal: the user name (with its
// domain as DOMAIN\user), then the password without echo. Declines when there is no terminal.
// The password goes to the caller only; it is never shown, written or kept here.
bool askLogonOnTerminal(const platform::smb::LogonQuestion& question, platform::smb::Credentials* credentials);

}  // namespace calimor::cli
