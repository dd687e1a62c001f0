#pragma once

// A named pipe of IPC$ opened by a session's worker, as the RPC layer's Pipe. Writes go to
// the worker as they are; reads are served from whole DCE/RPC fragments the worker reads off
// the pipe (header, then exactly the rest). Used only inside its session's withWorker.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/smb/pipe.h"
#include "platform/smb/worker_process.h"
#include "platform/smb/worker_protocol.h"

namespace calimor::platform::smb {

class ComputerSession;

class WorkerPipe : public Pipe {
public:
    WorkerPipe(ComputerSession& session, std::uint32_t id, std::uint64_t generation)
        : session_(session), id_(id), generation_(generation) {}

    int write(const std::uint8_t* data, std::size_t size) override;
    int read(std::uint8_t* data, std::size_t size) override;
    // One request to the worker: the write and the first fragment of the answer.
    int transact(const std::uint8_t* data, std::size_t size) override;
    bool broken() const override { return broken_; }

    std::uint32_t id() const { return id_; }
    std::uint64_t generation() const { return generation_; }

private:
    int fail(int error);
    int send(worker::Op op, const std::uint8_t* data, std::size_t size, bool answered);
    // Takes the fragment the worker read as the next bytes to read.
    int takePdu(const WorkerAnswer& answer);

    ComputerSession& session_;
    std::uint32_t id_;
    std::uint64_t generation_;
    bool broken_ = false;
    std::vector<std::uint8_t> pending_;  // of the last fragment, not read yet
    std::size_t taken_ = 0;
};

}  // namespace calimor::platform::smb
