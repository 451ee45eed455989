/*
 * Converts text between UTF-8, CP936 bytes and UTF-16 through iconv. Each public function turns
 * its UTF-16 side into little-endian bytes, or back, around a call to convert. convert takes a
 * cached converter for the pair of charset names on the calling thread and writes "?" for any unit
 * it cannot convert. Converters are reset after each use, so later calls on the same thread start
 * from a clean state.
 */
#include <iconv.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/CodePage.h"

namespace platform {

namespace {

// One converter per thread and direction: opening one costs far more than a short line.
iconv_t converter(const char* to, const char* from) {
    struct Cached {
        std::string to, from;
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
        ~Cached() { ::iconv_close(cd); }
    };
    // Keyed by the two names. A failed iconv_open is not stored, so it is tried again on the next
    // call. Each thread's converters are closed when that thread ends.
    thread_local std::vector<std::unique_ptr<Cached>> cache;
    for (const auto& c : cache) {
        if (c->to == to && c->from == from)
            return c->cd;
    }
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return cd;
    auto entry = std::make_unique<Cached>();
    entry->to = to;
    entry->from = from;
    entry->cd = cd;
    cache.push_back(std::move(entry));
    return cd;
}

// Converts with iconv, turning every input unit that cannot be converted into "?", so a
// name or a log line is never cut short. unitBytes is the input's unit size (1 or 2).
std::string convert(const char* to, const char* from, const char* data, size_t bytes,
                    size_t unitBytes, const char* question, size_t questionBytes) {
    std::string out;
    if (bytes == 0)
        return out;
    iconv_t cd = converter(to, from);
    // A charset pair iconv cannot open gives an empty result, the same as empty input.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    // Starts at twice the input plus slack, so 10 input bytes get 36 output bytes; E2BIG doubles
    // the buffer.
    out.resize(bytes * 2 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = bytes;
    size_t used = 0;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t r = ::iconv(cd, &in, &inLeft, &dst, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: one unit cannot be converted; replace it and go on.
        size_t skip = inLeft < unitBytes ? inLeft : unitBytes;
        in += skip;
        inLeft -= skip;
        // Doubling once is enough here, because the buffer is never under 18 bytes and a
        // replacement takes at most 2.
        if (out.size() - used < questionBytes)
            out.resize(out.size() * 2);
        out.replace(used, questionBytes, question, questionBytes);
        used += questionBytes;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Drops the unused tail. The reset that follows leaves the cached converter in its initial
    // state for the next call on this thread.
    out.resize(used);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return out;
}

std::u16string bytesToUnits(const std::string& bytes) {
    // An odd final byte cannot form a unit and is dropped.
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string unitsToBytes(std::u16string_view units) {
    std::string out(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Low byte first, the order UTF-16LE expects and bytesToUnits reads back.
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return out;
}

// "?" as one UTF-16LE unit.
const char kQuestion16[2] = {'?', '\0'};

}  // namespace

std::u16string ansiToUtf16(std::string_view gbk) {
    return bytesToUnits(convert("UTF-16LE", "CP936", gbk.data(), gbk.size(), 1, kQuestion16, 2));
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    return bytesToUnits(convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), 1, kQuestion16, 2));
}

std::string utf16ToAnsi(std::u16string_view text) {
    std::string bytes = unitsToBytes(text);
    return convert("CP936", "UTF-16LE", bytes.data(), bytes.size(), 2, "?", 1);
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string bytes = unitsToBytes(text);
    return convert("UTF-8", "UTF-16LE", bytes.data(), bytes.size(), 2, "?", 1);
}

}  // namespace platform
