// kerberosTicketAvailable against credential caches made here (no KDC): a principal with an
// unexpired ticket-granting ticket of its realm counts, nothing else does.

#include <gtest/gtest.h>

#include <krb5.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/smb/credentials.h"

namespace calimor::platform::smb {
namespace {

class KerberosCache : public ::testing::Test {
protected:
    // mkstemp reserves a unique name, and the file is then closed and removed so the cache path
    // starts out absent, which NoCacheNoTicket needs.
    void SetUp() override {
        char pattern[] = "/tmp/calimor-krb5cc-XXXXXX";
        const int fd = ::mkstemp(pattern);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ::unlink(pattern);
        path_ = pattern;
        // The caller's KRB5CCNAME is saved so TearDown can restore it, or unset it if it was
        // absent.
        const char* old = ::getenv("KRB5CCNAME");
        if (old) saved_ = old;
        hadOld_ = old != nullptr;
        ::setenv("KRB5CCNAME", ("FILE:" + path_).c_str(), 1);
    }
    // Removes the cache file and puts the environment back as it was before SetUp.
    void TearDown() override {
        ::unlink(path_.c_str());
        if (hadOld_)
            ::setenv("KRB5CCNAME", saved_.c_str(), 1);
        else
            ::unsetenv("KRB5CCNAME");
    }
    // A cache for admin@EXAMPLE.TEST holding one ticket for `server`, ending at `end`.
    void makeCache(const char* server, std::time_t end) {
        krb5_context context;
        ASSERT_EQ(krb5_init_context(&context), 0);
        krb5_ccache cache;
        krb5_principal client, service;
        ASSERT_EQ(krb5_cc_resolve(context, ("FILE:" + path_).c_str(), &cache), 0);
        ASSERT_EQ(krb5_parse_name(context, "admin@EXAMPLE.TEST", &client), 0);
        // Initializing empties the cache and sets its client, so a second makeCache replaces any
        // earlier ticket.
        ASSERT_EQ(krb5_cc_initialize(context, cache, client), 0);
        // A null server leaves a cache that names a principal but holds no credentials.
        if (server) {
            ASSERT_EQ(krb5_parse_name(context, server, &service), 0);
            krb5_creds creds{};
            creds.client = client;
            creds.server = service;
            // The ticket started a minute ago, so only end decides whether it has expired.
            creds.times.authtime = krb5_timestamp(std::time(nullptr) - 60);
            creds.times.starttime = creds.times.authtime;
            creds.times.endtime = krb5_timestamp(end);
            creds.keyblock.enctype = ENCTYPE_AES256_CTS_HMAC_SHA1_96;
            // The key and ticket are stack buffers that only need to live until krb5_cc_store_cred
            // writes them to the file.
            char key[32] = {};
            creds.keyblock.contents = reinterpret_cast<krb5_octet*>(key);
            creds.keyblock.length = sizeof key;
            char ticket[] = "not a real ticket";
            creds.ticket.data = ticket;
            creds.ticket.length = sizeof ticket - 1;
            ASSERT_EQ(krb5_cc_store_cred(context, cache, &creds), 0);
            krb5_free_principal(context, service);
        }
        krb5_free_principal(context, client);
        krb5_cc_close(context, cache);
        krb5_free_context(context);
    }

    std::string path_, saved_;
    bool hadOld_ = false;
};

TEST_F(KerberosCache, NoCacheNoTicket) {
    std::string principal;
    EXPECT_FALSE(kerberosTicketAvailable(&principal));
}

TEST_F(KerberosCache, EmptyCacheNoTicket) {
    makeCache(nullptr, 0);
    // A null principal pointer is accepted when only the yes or no is wanted.
    EXPECT_FALSE(kerberosTicketAvailable(nullptr));
}

TEST_F(KerberosCache, UnexpiredTicketGrantingTicket) {
    makeCache("krbtgt/EXAMPLE.TEST@EXAMPLE.TEST", std::time(nullptr) + 3600);
    std::string principal;
    EXPECT_TRUE(kerberosTicketAvailable(&principal));
    EXPECT_EQ(principal, "admin@EXAMPLE.TEST");
}

TEST_F(KerberosCache, ExpiredTicketGrantingTicket) {
    makeCache("krbtgt/EXAMPLE.TEST@EXAMPLE.TEST", std::time(nullptr) - 10);
    EXPECT_FALSE(kerberosTicketAvailable(nullptr));
}

TEST_F(KerberosCache, ServiceTicketOrOtherRealmIsNoTicketGrantingTicket) {
    makeCache("cifs/pc1.example.test@EXAMPLE.TEST", std::time(nullptr) + 3600);
    EXPECT_FALSE(kerberosTicketAvailable(nullptr));
    // The second call reinitializes the cache, so this is checked on its own. The ticket-granting
    // ticket here is for another realm, not the client's realm.
    makeCache("krbtgt/OTHER.TEST@EXAMPLE.TEST", std::time(nullptr) + 3600);
    EXPECT_FALSE(kerberosTicketAvailable(nullptr));
}

}  // namespace
}  // namespace calimor::platform::smb
