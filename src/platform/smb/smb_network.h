#pragma once

// The network management service over a computer's named pipes: server and workstation
// information from srvsvc and wkssvc, accounts from samr, the domain controller from netlogon.
// The server list comes from outside: the browse list, or the directory's computers when the
// network keeps no browse list. The browse list's servers are each asked for their own
// description (srvsvc, a few at a time), so the provider must take calls from several threads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netapi.h"
#include "platform/smb/pipe_provider.h"
#include "platform/smb/smb_browse.h"

namespace calimor::platform::smb {

// The browse list of `domain` (the local computer's domain when empty), or the list of
// domains when `domains` is set: names and comments only, so its servers come without type
// flags, platform or version. Win32 code.
using BrowseListSource =
    std::function<int(std::string_view domain, bool domains, std::vector<BrowseEntry>* entries)>;
// The computers the directory holds for `domain` (the local computer's when empty). Win32 code.
using DirectoryComputersSource = std::function<int(std::string_view domain, std::vector<ServerInfo101>* entries)>;

class SmbNetworkManagement : public NetworkManagement {
public:
    SmbNetworkManagement(PipeProvider& pipes, BrowseListSource browse, DirectoryComputersSource directory);
    SmbNetworkManagement(std::shared_ptr<PipeProvider> pipes, BrowseListSource browse,
                         DirectoryComputersSource directory);

    int serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                   std::vector<ServerInfo101>* entries) override;
    int serverGetInfo(std::string_view server, std::uint32_t level, ServerInfo101* info) override;
    int wkstaGetInfo(std::string_view server, std::uint32_t level, WkstaInfo102* info) override;
    int wkstaUserEnum(std::string_view server, std::uint32_t level, std::vector<WkstaUserInfo1>* entries) override;
    int userGetInfo(std::string_view server, std::string_view userName, std::uint32_t level,
                    UserInfo1* info) override;
    int getDcName(std::string_view server, std::string_view domain, std::string* dcName) override;
    int queryDisplayInformation(std::string_view server, std::uint32_t level, std::uint32_t index,
                                std::uint32_t entriesRequested, std::uint32_t preferredMaxLength,
                                std::vector<NetDisplayMachine>* entries) override;

private:
    std::shared_ptr<PipeProvider> owned_;
    PipeProvider& pipes_;
    BrowseListSource browse_;
    DirectoryComputersSource directory_;
};

}  // namespace calimor::platform::smb
