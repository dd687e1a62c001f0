// The application of one line: the steps, their texts and progress values, and the messages
// to the window that follows the line.

#include "engine/engine.h"

#include <functional>

#include "engine/alongside.h"
#include "engine/engine_texts.h"
#include "engine/value_text.h"
#include "platform/error_text.h"
#include "platform/registry.h"

namespace calimor::engine {

namespace {

std::string_view digitsWithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// -1, 0, 1 as the unsigned decimal number `a` is below, equal to or above `b`.
int compareDecimal(std::string_view a, std::string_view b) {
    a = digitsWithoutLeadingZeros(a);
    b = digitsWithoutLeadingZeros(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string errorText(int code) { return platform::systemErrorText(code); }

}  // namespace

bool numberInRange(std::string_view wanted, std::string_view minimum, std::string_view maximum) {
    const std::string min = trimBlanks(std::string(minimum)), max = trimBlanks(std::string(maximum));
    if (!allDigits(wanted) || !allDigits(min) || !allDigits(max)) return false;
    return compareDecimal(wanted, min) >= 0 && compareDecimal(wanted, max) <= 0;
}

void Engine::applyLine(const std::shared_ptr<ActionLine>& linePtr, const std::shared_ptr<MessageSink>& window,
                       int lineKey) const {
    if (!linePtr) return;
    ActionLine& line = *linePtr;

    auto post = [&](int number) {
        if (!window) return;
        EngineMessage m;
        m.number = number;
        m.lineKey = lineKey;
        m.line = linePtr;
        m.snapshot = {line.progress, line.succeeded, line.running, line.stepText, line.oldValue, line.result};
        window->post(std::move(m));
    };
    auto step = [&](std::string_view stepText, int progress) {
        line.stepText = stepText;
        line.progress = progress;
        post(msg::StepDone);
    };
    const std::shared_ptr<ActionRecord> action = actions_.findShared(line.actionId);
    auto end = [&](bool ok) {
        line.succeeded = ok ? 1 : 0;
        line.running = 0;
        // The action's state and the end message go out together: lines ending at the same
        // moment reach the window (and its log) in the order their states were set, so the
        // state is always the outcome of the line logged last.
        std::lock_guard order(endOrder_);
        if (action) actions_.setResult(line.actionId, ok);
        post(ok ? msg::LineSucceeded : msg::LineFailed);
    };
    auto fail = [&](std::string_view oldValue, std::string_view stepText, std::string result) {
        if (!oldValue.empty()) line.oldValue = oldValue;
        line.stepText = stepText;
        line.result = std::move(result);
        end(false);
    };

    // Once the program asks the lines to stop, a line ends before its next step (and so
    // before the change when it has not been made yet).
    auto stopped = [&] {
        if (!stopRequested()) return false;
        fail({}, text::ChangesFailed, std::string(text::StoppedBeforeChange));
        return true;
    };

    if (!action) {
        // The action went away (a personal action deleted) before its line ran. The line
        // still ends, so the window does not wait for it.
        fail(text::NotSearched, text::ChangesFailed, std::string(text::ActionUndefined));
        return;
    }
    const ActionRecord& a = *action;

    // 1, 2: where, on which computer, for whom.
    const std::string computer = trimBlanks(line.computers);
    const std::string users = trimBlanks(line.users);
    const bool allUsers = line.machineWide != 0 || users == kTokenAllUsers;
    const std::string keyPath = targetKeyPath(a, users, allUsers);
    const bool local = registry_.isLocalComputer(computer);
    const SplitKeyPath split = splitKeyPath(keyPath);

    // 3: a user field that stands for nobody.
    if (isNoUsersText(users)) {
        fail(text::NotSearched, text::UserCheckFailed, users);
        return;
    }

    // 4: the operating system. A user's line on another computer asks for the user's SID
    // (step 5) at the same time: both are questions to the computer's services, not to its
    // registry, and the answer waits until the OS test is passed.
    const bool perUser = split.root == platform::HKeyCurrentUser;
    std::string os, sid;
    int osError = 0, sidError = 0;
    std::function<void()> askSid;
    if (perUser && !local) askSid = [&] { sid = resolver_.accountSid(computer, users, &sidError); };
    {
        Alongside lookup(askSid);
        osError = resolver_.identifyOs(computer, &os);
    }
    if (osError != 0) {
        fail(text::Unaccessible, text::ConnectionFailed,
             text::format(text::UnableToConnect, returnMessageText(osError)));
        return;
    }
    if (!osMatches(a, os)) {
        fail(text::NotSearched, text::OsCheckFailed, text::format(text::OsDoesNotApply, os));
        return;
    }
    step(text::OsCheckDone, 10);

    // 5: the root.
    if (stopped()) return;
    platform::Registry& reg = registry_.registry();
    HKey root = platform::HKeyNone;
    if (perUser) {
        if (!askSid) sid = resolver_.accountSid(computer, users, &sidError);
        if (sid.empty()) {
            fail(text::Unaccessible, text::UserInfoFailed, text::format(text::UserInfoFailure, errorText(sidError)));
            return;
        }
        step(text::UserInfoDone, 20);
        HKey usersRoot = platform::HKeyUsers;
        if (!local) {
            if (int rc = registry_.connectRoot(computer, platform::HKeyUsers, &usersRoot); rc != 0) {
                const std::string message = text::format(text::RegistryConnectFailure, errorText(rc));
                fail(message, text::RegistryConnectFailed, message);
                return;
            }
            step(text::RegistryConnectDone, 25);
        }
        const int rc = reg.openKey(usersRoot, sid, platform::reg::KeyQueryValue, &root);
        if (!local) registry_.closeRoot(usersRoot);
        if (rc != 0) {
            const std::string message = text::format(text::KeyOpenFailure, errorText(rc));
            fail(message, text::KeyOpenFailed, message);
            return;
        }
        step(text::KeyOpenDone, 35);
    } else if (!local && split.root) {
        // Any other root of a remote computer is reached on that computer (which offers
        // HKEY_LOCAL_MACHINE), never on this one.
        if (int rc = registry_.connectRoot(computer, *split.root, &root); rc != 0) {
            const std::string message = text::format(text::RegistryConnectFailure, errorText(rc));
            fail(message, text::RegistryConnectFailed, message);
            return;
        }
    } else {
        root = split.root.value_or(platform::HKeyNone);  // no root: every operation fails
    }
    struct RootCloser {
        const RegistryAccess& registry;
        HKey root;
        ~RootCloser() {
            if (root != platform::HKeyNone && !platform::isPredefinedKey(root)) registry.closeRoot(root);
        }
    } closer{registry_, root};

    // 6: the key, created when missing and kept open for the reading and the writing.
    if (stopped()) return;
    HKey key = platform::HKeyNone;
    bool created = false;
    if (int rc = registry_.createOpenKey(root, split.subKey, &key, &created); rc != 0) {
        // Whether the key was there tells what was there before it could not be made.
        if (registry_.keyExists(root, split.subKey) != 0) {
            line.oldValue = kNotConfigured;
            post(msg::OldValueKnown);
        }
        fail(kNotConfigured, text::KeyCreateFailed, text::format(text::KeyCreateFailure, errorText(rc)));
        return;
    }
    struct KeyCloser {
        const RegistryAccess& registry;
        HKey key;
        ~KeyCloser() { registry.closeKey(key); }
    } keyCloser{registry_, key};
    if (created) {
        line.oldValue = kNotConfigured;
        post(msg::OldValueKnown);
    }
    step(text::KeyCreateDone, 50);

    // 7: the value before the change, as it is, so that a restore can put it back exactly.
    if (stopped()) return;
    RawValue before;
    const int readError = created ? int(platform::err::FileNotFound)
                                  : registry_.readValueAt(key, a.valueName, kMaxRecordedValue, &before);
    if (readError == 0) {
        step(text::ValueReadDone, 80);
        line.oldValue = oldValueText(a.type, std::uint32_t(a.valueType), before, a.enableValue, a.disableValue);
    } else if (readError == platform::err::FileNotFound) {
        line.oldValue = kNotConfigured;
    } else {
        // A value that is there but cannot be recorded is left as it is: its restore would
        // not know what to put back (and would delete it).
        const std::string message = readError == platform::err::MoreData
                                        ? text::format(text::ValueTooLarge, std::to_string(kMaxRecordedValue))
                                        : text::format(text::ValueReadFailure, errorText(readError));
        fail(message, text::ValueReadFailed, message);
        return;
    }
    post(msg::OldValueKnown);

    // 8: the number of a controlled numeric action (a restore writes back what was there).
    const ValueWrite write = resolveWantedValue(a.type, line.wantedValue, a.enableValue, a.disableValue);
    if (line.restore == 0 && a.type == ControlledNumber && !write.exact &&
        !numberInRange(line.wantedValue, a.enableValue, a.disableValue)) {
        fail({}, text::ChangesFailed, text::format(text::NumberOutOfRange, a.enableValue, a.disableValue));
        return;
    }

    // 9: write or delete.
    if (stopped()) return;
    int rc;
    if (write.deleteValue) {
        rc = registry_.deleteValueAt(key, a.valueName);
        // "Not configured" is what was asked for: a value that is already absent is fine.
        if (rc == platform::err::FileNotFound) rc = 0;
    } else if (write.exact) {
        rc = registry_.writeValueAt(key, a.valueName, write.value);
    } else {
        rc = registry_.writeValueTextAt(key, a.valueName, std::uint32_t(a.valueType), write.text);
    }

    // 10: the result; 11: the root is closed on the way out.
    if (rc == 0) {
        line.stepText = text::ChangesDone;
        line.result = text::Successful;
        end(true);
    } else {
        fail({}, text::ChangesFailed, text::format(text::ChangeFailure, errorText(rc)));
    }
}

}  // namespace calimor::engine
