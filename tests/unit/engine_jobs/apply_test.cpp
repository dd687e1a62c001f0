// The application of one line: every step with its texts, progress and messages, the old
// value, the number check and its restore exception, the failures, and lines through the
// job queue.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engine/job_queue.h"
#include "engine_fixture.h"
#include "forwarding_registry.h"
#include "platform/lab/lab_registry.h"
#include "platform/registry.h"

using namespace calimor;
using namespace calimor::engine;
using calimor::testing::EngineTest;
using calimor::testing::numbers;
namespace t = calimor::testing;

namespace {

// The (number, progress) of each step message.
std::vector<int> progressOfSteps(const std::vector<EngineMessage>& messages) {
    // Only messages numbered msg::StepDone are kept, in the order they were posted, and only their
    // progress is returned. Old-value and end messages add nothing, so in the first test the five
    // messages give just {10, 50}.
    std::vector<int> out;
    for (const auto& m : messages)
        if (m.number == msg::StepDone) out.push_back(m.snapshot.progress);
    return out;
}

}  // namespace

class ApplyTest : public EngineTest {
protected:
    // Each call gets a fresh sink, so the returned list holds only this line's messages. The
    // messages are read right after applyLine returns, so every test using this helper expects
    // applyLine to have posted all of them before returning.
    std::vector<EngineMessage> apply(const std::shared_ptr<ActionLine>& l) {
        sink = std::make_shared<CollectingSink>();
        engine->applyLine(l, sink);
        return sink->messages();
    }
    // Workstations WS0, WS1 ... added to the lab; their names.
    std::vector<std::string> addWorkstations(int count) {
        std::vector<std::string> names;
        // The names run WS0 up to WS(count-1). A computer that addComputer refuses still has its
        // name returned; only the EXPECT fails, with the lab's error text.
        for (int i = 0; i < count; ++i) {
            platform::lab::ComputerRecord c = t::testComputer(("WS" + std::to_string(i)).c_str(),
                                                              platform::sv::Workstation | platform::sv::Nt, 5, 1);
            std::string error;
            EXPECT_TRUE(lab->addComputer(c, &error)) << error;
            names.push_back(c.name);
        }
        return names;
    }
    // Every line as a job of `queue`, its messages to the sink.
    void enqueueAll(JobQueue& queue, LineList& lines) {
        // The job takes its own shared handle from findShared, not just the key. That is why the
        // caller may clear the list while the jobs still run. The job posts to whatever sink is
        // current now, so a test that replaces the sink must do so before this call.
        for (const auto& l : lines) {
            Job job;
            job.type = JobApplyLine;
            job.lineKey = l->number;
            job.line = lines.findShared(l->number);
            job.window = sink;
            // The line is marked running before it is queued, as the window would mark it.
            // applyLine sets running back to 0 when the line ends, as the first test checks.
            l->running = 1;
            queue.enqueue(job);
        }
    }
};

TEST_F(ApplyTest, MissingKeyIsCreatedAndTheEnableDataWritten) {
    // The line gets key 7 so the test can check that every message carries it, along with the very
    // same line pointer.
    auto l = line(t::kMachineToggle, "PC1", "203", "A:1", 7);
    const auto m = apply(l);
    // With no key there, the old value is reported twice (the 1124 messages). Only two steps are
    // reported: the OS test at 10 and the key creation at 50. The final 1128 ends the line.
    EXPECT_EQ(numbers(m), (std::vector<int>{1126, 1124, 1126, 1124, 1128}));
    EXPECT_EQ(progressOfSteps(m), (std::vector<int>{10, 50}));
    EXPECT_EQ(m[1].snapshot.oldValue, "Not configured");
    EXPECT_EQ(m[2].snapshot.stepText, "Creating the registry key: successful");
    for (const auto& message : m) {
        EXPECT_EQ(message.lineKey, 7);
        EXPECT_EQ(message.line, l);
    }
    EXPECT_EQ(l->oldValue, "Not configured");
    EXPECT_EQ(l->stepText, "Changes finished: successful");
    EXPECT_EQ(l->result, "Successful");
    EXPECT_EQ(l->succeeded, 1);
    EXPECT_EQ(l->running, 0);
    // Progress stays at the last step's value (50), not 100, when the line ends in success.
    EXPECT_EQ(l->progress, 50);
    EXPECT_EQ(valueText("PC1", t::kMachineKey, "Toggle"), "1");
    // A successful line also sets the shared action record's state to AppliedOk.
    EXPECT_EQ(actions.find(t::kMachineToggle)->state.load(), AppliedOk);
}

