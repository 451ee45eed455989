#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The publisher's Ed25519 public key, which every signed list must verify against.
class PublisherKey {
public:
    static constexpr size_t kHexSize = crypto_sign_PUBLICKEYBYTES * 2;
    static constexpr size_t kSignatureHexSize = crypto_sign_BYTES * 2;

    // A key from exactly 64 hex digits; nullopt for anything else.
    static std::optional<PublisherKey> fromHex(std::string_view text);

    // True when signatureText (128 hex digits, trailing blanks and line ends allowed) is this
    // key's detached signature of exactly these bytes.
    bool verify(std::string_view message, std::string_view signatureText) const;
    std::string hex() const;

private:
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> m_key{};
};
