/*
 * Holds a 32-byte public key decoded from hex and checks detached Ed25519 signatures with it
 * through libsodium.
 */
#include "kernel/PublisherKey.h"

#include "kernel/Sodium.h"

std::optional<PublisherKey> PublisherKey::fromHex(std::string_view text) {
    Sodium::ensure();
    PublisherKey key;
    if (!Sodium::fromHex(text, key.m_key.data(), key.m_key.size()))
        return std::nullopt;
    return key;
}

bool PublisherKey::verify(std::string_view message, std::string_view signatureText) const {
    // Only trailing blanks and line ends are dropped; leading ones make the hex decode fail.
    while (!signatureText.empty() &&
           std::string_view(" \t\r\n").find(signatureText.back()) != std::string_view::npos) {
        signatureText.remove_suffix(1);
    }
    std::array<uint8_t, crypto_sign_BYTES> signature;
    if (!Sodium::fromHex(signatureText, signature.data(), signature.size()))
        return false;
    // libsodium returns 0 only for a valid signature over exactly these message bytes.
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), m_key.data()) == 0;
}

std::string PublisherKey::hex() const {
    return Sodium::toHex(m_key.data(), m_key.size());
}
