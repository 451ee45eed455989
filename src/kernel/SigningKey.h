#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The publisher's Ed25519 secret key, for the operator's tools only: it signs lists and never
// leaves the machine it was made on. Wiped from memory when destroyed.
class SigningKey {
public:
    static constexpr size_t kHexSize = crypto_sign_SECRETKEYBYTES * 2;

    static SigningKey generate();
    // A key from exactly 128 hex digits (as secretHex writes it); nullopt for anything else
    // or for a text whose public half does not belong to its secret half.
    static std::optional<SigningKey> fromHex(std::string_view text);

    ~SigningKey();
    SigningKey(const SigningKey& other) = default;
    SigningKey& operator=(const SigningKey& other) = default;

    // The detached signature of message, as 128 hex digits.
    std::string sign(std::string_view message) const;
    std::string secretHex() const;
    std::string publicHex() const;

private:
    SigningKey() = default;

    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> m_secret{};
};
