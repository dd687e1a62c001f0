#include "platform/smb/smb_network.h"

#include "platform/smb/netlogon_dc.h"
#include "platform/smb/samr.h"
#include "platform/smb/srvsvc.h"
#include "platform/smb/wkssvc.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// Whether an entry of type `type` is asked for by `serverType`.
bool wanted(std::uint32_t type, std::uint32_t serverType) {
    return serverType == sv::All || (type & serverType) != 0;
}

}  // namespace

SmbNetworkManagement::SmbNetworkManagement(PipeProvider& pipes, BrowseListSource browse,
                                           DirectoryComputersSource directory)
    : pipes_(pipes), browse_(std::move(browse)), directory_(std::move(directory)) {}

SmbNetworkManagement::SmbNetworkManagement(std::shared_ptr<PipeProvider> pipes, BrowseListSource browse,
                                           DirectoryComputersSource directory)
    : owned_(std::move(pipes)), pipes_(*owned_), browse_(std::move(browse)), directory_(std::move(directory)) {}

int SmbNetworkManagement::serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                                     std::vector<ServerInfo101>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 101) return err::InvalidLevel;
    const bool domains = (serverType & sv::DomainEnum) && serverType != sv::All;
    std::vector<BrowseEntry> browsed;
    if (browse_ && browse_(domain, domains, &browsed) != 0) browsed.clear();
    if (domains) {
        for (auto& e : browsed) entries->push_back({0, std::move(e.name), 0, 0, sv::DomainEnum, std::move(e.comment)});
        return entries->empty() ? err::NoBrowserServersFound : 0;
    }
    if (!browsed.empty()) {
        // The list gives no type: its servers pass only a filter that takes every type.
        if (wanted(0, serverType))
            for (auto& e : browsed) entries->push_back({0, std::move(e.name), 0, 0, 0, std::move(e.comment)});
        return 0;
    }
    std::vector<ServerInfo101> computers;
    if (!directory_ || directory_(domain, &computers) != 0 || computers.empty()) return err::NoBrowserServersFound;
    for (auto& c : computers)
        if (wanted(c.type, serverType)) entries->push_back(std::move(c));
    return 0;
}

int SmbNetworkManagement::serverGetInfo(std::string_view server, std::uint32_t level, ServerInfo101* info) {
    if (!info) return err::InvalidParameter;
    if (level != 101) return err::InvalidLevel;
    return srvsvc::serverGetInfo101(pipes_, server, info);
}

int SmbNetworkManagement::wkstaGetInfo(std::string_view server, std::uint32_t level, WkstaInfo102* info) {
    if (!info) return err::InvalidParameter;
    if (level != 102) return err::InvalidLevel;
    return wkssvc::wkstaGetInfo102(pipes_, server, info);
}

int SmbNetworkManagement::wkstaUserEnum(std::string_view server, std::uint32_t level,
                                        std::vector<WkstaUserInfo1>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 1) return err::InvalidLevel;
    const int rc = wkssvc::wkstaUserEnum1(pipes_, server, entries);
    if (rc != 0) entries->clear();
    return rc;
}

int SmbNetworkManagement::userGetInfo(std::string_view server, std::string_view userName, std::uint32_t level,
                                      UserInfo1* info) {
    if (!info) return err::InvalidParameter;
    if (level != 1) return err::InvalidLevel;
    return samr::userInfo1(pipes_, server, userName, info);
}

int SmbNetworkManagement::getDcName(std::string_view server, std::string_view domain, std::string* dcName) {
    if (!dcName) return err::InvalidParameter;
    return netlogon::getDcName(pipes_, server, domain, dcName);
}

int SmbNetworkManagement::queryDisplayInformation(std::string_view server, std::uint32_t level, std::uint32_t index,
                                                  std::uint32_t entriesRequested, std::uint32_t preferredMaxLength,
                                                  std::vector<NetDisplayMachine>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 2) return err::InvalidLevel;
    return samr::displayMachines(pipes_, server, index, entriesRequested, preferredMaxLength, entries);
}

}  // namespace calimor::platform::smb
