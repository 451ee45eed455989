#include "kernel/StrongHash.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "kernel/Sodium.h"

namespace {

// Only an allocation can fail here, and a hash that silently skipped bytes would vouch for
// what it never saw.
void require(bool ok) {
    if (!ok)
        std::abort();
}

// Looked up once: a lookup per hash costs as much as hashing a small record.
const EVP_MD* sha256() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    require(md != nullptr);
    return md;
}

}  // namespace

StrongHash::StrongHash() : m_context(EVP_MD_CTX_new()) {
    require(m_context && EVP_DigestInit_ex2(m_context, sha256(), nullptr) == 1);
}

StrongHash::~StrongHash() {
    EVP_MD_CTX_free(m_context);
}

void StrongHash::update(const void* data, size_t size) {
    require(EVP_DigestUpdate(m_context, data, size) == 1);
}

StrongHash::Digest StrongHash::finish() {
    Digest digest;
    unsigned int length = 0;
    require(EVP_DigestFinal_ex(m_context, digest.data(), &length) == 1 && length == kSize);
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
