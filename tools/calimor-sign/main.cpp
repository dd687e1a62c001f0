// calimor-sign keygen SECRET_KEY_FILE
//     Makes a key pair: the secret key goes to SECRET_KEY_FILE (created, mode 600, never
//     overwritten; keep it away from the update server and out of any repository) and the
//     public key is printed as the line to put in update.ini: "<PublicKey> ...".
// calimor-sign sign SECRET_KEY_FILE FILE
//     Writes FILE.sig, the detached signature of FILE, to publish beside it.
// calimor-sign verify PUBLIC_KEY FILE
//     Checks FILE against FILE.sig as the update check does; exit status 0 when it holds.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "actions/text_file.h"
#include "update/catalog_signature.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: calimor-sign keygen SECRET_KEY_FILE\n"
                 "       calimor-sign sign SECRET_KEY_FILE FILE\n"
                 "       calimor-sign verify PUBLIC_KEY FILE\n");
    return 2;
}

bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int keygen(const std::string& secretPath) {
    std::string publicKey, secretKey;
    if (!calimor::makeSigningKeys(&publicKey, &secretKey)) {
        std::fprintf(stderr, "calimor-sign: no random source for a key\n");
        return 1;
    }
    const int fd = ::open(secretPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(("calimor-sign: " + secretPath).c_str());
        return 1;
    }
    const std::string line = secretKey + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    const bool closed = ::close(fd) == 0;
    std::fill(secretKey.begin(), secretKey.end(), '\0');
    if (!written || !closed) {
        ::unlink(secretPath.c_str());
        std::fprintf(stderr, "calimor-sign: cannot write %s\n", secretPath.c_str());
        return 1;
    }
    std::printf("<PublicKey> %s\n", publicKey.c_str());
    return 0;
}

int sign(const std::string& secretPath, const std::string& file) {
    std::string secretKey, data, signature;
    if (!readFile(secretPath, &secretKey) || !readFile(file, &data)) {
        std::fprintf(stderr, "calimor-sign: cannot read %s or %s\n", secretPath.c_str(), file.c_str());
        return 1;
    }
    const bool signedOk = calimor::signData(data, secretKey, &signature);
    std::fill(secretKey.begin(), secretKey.end(), '\0');
    if (!signedOk) {
        std::fprintf(stderr, "calimor-sign: %s holds no secret key\n", secretPath.c_str());
        return 1;
    }
    if (!calimor::writeFileAtomically(file + ".sig", signature)) {
        std::fprintf(stderr, "calimor-sign: cannot write %s.sig\n", file.c_str());
        return 1;
    }
    return 0;
}

int verify(const std::string& publicKey, const std::string& file) {
    std::string data, signature;
    if (!readFile(file, &data) || !readFile(file + ".sig", &signature)) {
        std::fprintf(stderr, "calimor-sign: cannot read %s or %s.sig\n", file.c_str(), file.c_str());
        return 1;
    }
    switch (calimor::checkSignature(data, signature, publicKey)) {
    case calimor::SignatureCheck::Valid: std::printf("%s: signature holds\n", file.c_str()); return 0;
    case calimor::SignatureCheck::NoKey:
    case calimor::SignatureCheck::BadKey: std::fprintf(stderr, "calimor-sign: not a public key\n"); return 1;
    case calimor::SignatureCheck::BadSignature: std::fprintf(stderr, "%s: signature does not hold\n", file.c_str()); return 1;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) return keygen(argv[2]);
    if (command == "sign" && argc == 4) return sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return verify(argv[2], argv[3]);
    return usage();
}
