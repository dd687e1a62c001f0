#pragma once

// The SMB session of one worker process: one libsmbclient context, logged on as the program
// said, with the pipes and files opened through it by number. One thread: libsmbclient is
// called by nothing else in this process.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/smb/worker_protocol.h"

struct _SMBCCTX;
struct _SMBCFILE;

namespace calimor::platform::smb::worker {

class WorkerSession {
public:
    WorkerSession();
    ~WorkerSession();
    WorkerSession(const WorkerSession&) = delete;
    WorkerSession& operator=(const WorkerSession&) = delete;

    // Carries out one request; the answer's code, errno and fields go to `answer`.
    void handle(Op op, FrameReader& in, FrameWriter& answer);

private:
    struct Result {
        int win32 = 0;
        int error = 0;
    };
    Result logon(FrameReader& in);
    Result pipeOpen(FrameReader& in, FrameWriter& out);
    Result pipeWrite(FrameReader& in);
    Result pipeReadPdu(FrameReader& in, FrameWriter& out);
    Result pipeTransact(FrameReader& in, FrameWriter& out);
    Result writePipe(std::uint32_t id, std::string_view data);
    Result readPipePdu(std::uint32_t id, FrameWriter& out);
    Result fileOpen(FrameReader& in, FrameWriter& out);
    Result fileRead(FrameReader& in, FrameWriter& out);
    Result fileWrite(FrameReader& in, FrameWriter& out);
    Result browse(FrameReader& in, FrameWriter& out);
    Result pathCall(Op op, FrameReader& in, FrameWriter& out);
    // The Win32 code of an errno a libsmbclient call left.
    Result failure(int error);
    int readExactly(_SMBCFILE* file, std::uint8_t* data, std::size_t size);
    void closeAll();
    void dropContext();
    _SMBCFILE* find(std::map<std::uint32_t, _SMBCFILE*>& in, std::uint32_t id);
    void closeOne(std::map<std::uint32_t, _SMBCFILE*>& in, std::uint32_t id);

    static void authenticate(_SMBCCTX* context, const char* server, const char* share, char* workgroup,
                             int workgroupSize, char* user, int userSize, char* password, int passwordSize);

    _SMBCCTX* context_ = nullptr;
    bool kerberos_ = false;
    std::string principal_, domain_, user_, password_;
    std::string host_;
    int callTimeoutMs_ = 30000;
    bool established_ = false;
    std::map<std::uint32_t, _SMBCFILE*> pipes_;
    std::map<std::uint32_t, _SMBCFILE*> files_;
    std::uint32_t nextId_ = 1;
};

}  // namespace calimor::platform::smb::worker
