#include "RangeResponse.h"

#include <charconv>
#include <memory>
#include <vector>

#include "platform/Files.h"

namespace {

bool parseNumber(const std::string& text, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// An open file that closes itself when the last piece of its answer is gone. The server
// reads through the system's own files, never a test's stand-in: its threads outlive any
// stand-in a test puts in place while it answers.
class OpenFile {
public:
    explicit OpenFile(platform::FileHandle handle) : m_handle(handle) {}
    ~OpenFile() { platform::systemFiles().close(m_handle, nullptr); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    size_t read(uint64_t offset, char* out, size_t size) {
        uint32_t got = 0;
        if (!platform::systemFiles().readAt(m_handle, offset, out, static_cast<uint32_t>(size),
                                            &got, nullptr))
            return 0;
        return got;
    }

private:
    platform::FileHandle m_handle;
};

}  // namespace

void RangeResponse::takeOverRanges(httplib::Server& server) {
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request object is cpp-httplib's own, not a constant one.
        const_cast<httplib::Request&>(request).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

RangeResponse::Span RangeResponse::select(const httplib::Request& request, uint64_t size) {
    Span whole{200, 0, size};
    std::string header = request.get_header_value("Range");
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') != std::string::npos)
        return whole;
    std::string bounds = header.substr(unit.size());
    size_t dash = bounds.find('-');
    if (dash == std::string::npos)
        return whole;
    std::string from = bounds.substr(0, dash);
    std::string to = bounds.substr(dash + 1);
    uint64_t first = 0;
    uint64_t last = 0;
    if (from.empty()) {
        // The last n bytes.
        if (!parseNumber(to, last) || last == 0 || size == 0)
            return {416, 0, 0};
        first = size > last ? size - last : 0;
        return {206, first, size - first};
    }
    if (!parseNumber(from, first) || (!to.empty() && (!parseNumber(to, last) || last < first)))
        return whole;
    if (first >= size)
        return {416, 0, 0};
    if (to.empty() || last >= size)
        last = size - 1;
    return {206, first, last - first + 1};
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
    if (span.count == 0) {
        response.set_content(std::string(), contentType);
        return;
    }
    auto piece = std::make_shared<std::vector<char>>(kPieceSize);
    uint64_t first = span.first;
    response.set_content_provider(
        span.count, contentType,
        [piece, first, reader](size_t offset, size_t length, httplib::DataSink& sink) {
            size_t want = std::min(length, piece->size());
            size_t got = reader(first + offset, piece->data(), want);
            return got > 0 && sink.write(piece->data(), got);
        });
}

RangeResponse::Reader RangeResponse::openFile(const std::string& path, uint64_t& size) {
    platform::FileHandle handle = platform::systemFiles().open(
        path, platform::Access::Read, platform::Disposition::OpenExisting, nullptr);
    if (handle == platform::kInvalidFile)
        return {};
    auto file = std::make_shared<OpenFile>(handle);
    if (!platform::systemFiles().size(handle, &size, nullptr))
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
    send(response, select(request, size), size, std::move(reader), contentTypeFor(path));
    return true;
}
