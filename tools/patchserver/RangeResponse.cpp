/*
 * Turns a Range header into spans and streams the chosen bytes through a Reader. selectParts
 * splits the header at commas and hands each trimmed piece to spanOf; a header with one range goes
 * through select instead. sendParts passes a single span to send. For several spans it builds
 * every multipart head in advance and sums the exact body length, then serves heads and file bytes
 * through a content provider that remembers its position in shared walk state. openFile wraps the
 * handle in an OpenFile shared by the reader, so the file stays open while any copy of the
 * provider holds it.
 */
#include "RangeResponse.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace {

// The whole text must be digits: "" fails, "12x" fails on the trailing character, and a value
// beyond uint64_t fails on ec.
bool parseNumber(const std::string& text, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// An open file that closes itself when the last piece of its answer is gone.
class OpenFile {
public:
    explicit OpenFile(platform::FileHandle handle) : m_handle(handle) {}
    ~OpenFile() { platform::files().close(m_handle, nullptr); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    size_t read(uint64_t offset, char* out, size_t size) {
        uint32_t got = 0;
        // Callers ask for at most kPieceSize bytes, so the uint32_t cast keeps the size. A failed
        // read returns 0, which the providers take as the end and close the connection.
        if (!platform::files().readAt(m_handle, offset, out, static_cast<uint32_t>(size), &got,
                                      nullptr))
            return 0;
        return got;
    }

private:
    platform::FileHandle m_handle;
};

// One "a-b", "a-" or "-n" of a Range header; a malformed one gives the whole resource.
RangeResponse::Span spanOf(const std::string& bounds, uint64_t size) {
    // Returned for any piece without a dash and for unparsable or reversed bounds: the client then
    // gets the whole resource with 200.
    RangeResponse::Span whole{200, 0, size};
    size_t dash = bounds.find('-');
    if (dash == std::string::npos)
        return whole;
    std::string from = bounds.substr(0, dash);
    std::string to = bounds.substr(dash + 1);
    uint64_t first = 0;
    uint64_t last = 0;
    // Suffix form: with size 1000, "-300" gives first 700 and count 300, and "-5000" gives first 0
    // and count 1000. "-0", or any suffix on an empty resource, is not satisfiable.
    if (from.empty()) {
        // The last n bytes.
        if (!parseNumber(to, last) || last == 0 || size == 0)
            return {416, 0, 0};
        first = size > last ? size - last : 0;
        return {206, first, size - first};
    }
    // "abc-" or "500-200" falls back to the whole resource rather than 416.
    if (!parseNumber(from, first) || (!to.empty() && (!parseNumber(to, last) || last < first)))
        return whole;
    // With size 1000, "1000-" starts past the last byte (999) and gets 416.
    if (first >= size)
        return {416, 0, 0};
    // An open end or one past the resource is clamped: "900-5000" with size 1000 becomes 900-999,
    // count 100.
    if (to.empty() || last >= size)
        last = size - 1;
    return {206, first, last - first + 1};
}

// One part of a multipart answer: its head (the boundary line before it, and the closing
// one after the last part) and where its bytes lie in the resource.
struct Segment {
    std::string head;
    uint64_t first = 0;
    uint64_t count = 0;
};

std::string makeBoundary() {
    // The atomic counter keeps two boundaries made in the same clock tick on different threads
    // apart; the shift puts it above the clock's fast-changing low bits.
    static std::atomic<uint64_t> serial{0};
    uint64_t seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++serial << 40);
    char text[24];
    // Sixteen hex digits plus the terminator fit in the 24-byte buffer.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(seed));
    return std::string("byteranges-") + text;
}

}  // namespace

