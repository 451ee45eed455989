/*
 * Initialises libsodium once and converts between bytes and lowercase hex.
 */
#include "kernel/Sodium.h"

#include <sodium.h>

#include <cstdlib>

// A function-local static runs sodium_init once, even when several threads make the first call at
// the same time.
void Sodium::ensure() {
    // sodium_init is thread-safe and returns 1 when it already ran; -1 leaves no usable RNG.
    static const int result = sodium_init();
    if (result < 0)
        std::abort();
}

std::string Sodium::toHex(const uint8_t* bytes, size_t size) {
    // The extra byte is for the terminating NUL that sodium_bin2hex writes; pop_back removes it.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

bool Sodium::fromHex(std::string_view text, uint8_t* bytes, size_t size) {
    if (text.size() != size * 2)
        return false;
    size_t written = 0;
    const char* end = nullptr;
    // end must reach the end of the text, so a stray character fails even when the length is
    // right.
    return sodium_hex2bin(bytes, size, text.data(), text.size(), nullptr, &written, &end) == 0 &&
           written == size && end == text.data() + text.size();
}
