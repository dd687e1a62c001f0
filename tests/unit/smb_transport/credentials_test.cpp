// The credential store with a fake prompt and a fake ticket probe.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/smb/credentials.h"
#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Answers with "DOM\userN" / "secretN", N counting the questions; or declines.
struct FakePrompt {
    // n is taken from the increment, so the first answer is user1/secret1 and the second is
    // user2/secret2, whether or not earlier questions were declined.
    std::atomic<int> questions{0};
    std::atomic<bool> decline{false};
    // Guards computers, since the prompt may run on several threads.
    std::mutex mutex;
    std::vector<std::string> computers;

    CredentialPrompt prompt() {
        return [this](const std::string& computer, Credentials* c) {
            const int n = ++questions;
            {
                std::lock_guard lock(mutex);
                computers.push_back(computer);
            }
            // A decline still counts as a question and still records the computer.
            if (decline) return false;
            *c = Credentials("DOM", "user" + std::to_string(n), "secret" + std::to_string(n));
            return true;
        };
    }
};

// A ticket probe that never finds a ticket, so each logon depends on the prompt.
TicketProbe noTicket() {
    return [](std::string*) { return false; };
}

TEST(Credentials, AskedOncePerRun) {
    FakePrompt fake;
    CredentialStore store(fake.prompt(), noTicket());
    Logon a, b;
    ASSERT_EQ(store.logon("PC1", &a), 0);
    ASSERT_EQ(store.logon("PC2", &b), 0);
    // One question covers both computers, and the prompt only ever sees the first one.
    EXPECT_EQ(fake.questions, 1);
    EXPECT_EQ(fake.computers, std::vector<std::string>{"PC1"});
    EXPECT_FALSE(a.kerberos);
    EXPECT_EQ(a.credentials.domain, "DOM");
    EXPECT_EQ(a.credentials.user, "user1");
    EXPECT_EQ(b.credentials.password, "secret1");
    // The same generation marks both logons as coming from the same answer.
    EXPECT_EQ(a.generation, b.generation);
}

TEST(Credentials, ThreadsNeedingCredentialsTogetherCauseOneQuestion) {
    std::atomic<int> questions{0}, started{0};
    constexpr int kThreads = 8;
    CredentialStore store(
        [&](const std::string&, Credentials* c) {
            ++questions;
            // Hold the question open until every thread is on its way into logon().
            while (started < kThreads) std::this_thread::yield();
            // Stays in the prompt a little longer so the other threads are inside logon while the
            // question is still open.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            *c = Credentials("DOM", "user", "pw");
            return true;
        },
        noTicket());
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ++started;
            Logon l;
            if (store.logon("PC" + std::to_string(i), &l) == 0 && l.credentials.password == "pw") ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(questions, 1);
    // Every thread got the single answer.
    EXPECT_EQ(ok, kThreads);
}

TEST(Credentials, LogonFailureAsksOnceMore) {
    FakePrompt fake;
    CredentialStore store(fake.prompt(), noTicket());
    Logon first;
    ASSERT_EQ(store.logon("PC1", &first), 0);
    // Several sessions report the same refused answer: one new question.
    store.logonFailed(first);
    store.logonFailed(first);
    Logon second, third;
    ASSERT_EQ(store.logon("PC2", &second), 0);
    ASSERT_EQ(store.logon("PC3", &third), 0);
    EXPECT_EQ(fake.questions, 2);
    EXPECT_EQ(second.credentials.password, "secret2");
    EXPECT_EQ(third.credentials.password, "secret2");
    // A new answer carries a new generation, and logonFailed uses that generation to tell a stale
    // report from a current one.
    EXPECT_NE(second.generation, first.generation);
    // A late failure of the first answer does not drop the second.
    store.logonFailed(first);
    Logon fourth;
    ASSERT_EQ(store.logon("PC4", &fourth), 0);
    // Still two questions: the failure was reported against an old generation, so secret2 stays in
    // use.
    EXPECT_EQ(fake.questions, 2);
    EXPECT_EQ(fourth.credentials.password, "secret2");
}

TEST(Credentials, DeclinedIsRememberedUntilForgotten) {
    FakePrompt fake;
    fake.decline = true;
    CredentialStore store(fake.prompt(), noTicket());
    Logon l;
    EXPECT_EQ(store.logon("PC1", &l), kErrorCancelled);
    EXPECT_EQ(store.logon("PC2", &l), kErrorCancelled);
    EXPECT_EQ(fake.questions, 1);
    fake.decline = false;
    // forget drops the remembered decline, so the next logon asks again.
    store.forget();
    ASSERT_EQ(store.logon("PC3", &l), 0);
    EXPECT_EQ(fake.questions, 2);
    // user2, because the declined question was counted as the first.
    EXPECT_EQ(l.credentials.user, "user2");
}

