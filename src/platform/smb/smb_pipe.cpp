/*
 * WorkerPipe turns pipe calls into framed requests to its session's worker, each made of the op,
 * the pipe's id and the bytes. It buffers the DCE/RPC fragments the worker answers with and serves
 * reads from that buffer. A failed exchange, or a session whose generation has changed since the
 * pipe was made, marks the pipe broken, and each later write, transact or read then fails at once.
 */
#include "platform/smb/smb_pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/smb/smb_session.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

int WorkerPipe::fail(int error) {
    broken_ = true;
    return error;
}

int WorkerPipe::send(worker::Op op, const std::uint8_t* data, std::size_t size, bool answered) {
    // A changed generation means the worker this pipe's id belongs to is no longer the session's.
    if (broken_ || generation_ != session_.generation()) return fail(err::RpcCallFailed);
    if (!data && size) return err::InvalidParameter;
    // Keeps the request, with its op and pipe id in front, within the worker's frame limit.
    if (size > worker::kMaxFrame - 64) return err::InvalidParameter;
    worker::FrameWriter request;
    request.u16(std::uint16_t(op));
    request.u32(id_);
    request.bytes(data, size);
    WorkerAnswer answer;
    if (int rc = session_.ask(request, &answer); rc != 0) return fail(rc);
    // A plain write expects no data back; a transact takes the answer's fragment as the next bytes
    // to read.
    return answered ? takePdu(answer) : 0;
}

int WorkerPipe::takePdu(const WorkerAnswer& answer) {
    auto in = answer.reader();
    const std::string_view pdu = in.view();
    if (!in.ok() || pdu.empty()) return fail(err::RpcCallFailed);
    // Bytes of an earlier fragment not read yet stay first.
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(taken_));
    pending_.insert(pending_.end(), pdu.begin(), pdu.end());
    taken_ = 0;
    return 0;
}

int WorkerPipe::write(const std::uint8_t* data, std::size_t size) {
    return send(worker::Op::PipeWrite, data, size, false);
}

int WorkerPipe::transact(const std::uint8_t* data, std::size_t size) {
    return send(worker::Op::PipeTransact, data, size, true);
}

int WorkerPipe::read(std::uint8_t* data, std::size_t size) {
    if (broken_ || generation_ != session_.generation()) return fail(err::RpcCallFailed);
    if (!data && size) return err::InvalidParameter;
    std::size_t done = 0;
    while (done < size) {
        // A new fragment is asked for only once the buffer is used up, so one read can span
        // several fragments.
        if (taken_ == pending_.size()) {
            worker::FrameWriter request;
            request.u16(std::uint16_t(worker::Op::PipeReadPdu));
            request.u32(id_);
            WorkerAnswer answer;
            if (int rc = session_.ask(request, &answer); rc != 0) return fail(rc);
            if (int rc = takePdu(answer); rc != 0) return rc;
        }
        const std::size_t n = std::min(size - done, pending_.size() - taken_);
        std::memcpy(data + done, pending_.data() + taken_, n);
        taken_ += n;
        done += n;
    }
    return 0;
}

}  // namespace calimor::platform::smb
