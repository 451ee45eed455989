/*
 * Creates or loads a 64-byte Ed25519 secret key, whose second half is the public key, and signs
 * with it; hex is its only text form in or out. Loading proves that the two halves match, and
 * every copy wipes its bytes when destroyed.
 */
#include "kernel/SigningKey.h"

#include "kernel/Sodium.h"

SigningKey SigningKey::generate() {
    Sodium::ensure();
    SigningKey key;
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey;
    // The public key is dropped here because the secret key already carries it; publicHex extracts
    // it again.
    crypto_sign_keypair(publicKey.data(), key.m_secret.data());
    return key;
}

std::optional<SigningKey> SigningKey::fromHex(std::string_view text) {
    Sodium::ensure();
    SigningKey key;
    if (!Sodium::fromHex(text, key.m_secret.data(), key.m_secret.size()))
        return std::nullopt;
    // The secret key carries its public half; a damaged file would sign with a key nobody
    // can verify, so it is refused here rather than discovered by every player.
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed;
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey;
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> rebuilt;
    crypto_sign_ed25519_sk_to_seed(seed.data(), key.m_secret.data());
    // Regenerating the key pair from the 32-byte seed must reproduce all 64 bytes; otherwise the
    // stored public half does not belong to the secret.
    crypto_sign_seed_keypair(publicKey.data(), rebuilt.data(), seed.data());
    bool consistent = sodium_memcmp(rebuilt.data(), key.m_secret.data(), rebuilt.size()) == 0;
    // The temporaries hold key material too, so they are wiped before either return.
    sodium_memzero(seed.data(), seed.size());
    sodium_memzero(rebuilt.data(), rebuilt.size());
    if (!consistent)
        return std::nullopt;
    return key;
}

SigningKey::~SigningKey() {
    sodium_memzero(m_secret.data(), m_secret.size());
}

std::string SigningKey::sign(std::string_view message) const {
    std::array<uint8_t, crypto_sign_BYTES> signature;
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         m_secret.data());
    return Sodium::toHex(signature.data(), signature.size());
}

std::string SigningKey::secretHex() const {
    return Sodium::toHex(m_secret.data(), m_secret.size());
}

std::string SigningKey::publicHex() const {
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey;
    crypto_sign_ed25519_sk_to_pk(publicKey.data(), m_secret.data());
    return Sodium::toHex(publicKey.data(), publicKey.size());
}
