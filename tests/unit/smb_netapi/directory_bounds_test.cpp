// A directory server that never stops answering: the listing ends at its bounds.
#include <gtest/gtest.h>

#include <string>

#include "platform/smb/directory_computers.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Rows of computers PC000000, PC000001, ... for as long as it is asked (or `rows` of them).
class EndlessDirectory : public DirectorySearch {
public:
    explicit EndlessDirectory(std::size_t rows = std::size_t(-1)) : rows_(rows) {}
    int open(std::string_view, std::unique_ptr<DirectorySearchSession>* session) override {
        *session = std::make_unique<Session>(*this);
        return 0;
    }
    std::size_t served = 0;

private:
    class Session : public DirectorySearchSession {
    public:
        explicit Session(EndlessDirectory& d) : d_(d) {}
        int setSearchPreference(SearchScope, std::uint32_t) override { return 0; }
        int executeSearch(std::string_view, const std::vector<std::string>&) override { return 0; }
        int getNextRow(DirectoryRow* row) override {
            if (d_.served == d_.rows_) return err::NoMoreItems;
            char name[16];
            std::snprintf(name, sizeof name, "PC%06zu", d_.served++);
            *row = {{"cn", DirectoryColumn::Kind::Text, name, 0}};
            return 0;
        }

    private:
        EndlessDirectory& d_;
    };
    const std::size_t rows_;
};

TEST(DirectoryBounds, AServerThatKeepsAnsweringIsReadUpToTheBounds) {
    std::vector<ServerInfo101> entries;
    EndlessDirectory byCount;
    EXPECT_EQ(listDirectoryComputers(byCount, "LDAP://DC1", sv::All, &entries, {5000, std::chrono::hours(1)}),
              err::MoreData);
    EXPECT_EQ(byCount.served, 5000u);
    ASSERT_EQ(entries.size(), 5000u);
    EXPECT_EQ(entries.front().name, "PC000000");

    EndlessDirectory byTime;
    EXPECT_EQ(listDirectoryComputers(byTime, "LDAP://DC1", sv::All, &entries,
                                     {std::size_t(-1), std::chrono::milliseconds(100)}),
              err::MoreData);
    EXPECT_GT(entries.size(), 0u);
    EXPECT_EQ(entries.size(), byTime.served);

    // A directory that ends before the bounds gives everything, as before.
    EndlessDirectory small(4999);
    EXPECT_EQ(listDirectoryComputers(small, "LDAP://DC1", sv::All, &entries, {5000, std::chrono::hours(1)}), 0);
    EXPECT_EQ(entries.size(), 4999u);
}

}  // namespace
}  // namespace calimor::platform::smb