TEST_F(ApplyTest, OldValueIsReadBeforeTheChange) {
    struct Case {
        int action;
        const char* stored;  // nullptr: no value
        const char* wanted;
        const char* oldValue;
        const char* after;   // nullptr: the value is gone
    };
    // A marker such as "A:1" or "A:0" stands for the action's enable or disable data, and a stored
    // value equal to one of them is read back as its marker. "Not configured" deletes the value.
    // Any other text, or any text for other value types, is written as it stands.
    const Case cases[] = {
        {t::kMachineToggle, "0", "A:1", "A:0", "1"},
        {t::kMachineToggle, "1", "A:0", "A:1", "0"},
        {t::kMachineToggle, "0", "Not configured", "A:0", nullptr},  // deleting ends in success
        {t::kMachineToggle, "5", "A:1", "5", "1"},
        {t::kMachineToggle, "5", "7", "5", "7"},                     // any other text is written as it is
        {t::kMachineToggle, nullptr, "Not configured", "Not configured", nullptr},  // already absent
        {t::kFreeData, "", "hello", "hex(1):00", "hello"},          // an empty value that is there
        {t::kFreeData, "old", "A:1", "old", "A:1"},                 // markers mean nothing to other types
        {t::kSameData, "1", "A:1", "A:0", "1"},                     // disable data is tested first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " over " + (c.stored ? c.stored : "nothing"));
        const ActionRecord& a = *actions.find(c.action);
        const std::uint32_t type = std::uint32_t(a.valueType);
        // Every case starts from the same state: the key exists and the value is removed through
        // the engine's own registry. This keeps what one case writes from leaking into the next.
        // ensureKey comes first so deleteValue has a key to work in.
        lab->ensureKey("PC1", t::kMachineKey, nullptr);
        HKey root;
        ASSERT_EQ(engine->registry().connectRoot("PC1", platform::HKeyLocalMachine, &root), 0);
        engine->registry().deleteValue(root, splitKeyPath(t::kMachineKey).subKey, a.valueName);
        engine->registry().closeRoot(root);
        // The stored text is written with the action's own value type, so the engine reads it back
        // as it would on a real computer.
        if (c.stored) setValue("PC1", t::kMachineKey, a.valueName.c_str(), type, c.stored);

        auto l = line(c.action, "PC1", "203", c.wanted);
        const auto m = apply(l);
        EXPECT_EQ(l->result, "Successful");
        EXPECT_EQ(l->oldValue, c.oldValue);
        EXPECT_EQ(numbers(m).back(), 1128);
        int rc = 0;
        // rc receives the read's return code. FileNotFound is how an absent value shows, since the
        // text alone cannot tell "gone" from empty.
        const std::string after = valueText("PC1", t::kMachineKey, a.valueName.c_str(), &rc);
        if (c.after)
            EXPECT_EQ(after, c.after);
        else
            EXPECT_EQ(rc, platform::err::FileNotFound);
    }
}

