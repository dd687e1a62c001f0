#include "terminal_logon.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace calimor::cli {
namespace {

// One line read from the terminal, without its end; false at the end of input.
bool readLine(int fd, std::string* line) {
    line->clear();
    char c;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        // At end of input or a read error, a partial line still counts as read; only an empty one
        // reports the end.
        if (n <= 0) return !line->empty();
        if (c == '\n') return true;
        // Dropping carriage returns lets CRLF input read the same as LF input.
        if (c != '\r') line->push_back(c);
    }
}

void say(int fd, const std::string& text) {
    const ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
}

}  // namespace

bool askLogonOnTerminal(const platform::smb::LogonQuestion& question, platform::smb::Credentials* credentials) {
    // O_NOCTTY stops this open from taking the terminal as the controlling one, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    std::string who = question.computer.empty() ? std::string("the network") : question.computer;
    if (question.lastRefused) say(fd, "The account was refused.\n");
    const std::string offered = question.domain.empty() ? std::string() : " [" + question.domain + "\\user]";
    say(fd, "Account for " + who + offered + ": ");
    std::string account;
    if (!readLine(fd, &account) || account.empty()) {
        ::close(fd);
        return false;
    }
    std::string domain = question.domain;
    // For "LAB\ann" the domain becomes "LAB" and the account "ann". Without a backslash, the
    // offered domain is kept.
    if (const auto slash = account.find('\\'); slash != std::string::npos) {
        domain = account.substr(0, slash);
        account.erase(0, slash + 1);
    }
    say(fd, "Password: ");
    termios saved{};
    // When tcgetattr fails, echo is left alone and the password is still read.
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSANOW, &quiet);
    }
    std::string password;
    const bool read = readLine(fd, &password);
    // Echo is restored right after the read, whatever the read returned.
    if (isTerminal) ::tcsetattr(fd, TCSANOW, &saved);
    // Ends the prompt line, since the Enter key was not echoed.
    say(fd, "\n");
    ::close(fd);
    if (!read) {
        platform::wipeString(password);
        return false;
    }
    *credentials = platform::smb::Credentials(domain, account, password);
    platform::wipeString(password);
    return true;
}

}  // namespace calimor::cli
