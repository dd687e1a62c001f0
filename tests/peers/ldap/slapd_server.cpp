/*
 * Starts a private slapd for the directory tests and stops it again. start makes a fresh work
 * directory and, when TLS is asked for, creates certificates with openssl. It then writes a slapd
 * configuration with the computer schema and an LDIF of the base, the ReaderDn account, three OUs,
 * a person and the computer accounts, and loads that with slapadd. launch forks slapd on free
 * loopback ports and waits until they accept connections; start retries it up to five times. The
 * destructor ends the process and removes the directory, and sharedSlapd keeps one plain and one
 * TLS server per test process.
 */
#include "slapd_server.h"

#include "loopback_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace calimor::test {

namespace fs = std::filesystem;

namespace {

// Runs a program (no shell), its output appended to `log`; true when it exits with 0.
bool run(const std::vector<std::string>& argv, const std::string& log) {
    // The child sends its standard output and error to the log, then runs argv[0], found through
    // PATH by execvp; 127 marks a program that could not be started. The parent waits, retrying on
    // EINTR, and counts only a normal exit with status 0 as success.
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the first executable of the two fixed locations, else the bare name.
std::string slapdPath() {
    for (const char* p : {"/usr/sbin/slapd", "/usr/local/sbin/slapd"})
        if (::access(p, X_OK) == 0) return p;
    return "slapd";
}

std::string slapaddPath() {
    for (const char* p : {"/usr/sbin/slapadd", "/usr/local/sbin/slapadd"})
        if (::access(p, X_OK) == 0) return p;
    return "slapadd";
}

// The attributes and class of Active Directory's computer accounts (Microsoft's OIDs).
const char* const adSchema = R"(attributetype ( 1.2.840.113556.1.4.8 NAME 'userAccountControl'
    EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
attributetype ( 1.2.840.113556.1.4.619 NAME 'dNSHostName'
    EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.2.840.113556.1.4.363 NAME 'operatingSystem'
    EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.2.840.113556.1.4.365 NAME 'operatingSystemVersion'
    EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
objectclass ( 1.2.840.113556.1.3.30 NAME 'computer' SUP top STRUCTURAL
    MUST cn MAY ( description $ dNSHostName $ operatingSystem $ operatingSystemVersion $
    userAccountControl ) )
)";

// Builds one LDIF record ending in a blank line. Null fields are left out, and the host name is
// the lowered name under callab.test, so DC1 becomes dc1.callab.test.
std::string computerEntry(const std::string& name, const std::string& parent, const char* description,
                          bool host, const char* os, const char* version, int control) {
    std::string e = "dn: cn=" + name + "," + parent + "\nobjectClass: computer\ncn: " + name + "\n";
    if (description) e += std::string("description: ") + description + "\n";
    if (host) {
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        e += "dNSHostName: " + lower + ".callab.test\n";
    }
    if (os) e += std::string("operatingSystem: ") + os + "\n";
    if (version) e += std::string("operatingSystemVersion: ") + version + "\n";
    e += "userAccountControl: " + std::to_string(control) + "\n\n";
    return e;
}

bool makeCertificates(const std::string& dir, const std::string& log) {
    const std::string config = dir + "/openssl.cnf";
    if (!writeTextFile(config, "[req]\ndistinguished_name=dn\nprompt=no\n[dn]\nCN=unused\n"
                           "[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                           "subjectKeyIdentifier=hash\n"
                           "[server]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                           "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"))
        return false;
    // Every key is a P-256 EC key written without a passphrase, so slapd can load it unattended.
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-noenc"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The steps stop at the first failing command: the self-signed CA, the server key and request,
    // the unrelated CA, then the server certificate signed by the first CA with the server
    // extensions.
    return run(with(with({"openssl", "req", "-config", config, "-x509"}, key),
                    {"-keyout", dir + "/ca.key", "-out", dir + "/ca.pem", "-days", "2", "-subj",
                     "/CN=Calimor test CA", "-extensions", "ca"}),
               log) &&
           run(with(with({"openssl", "req", "-config", config}, key),
                    {"-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj", "/CN=127.0.0.1"}),
               log) &&
           // A second authority that signed nothing here: a trust store the server fails.
           run(with(with({"openssl", "req", "-config", config, "-x509"}, key),
                    {"-keyout", dir + "/other-ca.key", "-out", dir + "/other-ca.pem", "-days", "2", "-subj",
                     "/CN=Calimor other CA", "-extensions", "ca"}),
               log) &&
           run({"openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.pem", "-CAkey",
                dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.pem", "-days", "2", "-extfile", config,
                "-extensions", "server"},
               log);
}

// True when something accepts a TCP connection on the loopback port; this is how launch tells that
// slapd is listening.
bool portOpen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::unique_ptr<SlapdServer> SlapdServer::start(const Options& options, std::string* error) {
    std::unique_ptr<SlapdServer> server(new SlapdServer);
    server->tls_ = options.tls;
    const fs::path parent = LDAP_TEST_WORK_DIR;
    std::error_code ec;
    fs::create_directories(parent, ec);
    removeStaleRuns(parent);
    // The process id and a per-process serial make each run's directory unique. It is removed
    // first because create_directories reports false when the directory already exists.
    static int serial = 0;
    const fs::path dir = parent / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir, ec);
    if (!fs::create_directories(dir / "db", ec)) {
        *error = "cannot make " + dir.string();
        return nullptr;
    }
    server->dir_ = dir.string();
    const std::string d = server->dir_;
    const std::string log = d + "/setup.log";
    if (options.tls && !makeCertificates(d, log)) {
        *error = "openssl failed, see " + log;
        return nullptr;
    }
    server->caFile_ = options.tls ? d + "/ca.pem" : "";
    server->otherCaFile_ = options.tls ? d + "/other-ca.pem" : "";

    std::string config = "include /etc/ldap/schema/core.schema\ninclude " + d + "/ad.schema\n";
    config += "pidfile " + d + "/slapd.pid\nargsfile " + d + "/slapd.args\n";
    config += "modulepath /usr/lib/ldap\nmoduleload back_mdb\n";
    if (options.tls)
        config += "TLSCACertificateFile " + d + "/ca.pem\nTLSCertificateFile " + d + "/server.pem\n" +
                  "TLSCertificateKeyFile " + d + "/server.key\n";
    // Below paging the reader gets at most 500 entries; paged searches go to the end.
    config += "database mdb\nsuffix \"" + std::string(Suffix) + "\"\nrootdn \"cn=admin," + Suffix + "\"\n";
    // The root password is local to this throwaway database; maxsize lets the mdb map grow to 64
    // MiB.
    config += "rootpw admin-throwaway-3\ndirectory " + d + "/db\nmaxsize 67108864\n";
    config += "limits users size.soft=500 size.hard=500 size.prtotal=unlimited\n";
    // The root DSE and the schema entry are readable by anyone. Every other entry is readable by
    // bound users, and anonymous clients may only use it to bind.
    config += "access to dn.base=\"\" by * read\naccess to dn.base=\"cn=Subschema\" by * read\n";
    config += "access to * by users read by anonymous auth\n";
    if (!writeTextFile(d + "/ad.schema", adSchema) || !writeTextFile(d + "/slapd.conf", config)) {
        *error = "cannot write the configuration";
        return nullptr;
    }

    std::string ldif = "dn: " + std::string(Suffix) + "\nobjectClass: dcObject\nobjectClass: organization\n"
                       "dc: callab\no: Calimor lab\n\n";
    ldif += "dn: " + std::string(ReaderDn) + "\nobjectClass: person\ncn: reader\nsn: Reader\nuserPassword: " +
            ReaderPassword + "\n\n";
    for (const char* ou : {"Computers", "Domain Controllers", "People"})
        ldif += "dn: ou=" + std::string(ou) + "," + Suffix + "\nobjectClass: organizationalUnit\nou: " + ou + "\n\n";
    ldif += "dn: cn=Jane Doe,ou=People," + std::string(Suffix) + "\nobjectClass: person\ncn: Jane Doe\nsn: Doe\n"
            "description: not a computer\n\n";
    // Each computer's name is recorded in names_ in the same order as in the LDIF.
    auto add = [&](const std::string& entry, const std::string& name) {
        ldif += entry;
        server->names_.push_back(name);
    };
    add(computerEntry("DC1", ControllersDn, "First controller", true, "Windows Server 2019 Standard",
                      "10.0 (17763)", 0x82000),
        "DC1");
    add(computerEntry("DC2", ControllersDn, "Second controller", true, "Windows Server 2016 Standard",
                      "10.0 (14393)", 0x82000),
        "DC2");
    add(computerEntry(BareComputer, ComputersDn, nullptr, false, nullptr, nullptr, 0x1000), BareComputer);
    add(computerEntry(LowerComputer, ComputersDn, "Lower-case name", true, "Windows 7 Professional",
                      "6.1 (7601)", 0x1000),
        LowerComputer);
    // The loop starts after the four fixed computers, so options.computers counts them too: with
    // 20, it adds PC0004 to PC0019. Every seventh index, such as 7 and 14, has no description. The
    // temporary description string lives until computerEntry returns, so its pointer stays valid.
    for (int i = int(server->names_.size()); i < options.computers; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PC%04d", i);
        add(computerEntry(name, ComputersDn, i % 7 == 0 ? nullptr : ("Desk " + std::to_string(i)).c_str(), true,
                          "Windows 10 Pro", "10.0 (19045)", 0x1000),
            name);
    }
    // slapadd writes the data straight into the database files before any slapd runs on them.
    if (!writeTextFile(d + "/data.ldif", ldif) ||
        !run({slapaddPath(), "-q", "-f", d + "/slapd.conf", "-l", d + "/data.ldif"}, log)) {
        *error = "slapadd failed, see " + log;
        return nullptr;
    }
    // Each launch picks new ports, so a failed start is retried up to five times; the error of the
    // last attempt is the one reported.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (server->launch(error)) return server;
    return nullptr;
}

bool SlapdServer::launch(std::string* error) {
    // Port 0 means no free port was found, and the TLS port must differ from the plain one.
    port_ = freeLoopbackPort();
    tlsPort_ = tls_ ? freeLoopbackPort() : 0;
    if (port_ == 0 || port_ == tlsPort_) {
        *error = "no free port";
        return false;
    }
    std::string urls = "ldap://127.0.0.1:" + std::to_string(port_) + "/";
    if (tls_) urls += " ldaps://127.0.0.1:" + std::to_string(tlsPort_) + "/";
    const std::string log = dir_ + "/slapd.log";
    const std::string conf = dir_ + "/slapd.conf";
    const std::string slapd = slapdPath();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test process ended before prctl took effect, the parent is already gone, so the
        // child quits instead of leaving slapd behind.
        if (::getppid() != parent) ::_exit(1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // -d keeps slapd in the foreground, as our child.
        ::execl(slapd.c_str(), slapd.c_str(), "-d", "0", "-f", conf.c_str(), "-h", urls.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // Polls every 50 ms for up to 200 rounds, about ten seconds. A slapd that exits is reaped and
    // reported, and one whose ports all accept connections counts as started. On timeout it is
    // killed and reaped.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "slapd ended at start, see " + log;
            return false;
        }
        if (portOpen(port_) && (!tls_ || portOpen(tlsPort_))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    *error = "slapd did not listen, see " + log;
    return false;
}

// Sends SIGTERM first, then makes up to 100 checks 50 ms apart, about five seconds, before
// SIGKILL; the work directory is removed in every case.
SlapdServer::~SlapdServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// Slot 0 holds the plain server and slot 1 the TLS one. A start is tried only once per slot, so
// after a failure every later call gets null and the same error.
const SlapdServer* sharedSlapd(bool tls, std::string* error) {
    // Made once per test process and stopped when it exits.
    static std::unique_ptr<SlapdServer> servers[2];
    static std::string errors[2];
    static bool tried[2] = {false, false};
    const int i = tls ? 1 : 0;
    if (!tried[i]) {
        tried[i] = true;
        SlapdServer::Options options;
        options.tls = tls;
        // Only the plain server gets 20 computers; the TLS one keeps the count set by Options.
        if (!tls) options.computers = 20;
        servers[i] = SlapdServer::start(options, &errors[i]);
    }
    if (error) *error = errors[i];
    return servers[i].get();
}

}  // namespace calimor::test
