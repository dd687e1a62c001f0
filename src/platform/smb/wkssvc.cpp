/*
 * Queries a computer's workstation service over the wkssvc pipe: one call reads its level-102
 * information, and a loop reads its logged-on users block by block. userEnumBlock sends one
 * enumeration request from a resume handle and appends the decoded entries. wkstaUserEnum1 repeats
 * it while the server answers MoreData, carrying the resume handle from block to block, and gives
 * up with a protocol error once more than kMostEntries entries have come.
 */
#include "platform/smb/wkssvc.h"

#include <array>

#include "platform/smb/netapi_wire.h"
#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::wkssvc {

namespace {

// No enumeration is followed beyond this many entries (a server that keeps answering "more").
constexpr std::size_t kMostEntries = 100000;

// One block of the enumeration from `resume`; gives the next resume handle.
int userEnumBlock(PipeProvider& pipes, std::string_view server, std::uint32_t* resume,
                  std::vector<WkstaUserInfo1>* entries) {
    NdrWriter w;
    writeServerName(w, server);
    w.u32(1);  // level
    w.u32(1);  // the union's discriminant
    // The container pointer, then an empty level-1 container (0 entries, null buffer) for the
    // server to fill.
    w.pointer(true);
    w.u32(0);  // an empty container: EntriesRead, Buffer
    w.pointer(false);
    // MaxPreferredLength leaves the block size to the server; the resume handle follows as a
    // present DWORD.
    w.u32(MaxPreferredLength);
    w.pointer(true);
    w.u32(*resume);
    return callPipe(pipes, server, PipeName, interface(), op::WkstaUserEnum, w.data(), [&](NdrReader& r) {
        const std::uint32_t level = r.u32();
        const std::uint32_t arm = r.u32();
        std::vector<WkstaUserInfo1> block;
        if (r.pointer()) {
            // A level or arm other than 1 fails the reader, so no other shape is decoded as level
            // 1.
            if (level != 1 || arm != 1) r.fail();
            const std::uint32_t read = r.u32();
            if (r.pointer()) {
                // Four string pointers per entry, their texts after the array.
                const std::uint32_t count = r.arrayCount(16);
                // The array count must equal EntriesRead. On a mismatch the reader fails and the
                // pointer vector is sized 0, so no entries are built.
                if (count != read) r.fail();
                std::vector<std::array<std::uint32_t, 4>> pointers(r.ok() ? count : 0);
                for (auto& p : pointers)
                    for (auto& field : p) field = r.pointer();
                for (const auto& p : pointers) {
                    WkstaUserInfo1 e;
                    std::string* fields[] = {&e.userName, &e.logonDomain, &e.otherDomains, &e.logonServer};
                    for (int i = 0; i < 4; ++i)
                        if (p[std::size_t(i)]) *fields[i] = r.stringz();
                    block.push_back(std::move(e));
                }
            } else if (read != 0) {
                r.fail();
            }
        }
        r.u32();  // total entries: a hint only
        const std::uint32_t next = r.pointer() ? r.u32() : 0;
        const int status = win32FromWerror(r.u32());
        // An error status returns without touching entries or *resume.
        if (status != 0 && status != err::MoreData) return status;
        if (!r.ok()) return 0;
        // "More" must move the enumeration on, or the next call would ask for the same block.
        if (status == err::MoreData && (block.empty() || next == 0 || next == *resume)) r.fail();
        *resume = next;
        for (auto& e : block) entries->push_back(std::move(e));
        return status;
    });
}

}  // namespace

RpcInterface interface() { return RpcInterface::of("6bffd098-a112-3610-9833-46c3f87e345a", 1, 0); }

int wkstaGetInfo102(PipeProvider& pipes, std::string_view server, WkstaInfo102* info) {
    NdrWriter w;
    writeServerName(w, server);
    w.u32(102);
    return callPipe(pipes, server, PipeName, interface(), op::WkstaGetInfo, w.data(), [&](NdrReader& r) {
        WkstaInfo102 got;
        const int status = readLevelAnswer(r, 102, [&] {
            got.platformId = r.u32();
            const std::uint32_t namePtr = r.pointer();
            const std::uint32_t groupPtr = r.pointer();
            got.versionMajor = r.u32();
            got.versionMinor = r.u32();
            const std::uint32_t rootPtr = r.pointer();
            got.loggedOnUsers = r.u32();
            // Strings follow the fixed fields in pointer order; *info is replaced only on success
            // with a consistent reader.
            if (namePtr) got.computerName = r.stringz();
            if (groupPtr) got.lanGroup = r.stringz();
            if (rootPtr) got.lanRoot = r.stringz();
        });
        if (status == 0 && r.ok()) *info = std::move(got);
        return status;
    });
}

int wkstaUserEnum1(PipeProvider& pipes, std::string_view server, std::vector<WkstaUserInfo1>* entries) {
    // The enumeration starts from resume handle 0.
    std::uint32_t resume = 0;
    while (true) {
        const int rc = userEnumBlock(pipes, server, &resume, entries);
        if (rc != err::MoreData) return rc;
        // Checked after each MoreData block, so entries may already hold more than kMostEntries
        // when ProtocolError is returned.
        if (entries->size() > kMostEntries) return rpc::ProtocolError;
    }
}

}  // namespace calimor::platform::smb::wkssvc
