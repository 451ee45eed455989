#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// SHA-256: the content hash that proves bytes came from the publisher, where a CRC-32 only
// proves they were not damaged by chance. OpenSSL's, which uses the processor's SHA
// instructions where there are any: there it hashes about as fast as zlib computes a CRC-32.
// Feed bytes in any pieces.
class StrongHash {
public:
    static constexpr size_t kSize = 32;
    using Digest = std::array<uint8_t, kSize>;

    StrongHash();
    ~StrongHash();
    StrongHash(const StrongHash&) = delete;
    StrongHash& operator=(const StrongHash&) = delete;

    void update(const void* data, size_t size);
    Digest finish();

    static Digest of(const void* data, size_t size);
    static Digest of(std::string_view bytes) { return of(bytes.data(), bytes.size()); }
    // Lower-case hex, 64 characters.
    static std::string toHex(const Digest& digest);
    // Exactly 64 hex digits; false for anything else.
    static bool fromHex(std::string_view text, Digest& digest);

private:
    evp_md_ctx_st* m_context;
};
