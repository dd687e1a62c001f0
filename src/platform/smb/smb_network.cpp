#include "platform/smb/smb_network.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "platform/smb/netlogon_dc.h"
#include "platform/smb/samr.h"
#include "platform/smb/srvsvc.h"
#include "platform/smb/wkssvc.h"
#include "platform/names.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// Whether an entry of type `type` is asked for by `serverType`.
bool wanted(std::uint32_t type, std::uint32_t serverType) {
    return serverType == sv::All || (type & serverType) != 0;
}

// How many servers of a browse list are asked at the same time.
constexpr std::size_t DescribeWorkers = 8;

// The browse list's servers as they describe themselves (NetServerGetInfo level 101): platform,
// version and type flags from each server, in the order of the list. The name stays the one the
// list gives; the list's comment stands in when the server gives none. A server that does not
// answer (unreachable, refusing, broken) keeps its name and comment with platform and type 0,
// so callers looking for a kind of computer leave it out as one they cannot manage. Each call
// is bounded by the pipes' own time-outs; the workers are joined before the answer is returned.
std::vector<ServerInfo101> describeBrowsed(PipeProvider& pipes, std::vector<BrowseEntry>& browsed) {
    std::vector<ServerInfo101> described(browsed.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < browsed.size(); i = next++) {
            ServerInfo101 info;
            if (srvsvc::serverGetInfo101(pipes, browsed[i].name, &info) != 0) info = {};
            info.name = std::move(browsed[i].name);
            if (info.comment.empty()) info.comment = std::move(browsed[i].comment);
            described[i] = std::move(info);
        }
    };
    std::vector<std::thread> workers;
    const std::size_t helpers = std::min(DescribeWorkers, browsed.size()) - (browsed.empty() ? 0 : 1);
    workers.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one share the list.
    }
    work();
    for (auto& t : workers) t.join();
    return described;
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
        // The list gives names and comments only: each server is asked for the rest, and the
        // filter applies to the types they give.
        // A name that no computer can hold is not taken (it could stand for other computers).
        std::erase_if(browsed, [](const BrowseEntry& e) { return !isComputerName(e.name); });
        for (auto& s : describeBrowsed(pipes_, browsed))
            if (wanted(s.type, serverType)) entries->push_back(std::move(s));
        return 0;
    }
    std::vector<ServerInfo101> computers;
    const int listed = directory_ ? directory_(domain, &computers) : err::NoBrowserServersFound;
    if ((listed != 0 && listed != err::MoreData) || computers.empty()) return err::NoBrowserServersFound;
    for (auto& c : computers)
        if (isComputerName(c.name) && wanted(c.type, serverType)) entries->push_back(std::move(c));
    return listed;  // 234 when the directory gave more than is read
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