// A change then its restore give back the value exactly as it was, whatever its type, size or
// content: the restore line takes the recorded old value as its wanted value, as the windows
// make it.
TEST_F(ApplyTest, ARestorePutsBackTheExactTypeAndBytes) {
    namespace reg = platform::reg;
    const struct {
        const char* name;
        int action;
        RawValue stored;
    } cases[] = {
        {"long string", t::kFreeData, {reg::Sz, std::string(300, 'L') + '\0'}},
        {"3000-byte binary", t::kFreeData, {reg::Binary, std::string(3000, '\x5A')}},
        {"1-byte binary", t::kFreeData, {reg::Binary, std::string(1, '\x7F')}},
        {"multi-string", t::kFreeData, {reg::MultiSz, std::string("first\0second\0\0", 14)}},
        {"expandable string", t::kFreeData, {reg::ExpandSz, std::string("%SystemRoot%\\x\0", 15)}},
        {"empty string", t::kFreeData, {reg::Sz, std::string(1, '\0')}},
        {"string in a double-word action", t::kMachineToggle, {reg::Sz, std::string("1\0", 2)}},
    };
    const std::string subKey = splitKeyPath(t::kMachineKey).subKey;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionRecord& a = *actions.find(c.action);
        std::string error;
        ASSERT_TRUE(lab->setValue("PC1", t::kMachineKey, a.valueName, c.stored.type, c.stored.bytes, &error)) << error;

        // The change must differ from every stored value, so that the restore has real work to do.
        // Free data gets a text; the double-word action gets the disable marker.
        auto changed = line(c.action, "PC1", "203", c.action == t::kFreeData ? "new text" : "A:0");
        apply(changed);
        ASSERT_EQ(changed->result, "Successful");
        // The restore line's wanted value is the old value text recorded by the change. restore =
        // 1 marks it as a restore line; in ARestoreWritesAValueOutsideTheLimits such a line is
        // written even outside the number limits.
        auto restore = line(c.action, "PC1", "203", changed->oldValue.c_str());
        restore->restore = 1;
        apply(restore);
        EXPECT_EQ(restore->result, "Successful");

        HKey root;
        ASSERT_EQ(engine->registry().connectRoot("PC1", platform::HKeyLocalMachine, &root), 0);
        RawValue after;
        // The value is read back raw, so both its type and every byte, including trailing nulls,
        // are compared.
        EXPECT_EQ(engine->registry().readValue(root, subKey, a.valueName, kMaxRecordedValue, &after), 0);
        engine->registry().closeRoot(root);
        EXPECT_EQ(after.type, c.stored.type);
        EXPECT_EQ(after.bytes, c.stored.bytes);
    }
}

// A value that is there but cannot be recorded is never changed: its restore could not put it
// back (it would delete it).
TEST_F(ApplyTest, AValueThatCannotBeRecordedIsLeftUnchanged) {
    namespace reg = platform::reg;
    const ActionRecord& a = *actions.find(t::kFreeData);
    // The value is one byte longer than kMaxRecordedValue. The engine must refuse to change it,
    // since the old value it would record could not give these bytes back.
    const std::string huge(kMaxRecordedValue + 1, 'h');
    std::string error;
    ASSERT_TRUE(lab->setValue("PC1", t::kMachineKey, a.valueName, reg::Binary, huge, &error)) << error;
    auto l = line(t::kFreeData, "PC1", "203", "new text");
    const auto m = apply(l);
    // The line ends in failure (1127) at the retrieving step. The read uses huge.size() as its
    // limit so the untouched bytes can be compared in full.
    EXPECT_EQ(numbers(m).back(), 1127);
    EXPECT_EQ(l->stepText, "Retrieving the value: failure");
    EXPECT_NE(l->result.find("cannot be recorded"), std::string::npos) << l->result;
    HKey root;
    ASSERT_EQ(engine->registry().connectRoot("PC1", platform::HKeyLocalMachine, &root), 0);
    RawValue after;
    EXPECT_EQ(engine->registry().readValue(root, splitKeyPath(t::kMachineKey).subKey, a.valueName, huge.size(),
                                           &after),
              0);
    engine->registry().closeRoot(root);
    EXPECT_EQ(after.bytes, huge);
}

// Once the program asks the lines to stop, a line ends before its next step and changes nothing.
TEST_F(ApplyTest, AStoppedLineEndsBeforeTheChange) {
    // A stop is requested before the line starts. The OS test still runs and reports, then the
    // line ends without creating the key.
    engine->requestStop();
    auto l = line(t::kMachineToggle, "PC1", "203", "A:1");
    const auto m = apply(l);
    EXPECT_EQ(numbers(m), (std::vector<int>{1126, 1127}));  // the OS test, then the end
    EXPECT_EQ(l->result, "Stopped before the change: the program was closing.");
    EXPECT_FALSE(keyExists("PC1", t::kMachineKey));
}

