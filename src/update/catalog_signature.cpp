/*
 * Signs and verifies catalog data with detached Ed25519 signatures from libsodium, with keys
 * passed in and out as standard base64 text. Every entry point first calls ready(), which
 * initializes the library once. Keys then go through decode(), which accepts only a key of the
 * exact byte length. checkSignature reports why a check failed, so the caller can word its
 * refusal.
 */
#include "update/catalog_signature.h"

#include <sodium.h>

#include <vector>

namespace calimor {

namespace {

bool ready() {
    // A function-local static runs sodium_init once, even when several threads call at once; later
    // calls reuse its result, where 0 or 1 is success and -1 is failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Strips trailing newlines, carriage returns and spaces, and leading spaces and tabs, so a key
// pasted into a setting or read from a file still decodes; for example "abc=\r\n" becomes "abc=".
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return std::string(text);
}

// Decodes base64 into exactly `size` bytes.
bool decode(std::string_view base64, std::size_t size, std::vector<unsigned char>* out) {
    const std::string text = trimmed(base64);
    // One spare byte: an input that decodes to more than `size` bytes either overruns the buffer
    // and fails, or ends with length size+1, so only an exact length passes.
    out->assign(size + 1, 0);
    std::size_t length = 0;
    // With no ignored characters and no end pointer, the whole trimmed text must be valid base64.
    if (sodium_base642bin(out->data(), out->size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != size)
        return false;
    out->resize(size);
    return true;
}

std::string encode(const unsigned char* data, std::size_t size) {
    // The encoded length counts the terminating nul, which the resize below cuts off.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace

SignatureCheck checkSignature(std::string_view data, std::string_view signature,
                              std::string_view publicKeyBase64) {
    // A blank key is told apart from a malformed one before the library is needed at all.
    if (trimmed(publicKeyBase64).empty()) return SignatureCheck::NoKey;
    std::vector<unsigned char> key;
    if (!ready() || !decode(publicKeyBase64, crypto_sign_PUBLICKEYBYTES, &key)) return SignatureCheck::BadKey;
    // Checked here so the verifier is only handed exactly crypto_sign_BYTES bytes.
    if (signature.size() != crypto_sign_BYTES) return SignatureCheck::BadSignature;
    const int result = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                                   reinterpret_cast<const unsigned char*>(data.data()),
                                                   data.size(), key.data());
    return result == 0 ? SignatureCheck::Valid : SignatureCheck::BadSignature;
}

bool makeSigningKeys(std::string* publicKeyBase64, std::string* secretKeyBase64) {
    if (!ready()) return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    *publicKeyBase64 = encode(pk, sizeof pk);
    *secretKeyBase64 = encode(sk, sizeof sk);
    // Clears the raw secret bytes on the stack once they are encoded; only the base64 copy given
    // to the caller remains.
    sodium_memzero(sk, sizeof sk);
    return true;
}

bool signData(std::string_view data, std::string_view secretKeyBase64, std::string* signature) {
    std::vector<unsigned char> sk;
    if (!ready() || !decode(secretKeyBase64, crypto_sign_SECRETKEYBYTES, &sk)) return false;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         sk.data());
    // The decoded secret key is cleared as soon as the signature is made.
    sodium_memzero(sk.data(), sk.size());
    signature->assign(reinterpret_cast<const char*>(sig), sizeof sig);
    return true;
}

}  // namespace calimor
