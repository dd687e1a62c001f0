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

int WorkerPipe::write(const std::uint8_t* data, std::size_t size) {
    if (broken_ || generation_ != session_.generation()) return fail(err::RpcCallFailed);
    if (!data && size) return err::InvalidParameter;
    if (size > worker::kMaxFrame - 64) return err::InvalidParameter;
    worker::FrameWriter request;
    request.u16(std::uint16_t(worker::Op::PipeWrite));
    request.u32(id_);
    request.bytes(data, size);
    WorkerAnswer answer;
    if (int rc = session_.ask(request, &answer); rc != 0) return fail(rc);
    return 0;
}

int WorkerPipe::read(std::uint8_t* data, std::size_t size) {
    if (broken_ || generation_ != session_.generation()) return fail(err::RpcCallFailed);
    if (!data && size) return err::InvalidParameter;
    std::size_t done = 0;
    while (done < size) {
        if (taken_ == pending_.size()) {
            worker::FrameWriter request;
            request.u16(std::uint16_t(worker::Op::PipeReadPdu));
            request.u32(id_);
            WorkerAnswer answer;
            if (int rc = session_.ask(request, &answer); rc != 0) return fail(rc);
            auto in = answer.reader();
            const std::string_view pdu = in.view();
            if (!in.ok() || pdu.empty()) return fail(err::RpcCallFailed);
            pending_.assign(pdu.begin(), pdu.end());
            taken_ = 0;
        }
        const std::size_t n = std::min(size - done, pending_.size() - taken_);
        std::memcpy(data + done, pending_.data() + taken_, n);
        taken_ += n;
        done += n;
    }
    return 0;
}

}  // namespace calimor::platform::smb