void RangeResponse::takeOverRanges(httplib::Server& server) {
    // Emptying the parsed ranges before routing leaves cpp-httplib nothing to apply; Unhandled
    // lets normal routing go on to the handlers.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request object is cpp-httplib's own, not a constant one.
        const_cast<httplib::Request&>(request).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

RangeResponse::Span RangeResponse::select(const httplib::Request& request, uint64_t size) {
    std::string header = request.get_header_value("Range");
    const std::string unit = "bytes=";
    // A missing header reads as empty and fails the prefix test, so a plain GET also gets the
    // whole resource.
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') != std::string::npos)
        return {200, 0, size};
    return spanOf(header.substr(unit.size()), size);
}

std::vector<RangeResponse::Span> RangeResponse::selectParts(const httplib::Request& request,
                                                            uint64_t size) {
    std::string header = request.get_header_value("Range");
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') == std::string::npos)
        return {select(request, size)};
    std::vector<Span> parts;
    size_t asked = 0;
    // The bound is <= so that a piece after a trailing comma is still examined: "bytes=0-1,"
    // yields an empty piece, which spanOf answers with 200 and so the whole resource.
    for (size_t at = unit.size(); at <= header.size();) {
        size_t comma = std::min(header.find(',', at), header.size());
        std::string bounds = header.substr(at, comma - at);
        // Trimming lets "0-99, 200-299" parse; an all-space piece becomes empty, because erasing
        // from npos removes everything.
        bounds.erase(0, bounds.find_first_not_of(' '));
        bounds.erase(bounds.find_last_not_of(' ') + 1);
        Span span = spanOf(bounds, size);
        // A single malformed piece, or a piece past the kMaxParts-th counting those beyond the
        // end, turns the whole answer into 200 for the full resource.
        if (span.status == 200 || ++asked > kMaxParts)
            return {{200, 0, size}};
        // Pieces that answered 416 are dropped; the rest keep the order asked.
        if (span.status == 206)
            parts.push_back(span);
        at = comma + 1;
    }
    if (parts.empty())
        return {{416, 0, 0}};
    // The overlap check sorts a copy, so the parts are still sent in the client's order.
    std::vector<Span> sorted = parts;
    std::sort(sorted.begin(), sorted.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    // "0-99,50-149": 50 < 0 + 100 gives the whole resource; "0-99,100-199" touches without
    // overlapping and is kept.
    for (size_t i = 1; i < sorted.size(); ++i) {
        // Overlapping ranges would send the same bytes twice: the whole resource instead.
        if (sorted[i].first < sorted[i - 1].first + sorted[i - 1].count)
            return {{200, 0, size}};
    }
    return parts;
}

const char* RangeResponse::contentTypeFor(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
    };
    // The first ending that matches wins, and the match is case-sensitive: "a.PNG" is sent as
    // application/octet-stream.
    for (const auto& [ending, type] : kTypes) {
        std::string_view e(ending);
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return type;
    }
    return "application/octet-stream";
}

void RangeResponse::send(httplib::Response& response, const Span& span, uint64_t size,
                         Reader reader, const char* contentType) {
    response.status = span.status;
    response.set_header("Accept-Ranges", "bytes");
    if (span.status == 416) {
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (span.status == 206) {
        response.set_header("Content-Range", "bytes " + std::to_string(span.first) + "-" +
                                                 std::to_string(span.first + span.count - 1) + "/" +
                                                 std::to_string(size));
    }
    // An empty file answered with 200 gets an empty body here rather than a provider of length
    // zero.
    if (span.count == 0) {
        response.set_content(std::string(), contentType);
        return;
    }
    // Shared by the provider's copies, so each call reuses one kPieceSize buffer instead of
    // allocating another.
    auto piece = std::make_shared<std::vector<char>>(kPieceSize);
    uint64_t first = span.first;
    response.set_content_provider(
        span.count, contentType,
        [piece, first, reader](size_t offset, size_t length, httplib::DataSink& sink) {
            // One call sends at most one piece; the library calls again with a larger offset until
            // span.count bytes are out.
            size_t want = std::min(length, piece->size());
            size_t got = reader(first + offset, piece->data(), want);
            return got > 0 && sink.write(piece->data(), got);
        });
}

void RangeResponse::sendParts(httplib::Response& response, const std::vector<Span>& parts,
                              uint64_t size, Reader reader, const char* contentType) {
    if (parts.size() == 1) {
        send(response, parts.front(), size, std::move(reader), contentType);
        return;
    }
    std::string boundary = makeBoundary();
    auto segments = std::make_shared<std::vector<Segment>>();
    uint64_t length = 0;
    for (const Span& part : parts) {
        // Each head opens with CRLF, which ends the previous part's bytes. With boundary B, a part
        // 0-99 of a 1000-byte file gets "\r\n--B\r\nContent-Type: T\r\nContent-Range: bytes
        // 0-99/1000\r\n\r\n".
        std::string head = "\r\n--" + boundary + "\r\nContent-Type: " + contentType +
                           "\r\nContent-Range: bytes " + std::to_string(part.first) + "-" +
                           std::to_string(part.first + part.count - 1) + "/" +
                           std::to_string(size) + "\r\n\r\n";
        // The provider is given this length, so the sum of heads and part sizes must equal exactly
        // the bytes it writes.
        length += head.size() + part.count;
        segments->push_back({std::move(head), part.first, part.count});
    }
    // The closing delimiter is a segment of its own, with a head and no bytes.
    segments->push_back({"\r\n--" + boundary + "--\r\n", 0, 0});
    length += segments->back().head.size();

    response.status = 206;
    response.set_header("Accept-Ranges", "bytes");
    auto piece = std::make_shared<std::vector<char>>(kPieceSize);
    // The provider is asked for the body in order; it walks the segments, sending a head
    // or at most one piece of a part's bytes per call.
    auto walk = std::make_shared<std::pair<size_t, uint64_t>>(0, 0);  // segment, its start
    response.set_content_provider(
        length, "multipart/byteranges; boundary=" + boundary,
        [segments, piece, walk, reader](size_t offset, size_t, httplib::DataSink& sink) {
            auto& [index, start] = *walk;
            while (index < segments->size()) {
                const Segment& segment = (*segments)[index];
                uint64_t end = start + segment.head.size() + segment.count;
                // With 80-byte heads and 100-byte parts, segment 0 ends at 180; offset 200 moves
                // to segment 1 with start 180 and within 20, still inside its head.
                if (offset < end)
                    break;
                start = end;
                ++index;
            }
            if (index == segments->size())
                return false;
            const Segment& segment = (*segments)[index];
            uint64_t within = offset - start;
            if (within < segment.head.size()) {
                // Writes the rest of the head from within and returns; the next call arrives at
                // the first byte of the part.
                return sink.write(segment.head.data() + within, segment.head.size() - within);
            }
            uint64_t done = within - segment.head.size();
            // Capped by both the bytes left in this part and the piece buffer, so a read never
            // runs into the next segment.
            size_t want =
                static_cast<size_t>(std::min<uint64_t>(segment.count - done, piece->size()));
            size_t got = reader(segment.first + done, piece->data(), want);
            return got > 0 && sink.write(piece->data(), got);
        });
}

RangeResponse::Reader RangeResponse::openFile(const std::string& path, uint64_t& size) {
    platform::FileHandle handle = platform::files().open(
        path, platform::Access::Read, platform::Disposition::OpenExisting, nullptr);
    if (handle == platform::kInvalidFile)
        return {};
    // Wrapped before the size query, so that when the query fails, returning {} destroys the only
    // OpenFile and its destructor closes the handle.
    auto file = std::make_shared<OpenFile>(handle);
    if (!platform::files().size(handle, &size, nullptr))
        return {};
    return
        [file](uint64_t offset, char* out, size_t want) { return file->read(offset, out, want); };
}

bool RangeResponse::sendFile(const httplib::Request& request, httplib::Response& response,
                             const std::string& path) {
    uint64_t size = 0;
    Reader reader = openFile(path, size);
    if (!reader)
        return false;
    // Several ranges with one of them beyond the end still give a multipart answer of the
    // remaining parts.
    sendParts(response, selectParts(request, size), size, std::move(reader), contentTypeFor(path));
    return true;
}
