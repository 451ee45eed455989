/*
 * Parses a multipart/byteranges body as a state machine fed blocks of any size. feed splits text
 * outside bodies into lines, held in m_line until complete, and passes each to takeLine. A blank
 * line after a head calls startPart, which matches the Content-Range to a range not yet arrived
 * and switches to Body; there bytes go straight to the sink until the range's size is counted
 * down. fail records the reason and sets Broken, after which feed refuses everything. The ranges
 * vector is held by reference and must outlive the reader.
 */
#include "net/MultipartReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "net/HttpHeader.h"

namespace {
// Longest line accepted outside a part's body: heads are a few short lines.
constexpr size_t kMaxLine = 4096;
}  // namespace

std::string MultipartReader::boundaryOf(std::string_view contentType) {
    constexpr std::string_view kType = "multipart/byteranges";
    if (contentType.size() < kType.size())
        return {};
    for (size_t i = 0; i < kType.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(contentType[i])) != kType[i])
            return {};
    }
    size_t at = contentType.find("boundary=");
    if (at == std::string_view::npos)
        return {};
    std::string_view value = contentType.substr(at + 9);
    if (value.starts_with('"')) {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        // An absent ';' or ' ' gives npos, so the minimum is the first one present, or the rest of
        // the value when neither is.
        value = value.substr(0, std::min(value.find(';'), value.find(' ')));
    }
    return std::string(value);
}

MultipartReader::MultipartReader(std::string boundary, const std::vector<ByteRange>& ranges,
                                 RangePartSink sink, void* context)
    : m_delimiter("--" + std::move(boundary)),
      m_ranges(ranges),
      m_sink(sink),
      m_context(context),
      m_arrived(ranges.size(), false) {}

bool MultipartReader::feed(const char* data, size_t size) {
    while (size > 0) {
        if (m_state == State::Broken)
            return false;
        if (m_state == State::Epilogue)
            return true;
        if (m_state == State::Body) {
            // A block may hold the end of one body and the start of the next line, so at most
            // m_left bytes go to the sink.
            auto n = static_cast<uint32_t>(std::min<uint64_t>(m_left, size));
            if (!m_sink(m_part, data, n, m_context))
                return fail("the receiver refused a block");
            data += n;
            size -= n;
            m_left -= n;
            if (m_left == 0) {
                m_arrived[m_part] = true;
                ++m_received;
                m_state = State::AfterBody;
            }
            continue;
        }
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        size_t take = end ? static_cast<size_t>(end - data) + 1 : size;
        // Caps the held line, so a stream without line ends cannot grow memory without bound.
        if (m_line.size() + take > kMaxLine)
            return fail("a line of the multipart head is too long");
        m_line.append(data, take);
        data += take;
        size -= take;
        if (!end)
            continue;
        std::string_view line = m_line;
        // Trailing whitespace, including the CR of a CRLF, is dropped before the line is compared
        // with the delimiter.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        bool ok = takeLine(line);
        m_line.clear();
        if (!ok)
            return false;
    }
    return m_state != State::Broken;
}

bool MultipartReader::takeLine(std::string_view line) {
    bool delimiter = line == m_delimiter;
    // "--boundary--" closes the body; whatever follows it, in Epilogue, is ignored.
    bool closing = line.size() == m_delimiter.size() + 2 && line.starts_with(m_delimiter) &&
                   line.ends_with("--");
    switch (m_state) {
        case State::Preamble:
            if (delimiter)
                m_state = State::Head;
            else if (closing)
                m_state = State::Epilogue;
            return true;  // text before the first part is ignored
        case State::Head:
            if (line.empty())
                return startPart();
            if (std::string_view value = HttpHeader::value(line, "content-range"); !value.empty())
                m_contentRange = value;
            return true;
        case State::AfterBody:
            if (delimiter)
                m_state = State::Head;
            else if (closing)
                m_state = State::Epilogue;
            else if (!line.empty())
                return fail("no boundary after a part");
            return true;
        default:
            return true;
    }
}

bool MultipartReader::startPart() {
    uint64_t first = 0;
    uint64_t last = 0;
    if (!HttpHeader::parseContentRange(m_contentRange, first, last))
        return fail("a part without a Content-Range: " + m_contentRange);
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        // Only ranges not yet arrived match, so a part repeating a range fails.
        if (!m_arrived[i] && m_ranges[i].first == first && m_ranges[i].last() == last) {
            m_part = i;
            m_left = m_ranges[i].size;
            m_contentRange.clear();
            m_state = State::Body;
            return true;
        }
    }
    return fail("a part names a range not asked for: " + m_contentRange);
}

bool MultipartReader::fail(std::string why) {
    m_error = std::move(why);
    m_state = State::Broken;
    return false;
}
