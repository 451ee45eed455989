#include "kernel/StrongHash.h"

#include "kernel/Sodium.h"

StrongHash::StrongHash() {
    Sodium::ensure();
    crypto_generichash_init(&m_state, nullptr, 0, kSize);
}

void StrongHash::update(const void* data, size_t size) {
    crypto_generichash_update(&m_state, static_cast<const unsigned char*>(data), size);
}

StrongHash::Digest StrongHash::finish() {
    Digest digest;
    crypto_generichash_final(&m_state, digest.data(), digest.size());
    return digest;
}

StrongHash::Digest StrongHash::of(const void* data, size_t size) {
    StrongHash hash;
    hash.update(data, size);
    return hash.finish();
}

std::string StrongHash::toHex(const Digest& digest) {
    return Sodium::toHex(digest.data(), digest.size());
}

bool StrongHash::fromHex(std::string_view text, Digest& digest) {
    return Sodium::fromHex(text, digest.data(), digest.size());
}
