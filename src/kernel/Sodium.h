#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// libsodium's one-time set-up and its hex codec, shared by the hash and the key classes.
class Sodium {
public:
    // Initialises libsodium once; safe from any thread, any number of times.
    static void ensure();
    static std::string toHex(const uint8_t* bytes, size_t size);
    // Exactly 2 × size hex digits, nothing else (no blanks, no separators).
    static bool fromHex(std::string_view text, uint8_t* bytes, size_t size);
};