// Calls bracketed by Use form rounds; a round ends after a quiet time with no call in flight.
TEST(Credentials, DeclinesAndRefusalsHoldForTheirRoundOnly) {
    std::vector<LogonQuestion> asked;
    std::vector<bool> answers;  // true: give an account, false: decline
    CredentialStore store(
        [&](const LogonQuestion& q, Credentials* c) {
            asked.push_back(q);
            const bool give = answers.at(asked.size() - 1);
            if (give) *c = Credentials("DOM", "user", "pw" + std::to_string(asked.size()));
            return give;
        },
        noTicket(), "CALLAB");
    // Sleeps past the quiet time so that the next Use starts a new round.
    auto nextRound = [] { std::this_thread::sleep_for(std::chrono::milliseconds(CredentialStore::kRoundQuietMs + 100)); };
    Logon l;
    // Answers are used in question order: the first declines and the rest give an account.
    answers = {false, true, true, true, true};
    {
        // Two calls in flight keep one round open while both exist.
        CredentialStore::Use a(store), b(store);
        EXPECT_EQ(store.logon("PC1", &l), kErrorCancelled);
        EXPECT_EQ(store.logon("PC2", &l), kErrorCancelled);  // same round: not asked again
    }
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].computer, "PC1");
    EXPECT_EQ(asked[0].domain, "CALLAB");
    EXPECT_FALSE(asked[0].lastRefused);
    nextRound();
    {
        CredentialStore::Use use(store);
        // In the new round the earlier decline no longer holds.
        ASSERT_EQ(store.logon("PC1", &l), 0);  // asked again
        store.logonFailed(l);
        ASSERT_EQ(store.logon("PC1", &l), 0);  // once more, saying the last was refused
        store.logonFailed(l);
        // After two refused answers in this round, logon fails with LogonFailure without asking a
        // third time.
        EXPECT_EQ(store.logon("PC2", &l), err::LogonFailure);  // no third question this round
    }
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(asked[1].lastRefused);
    EXPECT_TRUE(asked[2].lastRefused);
    nextRound();
    {
        CredentialStore::Use use(store);
        ASSERT_EQ(store.logon("PC3", &l), 0);
        // pw4 because this is the fourth question.
        EXPECT_EQ(l.credentials.password, "pw4");
    }
    ASSERT_EQ(asked.size(), 4u);
    // The previous round ended with a refusal, and the prompt is told so.
    EXPECT_TRUE(asked[3].lastRefused);
    // A call that starts while another runs belongs to the same round, however long it lasts.
    CredentialStore::Use running(store);
    nextRound();
    CredentialStore::Use joining(store);
    ASSERT_EQ(store.logon("PC4", &l), 0);
    // No new question: the answer from this round is reused.
    EXPECT_EQ(asked.size(), 4u);
}

TEST(Credentials, PromptThatThrowsCountsAsDeclined) {
    CredentialStore store([](const std::string&, Credentials*) -> bool { throw std::runtime_error("no dialog"); },
                          noTicket());
    Logon l;
    // The exception does not escape logon; it returns the cancel code.
    EXPECT_EQ(store.logon("PC1", &l), kErrorCancelled);
}

TEST(Credentials, TicketCacheFirstThenPasswordOnceRefused) {
    FakePrompt fake;
    std::atomic<int> probes{0};
    CredentialStore store(fake.prompt(), [&](std::string* principal) {
        ++probes;
        *principal = "admin@EXAMPLE.TEST";
        return true;
    });
    Logon l;
    ASSERT_EQ(store.logon("PC1", &l), 0);
    // A cached ticket is used first, with no password and no question.
    EXPECT_TRUE(l.kerberos);
    EXPECT_EQ(l.principal, "admin@EXAMPLE.TEST");
    EXPECT_TRUE(l.credentials.password.empty());
    EXPECT_EQ(fake.questions, 0);
    // Reporting the ticket logon as refused turns the store to the prompt.
    store.logonFailed(l);
    Logon p;
    ASSERT_EQ(store.logon("PC1", &p), 0);
    EXPECT_FALSE(p.kerberos);
    // user1, since this is the first question ever asked.
    EXPECT_EQ(p.credentials.user, "user1");
    EXPECT_EQ(fake.questions, 1);
}

TEST(Credentials, NoPromptMeansDeclined) {
    CredentialStore store(nullptr, noTicket());
    Logon l;
    // With no prompt at all, logon declines instead of failing some other way.
    EXPECT_EQ(store.logon("PC1", &l), kErrorCancelled);
}

TEST(Credentials, WipeClearsTheBuffer) {
    std::string s(100, 'x');
    const char* buffer = s.data();
    const std::size_t size = s.size();
    wipeString(s);
    EXPECT_TRUE(s.empty());
    // The buffer is still the same one, so reading through the old pointer below is valid and
    // shows the bytes were zeroed.
    ASSERT_EQ(s.data(), buffer);  // same buffer, now zeroed
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

TEST(Credentials, MovingWipesTheSource) {
    Credentials a("DOM", "user", "a fairly long password that is not short");
    Credentials b(std::move(a));
    // The moved-from object is left empty instead of keeping a copy of the secret.
    EXPECT_TRUE(a.password.empty());
    EXPECT_TRUE(a.user.empty());
    EXPECT_EQ(b.password, "a fairly long password that is not short");
    Credentials c;
    c = std::move(b);
    EXPECT_TRUE(b.password.empty());
    EXPECT_EQ(c.user, "user");
}

}  // namespace
}  // namespace calimor::platform::smb
