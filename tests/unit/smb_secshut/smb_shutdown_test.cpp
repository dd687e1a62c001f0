/*
 * Tests SmbRemoteShutdown's initiate and abort calls against a fake shutdown service reached over
 * test pipes. The fixture gives PC1 the fake on both the InitShutdown pipe and winreg, gives PC2
 * only winreg, and gives PC3 only a pipe under another name. Every handler shares one
 * FakeShutdown, so its request list and pending flag span all pipes and computers. Each handler
 * decodes the stub, records the request and answers with a status that allows one shutdown at a
 * time, unless a test sets answer or rawAnswer. The tests check which pipe got each call, the
 * decoded arguments, the fallback to winreg and how statuses are mapped.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/smb/initshutdown.h"
#include "platform/smb/smb_shutdown.h"
#include "platform/win32_types.h"
#include "rpc_test_server.h"

namespace calimor::platform::smb {
namespace {

using test::RpcReply;
using test::TestPipes;

// A computer's shutdown service: one shutdown at a time, reached through the shutdown pipe or
// the registry service's calls. It decodes the arguments as the real one does, message lengths
// included, and notes each request.
struct FakeShutdown {
    // One decoded call. An abort only sets pipe and initiate, so its message, timeout and flags
    // keep their defaults.
    struct Request {
        std::string pipe;
        bool initiate = false;
        std::string message;
        std::uint32_t timeout = 0;
        bool force = false, reboot = false;
    };
    std::vector<Request> requests;
    // There is one flag for every pipe and computer this fake serves, because the fixture hands
    // all handlers the same object. A shutdown started on PC1 is therefore still pending when PC2
    // is asked.
    bool pending = false;
    std::optional<std::uint32_t> answer;  // a WERROR instead of the service's own
    std::optional<Bytes> rawAnswer;       // a whole answer as it is

    // Builds the handler for one pipe. Only initiateOp and abortOp are accepted, and pipe is the
    // name stored in each recorded request.
    test::RpcTestServer::Handler handler(const std::string& pipe, std::uint16_t initiateOp, std::uint16_t abortOp) {
        return [this, pipe, initiateOp, abortOp](std::uint16_t opnum, const Bytes& stub) -> RpcReply {
            // Any other opnum fails with a fault and no stub, and nothing is recorded.
            if (opnum != initiateOp && opnum != abortOp) return {{}, 0x1C010002u, {}};
            NdrReader r(stub);
            Request request;
            request.pipe = pipe;
            request.initiate = opnum == initiateOp;
            if (r.pointer()) r.u16();  // the server name, ignored
            // A malformed initiate body answers a fault without being recorded, so requests only
            // ever holds calls that decoded fully.
            if (request.initiate && !readInitiate(r, &request)) return {{}, 0x000006F7u, {}};
            // Bytes left over after the expected arguments count as malformed, so an encoder that
            // adds a field or padding makes the call fail.
            if (!r.ok() || r.remaining() != 0) return {{}, 0x000006F7u, {}};
            requests.push_back(request);
            // rawAnswer takes precedence over answer and over the pending logic. It is sent after
            // the request is recorded and leaves pending as it was.
            if (rawAnswer) return {*rawAnswer, {}, {}};
            std::uint32_t status = 0;
            if (answer) {
                // A forced answer also leaves pending untouched.
                status = *answer;
            } else if (request.initiate) {
                // Calls against one shared state: initiate gives 0, a second initiate gives 1115
                // with pending still true, abort gives 0, and a second abort gives 1116.
                status = pending ? 1115 : 0;
                pending = true;
            } else {
                status = pending ? 0 : 1116;
                pending = false;
            }
            // The reply stub is the status alone, as one 32-bit value.
            NdrWriter w;
            w.u32(status);
            return {w.take(), {}, {}};
        };
    }

    // The message: a counted string whose length leaves out the null its capacity holds.
    static bool readInitiate(NdrReader& r, Request* request) {
        // A null message pointer skips straight to the timeout and flags, leaving message empty.
        if (r.pointer()) {
            const std::uint16_t length = r.u16();
            const std::uint16_t capacity = r.u16();
            // The buffer pointer must be non-null, and capacity must be exactly length plus 2
            // bytes. For example, "bye" gives length 6 and capacity 8.
            if (r.pointer() == 0 || capacity != length + 2) return false;
            const std::uint32_t maxCount = r.u32();
            const std::uint32_t offset = r.u32();
            const std::uint32_t actual = r.u32();
            // The counts are in 16-bit units. For "bye", maxCount is 4 (times 2 gives 8, the
            // capacity), offset is 0, and actual is 3 (times 2 gives 6, the length).
            if (maxCount * 2 != capacity || offset != 0 || actual * 2 != length) return false;
            NdrWriter body;  // read back through the codec's own string reader
            body.u32(actual);
            body.u32(0);
            body.u32(actual);
            // Only actual units are taken from the stub, which matches length and not capacity.
            const Bytes units = r.raw(std::size_t(actual) * 2);
            body.raw(units.data(), units.size());
            NdrReader text(body.data());
            request->message = text.stringz();
            // If the codec's reader rejects these units, the whole call is treated as malformed.
            if (!text.ok()) return false;
        }
        request->timeout = r.u32();
        // Force and reboot are one byte each, and any nonzero byte reads as true.
        request->force = r.u8() != 0;
        request->reboot = r.u8() != 0;
        // False if the stub ran short anywhere above.
        return r.ok();
    }

};

class SmbShutdownTest : public ::testing::Test {
protected:
    SmbShutdownTest() {
        // PC1 has both; PC2 only the registry service; PC3 has nothing of either.
        pipes->serve("PC1", "InitShutdown", shutdown::rpcInterface(),
                     service.handler("InitShutdown", shutdown::OpInitiate, shutdown::OpAbort));
        pipes->serve("PC1", "winreg", shutdown::registryInterface(),
                     service.handler("winreg", shutdown::RegistryOpInitiate, shutdown::RegistryOpAbort));
        pipes->serve("PC2", "winreg", shutdown::registryInterface(),
                     service.handler("winreg", shutdown::RegistryOpInitiate, shutdown::RegistryOpAbort));
        // PC3 only has a pipe under another name, so neither InitShutdown nor winreg can be
        // reached there.
        pipes->serve("PC3", "srvsvc", shutdown::rpcInterface(), service.handler("srvsvc", 0, 1));
    }

    // Every handler captures this object by pointer, so it must outlive remote's use of the pipes.
    FakeShutdown service;
    std::shared_ptr<TestPipes> pipes = std::make_shared<TestPipes>();
    // remote shares the fixture's TestPipes, so servers added in the constructor body, after
    // remote is built, are still the ones it reaches.
    SmbRemoteShutdown remote{pipes};
};

TEST_F(SmbShutdownTest, ShutdownPipeCarriesMessageDelayAndFlags) {
    struct Case {
        const char* message;
        std::uint32_t timeout;
        bool force, reboot;
    } cases[] = {
        {"Maintenance à 18h — sauvegardez 🙂", 30, true, false},
        {"reboot", 0, false, true},
        {"", 600, true, true},
        {"x", 315360000u, false, false},
    };
    // The empty message and the last delay are edge cases; 315360000 is the largest delay
    // accepted, and one more is refused below.
    for (const auto& c : cases) {
        service.requests.clear();
        // The computer is given with leading backslashes here and bare for the abort, and both
        // forms reach the same pipe.
        ASSERT_EQ(remote.initiateSystemShutdown("\\\\PC1", c.message, c.timeout, c.force, c.reboot), 0)
            << c.message;
        // The abort clears pending for the next case, which would otherwise get 1115. It also
        // records the second request.
        ASSERT_EQ(remote.abortSystemShutdown("PC1"), 0);
        ASSERT_EQ(service.requests.size(), 2u);
        const auto& r = service.requests[0];
        EXPECT_EQ(r.pipe, "InitShutdown");
        EXPECT_TRUE(r.initiate);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.timeout, c.timeout);
        EXPECT_EQ(r.force, c.force);
        EXPECT_EQ(r.reboot, c.reboot);
        // The abort goes to the same pipe the initiate used.
        EXPECT_EQ(service.requests[1].pipe, "InitShutdown");
        EXPECT_FALSE(service.requests[1].initiate);
    }
}

TEST_F(SmbShutdownTest, ShutdownsUnderWayAndMissingOnesPassThrough) {
    // PC1 answers through InitShutdown and PC2 through winreg, over the same fake state. Each pass
    // ends with an abort, so PC2 starts with nothing pending.
    for (const char* computer : {"PC1", "PC2"}) {
        EXPECT_EQ(remote.abortSystemShutdown(computer), err::NoShutdownInProgress) << computer;
        EXPECT_EQ(remote.initiateSystemShutdown(computer, "m", 30, false, false), 0) << computer;
        EXPECT_EQ(remote.initiateSystemShutdown(computer, "m", 30, false, false), err::ShutdownInProgress)
            << computer;
        EXPECT_EQ(remote.abortSystemShutdown(computer), 0) << computer;
    }
}

TEST_F(SmbShutdownTest, ComputersWithoutTheShutdownPipeAreAskedThroughTheRegistryService) {
    // PC2 has no shutdown pipe, so both calls must land on winreg.
    ASSERT_EQ(remote.initiateSystemShutdown("\\\\PC2", "bye", 45, true, true), 0);
    ASSERT_EQ(remote.abortSystemShutdown("\\\\PC2"), 0);
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[0].pipe, "winreg");
    EXPECT_EQ(service.requests[0].message, "bye");
    EXPECT_EQ(service.requests[0].timeout, 45u);
    EXPECT_TRUE(service.requests[0].force && service.requests[0].reboot);
    EXPECT_EQ(service.requests[1].pipe, "winreg");
    EXPECT_FALSE(service.requests[1].initiate);

    // A shutdown pipe whose server does not know the interface.
    pipes->server("PC1", "InitShutdown")->refuseBind = true;
    service.requests.clear();
    // PC1's shutdown pipe now refuses the bind. The single recorded request shows that the refused
    // pipe recorded nothing and the call moved to winreg.
    ASSERT_EQ(remote.initiateSystemShutdown("PC1", "bye", 45, false, false), 0);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].pipe, "winreg");
}

TEST_F(SmbShutdownTest, OtherFailuresAreNotRetriedThroughTheRegistry) {
    // PC9 has no pipes at all, and this failure is returned without a registry attempt.
    EXPECT_EQ(remote.initiateSystemShutdown("PC9", "m", 30, false, false), err::BadNetPath);
    // The fake now answers AccessDenied on every call, including the abort below.
    service.answer = err::AccessDenied;
    EXPECT_EQ(remote.initiateSystemShutdown("PC1", "m", 30, false, false), err::AccessDenied);
    service.answer = 0x80070005u;  // the same as an HRESULT
    // The HRESULT form maps to the same Win32 code as the plain one.
    EXPECT_EQ(remote.abortSystemShutdown("PC1"), err::AccessDenied);
    // Exactly two requests, both on InitShutdown, so neither refusal was retried through winreg.
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[0].pipe, "InitShutdown");
    EXPECT_EQ(service.requests[1].pipe, "InitShutdown");
    // Neither pipe there: the registry service's answer is the one given.
    EXPECT_EQ(remote.initiateSystemShutdown("PC3", "m", 30, false, false), err::RpcServerUnavailable);
}

TEST_F(SmbShutdownTest, ArgumentsNoComputerTakesAreRefusedBeforeSending) {
    // Each of these three calls is refused locally, as the empty request list below confirms.
    EXPECT_EQ(remote.initiateSystemShutdown("PC1", "m", 315360001u, false, false), err::InvalidParameter);
    EXPECT_EQ(remote.initiateSystemShutdown("PC1", "\xC3(", 30, false, false), err::InvalidParameter);
    // 32767 units would need length 65534 and capacity 65536, past a 16-bit field. 32766 gives
    // length 65532 and capacity 65534, which fits.
    EXPECT_EQ(remote.initiateSystemShutdown("PC1", std::string(32767, 'a'), 30, false, false),
              err::InvalidParameter);
    EXPECT_TRUE(service.requests.empty());
    // The longest message a counted string holds (its null included) goes out whole.
    ASSERT_EQ(remote.initiateSystemShutdown("PC1", std::string(32766, 'a'), 30, false, false), 0);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].message, std::string(32766, 'a'));
}

TEST_F(SmbShutdownTest, AnswersThatAreNoStatusAreProtocolErrors) {
    // An empty stub and a two-byte stub both lack a full 32-bit status.
    for (const Bytes& answer : {Bytes{}, Bytes{0, 0}}) {
        service.rawAnswer = answer;
        EXPECT_EQ(remote.abortSystemShutdown("PC1"), rpc::ProtocolError) << answer.size();
    }
    service.rawAnswer = Bytes{0x10, 0x27, 0x01, 0x00};  // a code beyond Win32 and HRESULT
    // The code is read little-endian from the four raw bytes and mapped to InternalError.
    EXPECT_EQ(remote.abortSystemShutdown("PC1"), err::InternalError);
}

}  // namespace
}  // namespace calimor::platform::smb
