#pragma once

// Detached Ed25519 signatures of the catalog file. The public key travels as base64 text (a
// setting), the signature as its 64 bytes in a file beside the catalog on the server
// ("<name>.sig"), the secret key as base64 text in a file of its own, kept by whoever signs.

#include <string>
#include <string_view>

namespace calimor {

inline constexpr std::size_t kSignatureSize = 64;

enum class SignatureCheck {
    Valid,
    NoKey,         // no public key set
    BadKey,        // the setting is not a base64 Ed25519 public key
    BadSignature,  // wrong size, or made by another key, or the data differ
};

SignatureCheck checkSignature(std::string_view data, std::string_view signature,
                              std::string_view publicKeyBase64);

// For the signing tool: a new key pair as base64 texts; the detached signature of `data`
// with a base64 secret key (false when the key is not one).
bool makeSigningKeys(std::string* publicKeyBase64, std::string* secretKeyBase64);
bool signData(std::string_view data, std::string_view secretKeyBase64, std::string* signature);

}  // namespace calimor
