#pragma once

#include <string>
#include <string_view>

namespace calimor::platform::smb {

// "smb://" URL text: each character outside the unreserved set is percent-encoded, so names
// holding '%', '#', '?' or spaces reach the server as they are.
std::string urlEncode(std::string_view text);

}  // namespace calimor::platform::smb
