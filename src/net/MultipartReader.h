#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/ByteRange.h"

// Reads a multipart/byteranges body as it arrives, in blocks of any size, and hands each
// part's bytes to the sink as soon as they come. Every part must name, in its
// Content-Range, one of the ranges asked for that has not arrived yet; parts may come in
// any order. Memory stays small whatever the body's size: only a part's head is held.
class MultipartReader {
public:
    // Reads the boundary out of a Content-Type value ("multipart/byteranges;
    // boundary=..."); empty when the value is of another type or names none.
    static std::string boundaryOf(std::string_view contentType);

    MultipartReader(std::string boundary, const std::vector<ByteRange>& ranges, RangePartSink sink,
                    void* context);

    // False when the body breaks the format, names a range not asked for (or one twice),
    // or the sink refused a block; the reader then takes nothing more.
    bool feed(const char* data, size_t size);
    // Every range arrived whole.
    bool complete() const { return m_received == m_ranges.size(); }
    // Why feed failed, for the log.
    const std::string& error() const { return m_error; }

private:
    enum class State { Preamble, Head, Body, AfterBody, Epilogue, Broken };

    bool takeLine(std::string_view line);
    bool startPart();
    bool fail(std::string why);

    std::string m_delimiter;  // "--" + boundary
    const std::vector<ByteRange>& m_ranges;
    RangePartSink m_sink;
    void* m_context;
    std::vector<bool> m_arrived;
    size_t m_received = 0;
    State m_state = State::Preamble;
    std::string m_line;          // the unfinished line outside a part's body
    std::string m_contentRange;  // of the part whose head is being read
    size_t m_part = 0;           // index of the range the current body belongs to
    uint64_t m_left = 0;         // bytes of the current body still to come
    std::string m_error;
};