TEST_F(ApplyTest, AnExistingValueGivesEveryStepAndOneOldValueMessage) {
    // With the value already present, the key is opened rather than created. That adds a
    // retrieving step (progress 10, 50, 80) and sends exactly one old-value message (1124),
    // compared with two when the key was missing.
    setValue("PC1", t::kMachineKey, "Toggle", platform::reg::Dword, "0");
    const auto m = apply(line(t::kMachineToggle, "PC1", "203", "A:1"));
    EXPECT_EQ(numbers(m), (std::vector<int>{1126, 1126, 1126, 1124, 1128}));
    EXPECT_EQ(progressOfSteps(m), (std::vector<int>{10, 50, 80}));
    EXPECT_EQ(m[0].snapshot.stepText, "Checking the type of OS: successful");
    EXPECT_EQ(m[2].snapshot.stepText, "Retrieving the value: successful");
    EXPECT_EQ(m[3].snapshot.oldValue, "A:0");
}

TEST_F(ApplyTest, ControlledNumbersMustLieWithinTheLimits) {
    struct Case {
        int action;
        const char* wanted;
        bool accepted;
    };
    // The limits come from the action's enableValue and disableValue, as the failure text shows.
    // The tests expect kNumber to take 0 through 4294967295 and kSmallNumber 10 through 20. Each
    // of these is rejected: empty text, a leading space, a letter, a minus sign, and digits beyond
    // the range.
    const Case cases[] = {
        {t::kNumber, "4294967295", true},  {t::kNumber, "0", true},          {t::kNumber, "4294967296", false},
        {t::kNumber, "-1", false},         {t::kNumber, "", false},           {t::kNumber, "12a", false},
        {t::kNumber, " 5", false},         {t::kNumber, "99999999999999999999", false},
        {t::kSmallNumber, "10", true},     {t::kSmallNumber, "20", true},     {t::kSmallNumber, "0015", true},
        {t::kSmallNumber, "9", false},     {t::kSmallNumber, "21", false},    {t::kSmallNumber, "100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        auto l = line(c.action, "PC1", "203", c.wanted);
        const auto m = apply(l);
        const ActionRecord& a = *actions.find(c.action);
        if (c.accepted) {
            EXPECT_EQ(l->result, "Successful");
            // An accepted number is written as its plain decimal value. For example, "0015" parses
            // to 15 and is stored and read back as "15".
            EXPECT_EQ(valueText("PC1", t::kMachineKey, a.valueName.c_str()),
                      std::to_string(std::stoull(c.wanted)));
        } else {
            EXPECT_EQ(l->result, "Failure: You must enter a number between " + a.enableValue + " and " +
                                     a.disableValue + ".");
            // A rejected number still ends with the generic "Changes finished: failure" step text
            // and a 1127 end message. The line is not marked succeeded.
            EXPECT_EQ(l->stepText, "Changes finished: failure");
            EXPECT_EQ(numbers(m).back(), 1127);
            EXPECT_EQ(l->succeeded, 0);
        }
    }
}

TEST_F(ApplyTest, ARestoreWritesAValueOutsideTheLimits) {
    setValue("PC1", t::kMachineKey, "Small", platform::reg::Dword, "15");
    // A restore line skips the limit check. Here 500 is written for an action limited to 10–20,
    // and the value it replaced, 15, is still recorded as the old value.
    auto l = line(t::kSmallNumber, "PC1", "203", "500");
    l->restore = 1;
    apply(l);
    EXPECT_EQ(l->result, "Successful");
    EXPECT_EQ(l->oldValue, "15");
    EXPECT_EQ(valueText("PC1", t::kMachineKey, "Small"), "500");

    // Restoring "Not configured" deletes the value. This is how a restore gives back a value that
    // was absent before the change.
    auto back = line(t::kSmallNumber, "PC1", "203", "Not configured");
    back->restore = 1;
    apply(back);
    EXPECT_EQ(back->result, "Successful");
    int rc = 0;
    valueText("PC1", t::kMachineKey, "Small", &rc);
    EXPECT_EQ(rc, platform::err::FileNotFound);
}

TEST_F(ApplyTest, AnOsMismatchNeverTouchesTheRegistry) {
    // A separate engine is built over a counting wrapper of the platform registry. That way only
    // this line's registry calls are counted, and any call at all fails the test.
    t::ForwardingRegistry counting(platform->registry());
    Engine counted(counting, platform->network(), platform->security(), actions, "LOCALPC");
    auto l = line(t::kVistaOnly, "PC1", "203", "A:1");
    sink = std::make_shared<CollectingSink>();
    counted.applyLine(l, sink);
    EXPECT_EQ(counting.calls(), 0);
    EXPECT_EQ(numbers(sink->messages()), (std::vector<int>{1127}));
    // The line stopped before reading anything, so its old value is "Not searched". Its progress
    // is -1 because no step succeeded. The action state still becomes AppliedFailed.
    EXPECT_EQ(l->oldValue, "Not searched");
    EXPECT_EQ(l->stepText, "Checking the type of OS: failure");
    EXPECT_EQ(l->result, "This action does not apply to the OS: \"Windows XP\"");
    EXPECT_EQ(l->progress, -1);
    EXPECT_FALSE(keyExists("PC1", t::kMachineKey));
    EXPECT_EQ(actions.find(t::kVistaOnly)->state.load(), AppliedFailed);
}

TEST_F(ApplyTest, FailuresEndTheLineWithTheirTexts) {
    // The Policies key is made read-only for the whole loop. The "read-only key" case relies on
    // this to get "Access is denied" when the key is created.
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\Software\\Policies", 1, nullptr));
    struct Case {
        const char* name;
        int action;
        const char* computer;
        const char* users;
        const char* oldValue;
        const char* stepText;
        const char* result;
        std::vector<int> messages;
    };
    // Where the line stops decides which messages come before the 1127 end. It also decides what
    // the old value shows: "Unaccessible" when the computer or account cannot be reached, "Not
    // searched" when the session check fails first, or the error text itself once the registry was
    // reached.
    const Case cases[] = {
        {"unreachable", t::kMachineToggle, "OFFPC", "203", "Unaccessible", "Connection to computer: failure",
         "Unable to connect to computer: Return message: The network path was not found.", {1127}},
        // A user's line asks for the account while it asks for the OS: the OS test still
        // decides first.
        {"unreachable, a user's line", t::kUserToggle, "OFFPC", "OFFPC\\nobody", "Unaccessible",
         "Connection to computer: failure",
         "Unable to connect to computer: Return message: The network path was not found.", {1127}},
        {"remote registry stopped", t::kNumber, "NOREG", "203",
         "Failed connecting to the register:The RPC server is unavailable.", "Connecting the register: failure",
         "Failed connecting to the register:The RPC server is unavailable.", {1126, 1127}},
        {"nobody logged on", t::kUserToggle, "PC1", "No open session", "Not searched",
         "Checking the user account: failure", "No open session", {1127}},
        {"sessions not available", t::kUserToggle, "PC1", "The current session is not available", "Not searched",
         "Checking the user account: failure", "The current session is not available", {1127}},
        {"unknown account", t::kUserToggle, "PC1", "PC1\\nobody", "Unaccessible",
         "Retrieving remote user informations : failure",
         "Failed to recovery of user informations:No mapping between account names and security IDs was done.",
         {1126, 1127}},
        {"account not logged on", t::kUserToggle, "PC1", "PC1\\carol",
         "Failed opening of the registry key:The system cannot find the file specified.",
         "Opening of the key: failure",
         "Failed opening of the registry key:The system cannot find the file specified.", {1126, 1126, 1126, 1127}},
        {"read-only key", t::kMachineToggle, "PC1", "203", "Not configured", "Creating the registry key: failure",
         "Failed to create the registry key: Access is denied.", {1126, 1124, 1127}},
        {"computer not in the lab", t::kMachineToggle, "NOSUCHPC", "203", "Unaccessible",
         "Connection to computer: failure",
         "Unable to connect to computer: Return message: The network path was not found.", {1127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case asks for the enable marker, so any difference comes from the computer, the
        // users text or the protection set above.
        auto l = line(c.action, c.computer, c.users, "A:1");
        const auto m = apply(l);
        EXPECT_EQ(numbers(m), c.messages);
        EXPECT_EQ(l->oldValue, c.oldValue);
        EXPECT_EQ(l->stepText, c.stepText);
        EXPECT_EQ(l->result, c.result);
        EXPECT_EQ(l->succeeded, 0);
        EXPECT_EQ(l->running, 0);
        // The end message's snapshot carries the same result text that is left on the line.
        EXPECT_EQ(m.back().snapshot.result, c.result);
    }
}

TEST_F(ApplyTest, APerUserLineChangesTheUsersHive) {
    logon("PC1", "PC1\\carol");
    // The computer and user texts carry surrounding spaces, and the line must still reach PC1 and
    // carol's account.
    auto l = line(t::kUserToggle, " PC1 ", " PC1\\carol ", "A:0");
    const auto m = apply(l);
    EXPECT_EQ(l->result, "Successful");
    // A user's line adds the account lookup (20), the registry connection (25) and the key opening
    // (35) before the write at 50.
    EXPECT_EQ(progressOfSteps(m), (std::vector<int>{10, 20, 25, 35, 50}));
    EXPECT_EQ(m[1].snapshot.stepText, "Retrieving remote user informations : successful");
    EXPECT_EQ(m[2].snapshot.stepText, "Connecting the register: successful");
    EXPECT_EQ(m[3].snapshot.stepText, "Opening of the key: successful");
    const std::string userKey = "HKEY_USERS\\" + carolSid + "\\Software\\Calimor Test\\Desktop";
    // The disable marker gives "off" under the user's SID in HKEY_USERS. The same key under
    // HKEY_LOCAL_MACHINE must not be created.
    EXPECT_EQ(valueText("PC1", userKey, "Wallpaper"), "off");
    EXPECT_FALSE(keyExists("PC1", "HKEY_LOCAL_MACHINE\\Software\\Calimor Test\\Desktop"));

    // The same action machine-wide goes below HKEY_LOCAL_MACHINE, for the flag or the token.
    for (bool flag : {true, false}) {
        // Either the machineWide flag or the "203" users text makes the user action write under
        // HKEY_LOCAL_MACHINE. The first progress is 10 because the account lookup is skipped.
        auto all = line(t::kUserToggle, "PC1", flag ? "PC1\\carol" : "203", "A:1");
        all->machineWide = flag ? 1 : 0;
        const auto mm = apply(all);
        EXPECT_EQ(all->result, "Successful");
        EXPECT_EQ(progressOfSteps(mm).front(), 10);
        EXPECT_EQ(valueText("PC1", "HKEY_LOCAL_MACHINE\\Software\\Calimor Test\\Desktop", "Wallpaper"), "on");
    }
}

// A line reaches its computer through one connection per service it needs and works on one
// opened key: the OS test and the registry for a machine-wide line, and the account's SID
// besides for a user's line; the key is created or opened once, read and written through
// that one handle, and nothing stays open.
TEST_F(ApplyTest, ALineCostsOneConnectionPerServiceAndOneOpenedKey) {
    logon("PC1", "PC1\\carol");
    struct Case {
        const char* what;
        int action;
        const char* user;
        bool valueThere;
        std::uint64_t connections, keyCalls;
    };
    // The cases run in order on shared lab state. The first creates the key, and the second sets
    // the value before measuring, so each one's expected key calls depend on what the earlier ones
    // left.
    const Case cases[] = {
        // create, write
        {"machine-wide on a missing key", t::kMachineToggle, "203", false, 2, 2},
        // open, read, write
        {"machine-wide over a value", t::kMachineToggle, "203", true, 2, 3},
        // the user's hive, then as above
        {"a user's line", t::kUserToggle, "PC1\\carol", false, 3, 3},
    };
    // Only the lab registry can report open handles, so the test stops if the platform registry is
    // another kind.
    auto* labRegistry = dynamic_cast<platform::lab::LabRegistry*>(&platform->registry());
    ASSERT_TRUE(labRegistry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.valueThere) setValue("PC1", t::kMachineKey, "Toggle", platform::reg::Dword, "0");
        // Traffic is measured as the difference around one line, so earlier cases and fixture
        // setup do not count.
        const auto before = lab->traffic();
        auto l = line(c.action, "PC1", c.user, "A:1");
        apply(l);
        const auto after = lab->traffic();
        EXPECT_EQ(l->result, "Successful");
        EXPECT_EQ(after.connections - before.connections, c.connections);
        EXPECT_EQ(after.keyCalls - before.keyCalls, c.keyCalls);
        // After every case no key handle may stay open, whether the key was created or opened.
        EXPECT_EQ(labRegistry->openHandles(), 0u);
    }
}

TEST_F(ApplyTest, TheLocalComputerUsesItsOwnRootsWithoutConnecting) {
    logon("LOCALPC", "LOCALPC\\Administrator");
    auto l = line(t::kUserToggle, "LOCALPC", "LOCALPC\\Administrator", "A:1");
    const auto m = apply(l);
    EXPECT_EQ(l->result, "Successful");
    // The local computer's user line has no 25 step, the registry connection seen for PC1. It uses
    // its own roots directly.
    EXPECT_EQ(progressOfSteps(m), (std::vector<int>{10, 20, 35, 50})) << "no connection step for this computer";
    auto machine = line(t::kMachineToggle, "LOCALPC", "203", "A:1");
    apply(machine);
    EXPECT_EQ(machine->result, "Successful");
    EXPECT_EQ(valueText("LOCALPC", t::kMachineKey, "Toggle"), "1");
}

TEST_F(ApplyTest, ARootARemoteComputerDoesNotOfferIsNeverTakenFromThisComputer) {
    // PC1 does not offer the classes root. The line must fail at the connecting step rather than
    // fall back to the same root on this computer.
    auto remote = line(t::kClassesKey, "PC1", "203", "A:1");
    const auto m = apply(remote);
    EXPECT_EQ(numbers(m), (std::vector<int>{1126, 1127}));
    EXPECT_EQ(remote->stepText, "Connecting the register: failure");
    // rfind with position 0 matches only at the start, so this checks that the result begins with
    // the connection failure text.
    EXPECT_EQ(remote->result.rfind("Failed connecting to the register:", 0), 0u) << remote->result;
    EXPECT_FALSE(keyExists("LOCALPC", "HKEY_CLASSES_ROOT\\CalimorTest"));

    auto local = line(t::kClassesKey, "LOCALPC", "203", "A:1");
    apply(local);
    EXPECT_EQ(local->result, "Successful");
    EXPECT_EQ(valueText("LOCALPC", "HKEY_CLASSES_ROOT\\CalimorTest", "Flag"), "1");
}

TEST_F(ApplyTest, ALineWhoseActionIsGoneStillEnds) {
    // Action 9999 is not in the action list. The line still ends with one 1127 message and is no
    // longer running.
    auto l = line(9999, "PC1", "203", "A:1");
    const auto m = apply(l);
    EXPECT_EQ(numbers(m), (std::vector<int>{1127}));
    EXPECT_EQ(l->running, 0);
    EXPECT_EQ(l->result, "Action undefined");
}

TEST_F(ApplyTest, SixtyLinesThroughTheQueueAllEndWithinTheLimit) {
    const std::vector<std::string> names = addWorkstations(60);
    LineList lines;
    // Each line uses the same machine action on its own workstation, and every line wants the
    // enable marker.
    for (const auto& name : names) lines.append(t::kMachineToggle, 1501, 2501, name, "203", "", "", "A:1", "", 1, 0);
    JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
    enqueueAll(queue, lines);
    // The jobs hold their own shared handles to the lines, so clearing the list must not end or
    // break them.
    lines.clear();  // the window may drop its lines: the jobs keep theirs
    queue.waitIdle();
    const auto m = sink->messages();
    int ended = 0;
    std::set<int> keys;
    for (const auto& message : m)
        if (message.number == msg::LineSucceeded) {
            ++ended;
            keys.insert(message.lineKey);
            EXPECT_EQ(message.line->result, "Successful");
        }
    EXPECT_EQ(ended, 60);
    EXPECT_EQ(keys.size(), 60u);
    // With 60 lines queued, the queue's recorded peak of concurrent remote changes must stay at or
    // below 40. The finished count must reach all 60.
    EXPECT_LE(queue.stats().peakRemoteChange, 40);
    EXPECT_EQ(queue.stats().finished, 60u);
    for (const auto& name : names) EXPECT_EQ(valueText(name.c_str(), t::kMachineKey, "Toggle"), "1") << name;
}

TEST_F(ApplyTest, TheStateIsTheOutcomeOfTheLineThatEndedLast) {
    // Lines of one action on computers that answer and on names that do not exist end at
    // the same moments on many workers; whatever order they end in, the action's state is
    // the outcome of the last end message (the one the window logs last).
    const std::vector<std::string> names = addWorkstations(20);
    // A window whose messages take a moment to post, as a busy event loop's would, so that
    // a line can set its state while another line's end message is on its way.
    class SlowSink : public CollectingSink {
    public:
        void post(EngineMessage message) override {
            // Only success messages are delayed. A failing line can then set the state and post
            // its end while a success message is still on its way.
            if (message.number == msg::LineSucceeded) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            CollectingSink::post(std::move(message));
        }
    };
    for (int round = 0; round < 5; ++round) {
        sink = std::make_shared<SlowSink>();
        LineList lines;
        for (int i = 0; i < 40; ++i) {
            // Odd lines go to real workstations (i = 1 gives names[0], i = 39 gives names[19]).
            // Even lines go to GHOST names the lab does not know, so half of the lines fail.
            const std::string computer = i % 2 ? names[i / 2] : "GHOST" + std::to_string(i);
            lines.append(t::kMachineToggle, 1501, 2501, computer, "203", "", "", "A:1", "", 1, 0);
        }
        JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
        enqueueAll(queue, lines);
        queue.waitIdle();
        int lastEnd = 0, ended = 0;
        for (const auto& message : sink->messages())
            if (message.number == msg::LineSucceeded || message.number == msg::LineFailed) lastEnd = message.number, ++ended;
        ASSERT_EQ(ended, 40);
        // The action state must match that last end message in every round, whatever order the
        // workers finished in.
        EXPECT_EQ(actions.find(t::kMachineToggle)->state.load(),
                  lastEnd == msg::LineSucceeded ? AppliedOk : AppliedFailed)
            << "round " << round;
    }
}

TEST_F(ApplyTest, ApplyJobWithoutItsLineDoesNothing) {
    JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
    // The job has a key but no line attached. The queue must still mark it done, and it must post
    // no message.
    Job job;
    job.type = JobApplyLine;
    job.lineKey = 3;
    job.window = sink;
    JobPtr queued = queue.enqueue(job);
    queue.waitIdle();
    EXPECT_EQ(queued->done.load(), 1);
    EXPECT_TRUE(sink->messages().empty());
}

TEST_F(ApplyTest, LoggedUsersAndListJobsPostTheirMessages) {
    logon("PC1", "PC1\\Administrator");
    logon("PC1", "PC1\\visitor");
    JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
    Job users;
    users.type = JobLoggedUsers;
    users.computer = "PC1";
    // The users text "164,230" is passed as it stands; the job's own users field is read back
    // below.
    users.users = "164,230";
    users.window = sink;
    JobPtr logged = queue.enqueue(users);
    // Waiting after each job fixes the message order, so the three numbers can be compared as a
    // list.
    queue.waitIdle();
    Job all;
    all.type = JobListAllActions;
    all.window = sink;
    queue.enqueue(all);
    queue.waitIdle();
    Job some;
    some.type = JobListActions;
    some.window = sink;
    queue.enqueue(some);
    queue.waitIdle();
    const auto m = sink->messages();
    EXPECT_EQ(numbers(m), (std::vector<int>{1132, 1133, 1134}));
    // The first message points back to the queued job, whose users field now holds the account
    // name. Its entryIndex is -1.
    EXPECT_EQ(m[0].job, logged);
    EXPECT_EQ(m[0].job->users, "PC1\\Administrator");
    EXPECT_EQ(m[0].entryIndex, -1);
}
