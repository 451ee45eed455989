#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Answers GET requests for resources of a known size with byte ranges, one range as a
// plain 206 and several as multipart/byteranges, and streams the body in pieces, never
// holding a whole file in memory.
//
// cpp-httplib applies a Range header on its own, but passes ranges beyond the end to
// the content provider unchecked; takeOverRanges switches that off so that select
// decides instead.
class RangeResponse {
public:
    // The part of a resource an answer carries.
    struct Span {
        int status = 200;  // 200 whole, 206 one range, 416 not satisfiable
        uint64_t first = 0;
        uint64_t count = 0;
    };
    // Reads up to size bytes at offset into out and returns how many it read (at least
    // one while the resource lasts). 0 ends the answer there: the connection is closed.
    using Reader = std::function<size_t(uint64_t offset, char* out, size_t size)>;

    static constexpr size_t kPieceSize = 64 * 1024;
    // More ranges than this in one request are answered with the whole resource.
    static constexpr size_t kMaxParts = 1024;

    // Installs a pre-routing handler that keeps cpp-httplib from applying ranges itself.
    static void takeOverRanges(httplib::Server& server);
    // What to send for the request's Range header (bytes=a-b, a-, -n), when it asks for
    // one range. Several ranges are answered with the whole resource, which HTTP allows.
    static Span select(const httplib::Request& request, uint64_t size);
    // The parts for a Range header, in the order asked: ranges beyond the end left out
    // (none left: one 416 span). A header of one range, a malformed one, ranges that
    // overlap or more than kMaxParts give the single span of select.
    static std::vector<Span> selectParts(const httplib::Request& request, uint64_t size);
    // Sets status, Content-Range and the streaming body of span; 416 gets
    // "Content-Range: bytes */size" and no body.
    static void send(httplib::Response& response, const Span& span, uint64_t size, Reader reader,
                     const char* contentType = "application/octet-stream");
    // The content type for a file name: web pages and their images for the launcher's news
    // page, everything else (packs, lists) as plain bytes.
    static const char* contentTypeFor(const std::string& path);
    // send for one span; a multipart/byteranges answer for several, each part of the type.
    static void sendParts(httplib::Response& response, const std::vector<Span>& parts,
                          uint64_t size, Reader reader,
                          const char* contentType = "application/octet-stream");
    // A reader of the file at path, open until the last copy of the reader is gone, and
    // the file's size; an empty reader when the file cannot be opened.
    static Reader openFile(const std::string& path, uint64_t& size);
    // selectParts and sendParts for the file at path; false when it cannot be opened.
    static bool sendFile(const httplib::Request& request, httplib::Response& response,
                         const std::string& path);
};
