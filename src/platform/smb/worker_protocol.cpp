/*
 * Encodes and decodes the little-endian fields of worker frames and moves whole frames over a
 * socket. FrameWriter appends to a byte vector. FrameReader walks a borrowed buffer and, once a
 * read does not fit, stays failed and returns zeros. sendFrame writes a four-byte length and then
 * the body. receiveFrame reads the length, checks it against kMaxFrame and then reads the body,
 * with both reads sharing one deadline.
 */
#include "platform/smb/worker_protocol.h"

#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace calimor::platform::smb::worker {

// Low byte first: 0x1234 goes out as 0x34, 0x12.
void FrameWriter::u16(std::uint16_t v) {
    bytes_.push_back(std::uint8_t(v));
    bytes_.push_back(std::uint8_t(v >> 8));
}

void FrameWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
}

void FrameWriter::text(std::string_view v) { bytes(reinterpret_cast<const std::uint8_t*>(v.data()), v.size()); }

// Empty data writes only the four-byte zero length.
void FrameWriter::bytes(const std::uint8_t* data, std::size_t size) {
    u32(std::uint32_t(size));
    if (size) bytes_.insert(bytes_.end(), data, data + size);
}

// Checks without consuming. Comparing against size_ - at_ cannot overflow, since at_ never exceeds
// size_.
bool FrameReader::take(std::size_t n) {
    if (!ok_ || n > size_ - at_) {
        ok_ = false;
        return false;
    }
    return true;
}

std::uint8_t FrameReader::u8() { return take(1) ? data_[at_++] : 0; }

std::uint16_t FrameReader::u16() {
    if (!take(2)) return 0;
    const std::uint16_t v = std::uint16_t(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return v;
}

std::uint32_t FrameReader::u32() {
    if (!take(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(data_[at_ + std::size_t(i)]) << (8 * i);
    at_ += 4;
    return v;
}

// The view points into the reader's buffer and is valid only as long as that buffer lives.
std::string_view FrameReader::view() {
    const std::uint32_t n = u32();
    if (!take(n)) return {};
    std::string_view v(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return v;
}

std::string FrameReader::text() { return std::string(view()); }

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is readable; 0, ETIMEDOUT or an errno value.
int waitReadable(int fd, Clock::time_point deadline, bool limited) {
    for (;;) {
        int timeout = -1;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ETIMEDOUT;
            // Capped at 1 << 30 ms so the value fits the int that poll takes.
            timeout = int(std::min<long long>(left, 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ETIMEDOUT;
        return 0;
    }
}

// Waits for readability before every recv, so the deadline also covers a body that trickles in. A
// zero-byte recv means the peer closed and is reported as ECONNRESET.
int receiveExactly(int fd, std::uint8_t* data, std::size_t size, Clock::time_point deadline, bool limited) {
    std::size_t done = 0;
    while (done < size) {
        if (int rc = waitReadable(fd, deadline, limited); rc != 0) return rc;
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return errno;
        if (n == 0) return ECONNRESET;
        done += std::size_t(n);
    }
    return 0;
}

}  // namespace

// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. The length and the body are sent in turn,
// each looping over short sends.
int sendFrame(int fd, const std::vector<std::uint8_t>& body) {
    if (body.size() > kMaxFrame) return EPROTO;
    const std::uint32_t size = std::uint32_t(body.size());
    const std::uint8_t head[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                  std::uint8_t(size >> 24)};
    const std::uint8_t* parts[2] = {head, body.data()};
    const std::size_t sizes[2] = {4, body.size()};
    for (int i = 0; i < 2; ++i) {
        std::size_t done = 0;
        while (done < sizes[i]) {
            const ssize_t n = ::send(fd, parts[i] + done, sizes[i] - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EPIPE;
            done += std::size_t(n);
        }
    }
    return 0;
}

int receiveFrame(int fd, std::vector<std::uint8_t>* body, int deadlineMs) {
    const bool limited = deadlineMs >= 0;
    // Any negative value means no limit; the deadline is then ignored.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? deadlineMs : 0);
    std::uint8_t head[4];
    if (int rc = receiveExactly(fd, head, 4, deadline, limited); rc != 0) return rc;
    const std::uint32_t size = std::uint32_t(head[0]) | std::uint32_t(head[1]) << 8 | std::uint32_t(head[2]) << 16 |
                               std::uint32_t(head[3]) << 24;
    // Checked before allocating, so a hostile length cannot force a huge buffer.
    if (size > kMaxFrame) return EPROTO;
    body->assign(size, 0);
    return receiveExactly(fd, body->data(), size, deadline, limited);
}

// Grows to capacity so that bytes past the current size, left over from earlier contents, are
// cleared too; explicit_bzero is not removed by the optimizer.
void wipeBytes(std::vector<std::uint8_t>& bytes) {
    bytes.resize(bytes.capacity());
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace calimor::platform::smb::worker
