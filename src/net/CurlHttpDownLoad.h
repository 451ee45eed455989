#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/IFileDownload.h"
#include "net/MultipartReader.h"

// The downloader over one libcurl easy handle, bound to one base address. Keeps its
// connection open between downloads (HTTP keep-alive). Failures are reported to the event
// handler's OnHttpError with one line naming the path and the cause, or, without a
// handler, to the debugger output:
//   "download file failed: %s[curl:%d]"              libcurl's error (22: status >= 400,
//                                                     23: the sink refused a block,
//                                                     28: time-out or too slow, 42: abort)
//   "download file failed: %s[statuscode:%d]"        a status outside 200-299 (and not 0)
//   "download file failed: %s[statuscode:%d range:%s]"  an answer to a range request that
//                                                     does not carry the range asked for
//   "download file failed: %s[size:%llu of %u]"      a range answer of the wrong length
//   "download file failed: %s[parts:%s]"             a multipart answer that breaks the
//                                                     format or names a range not asked for
// A server refusing a request for several ranges is no failure: it is logged as
// "ranges refused by %s[statuscode:%d]" and not reported to the handler.
// See IFileDownload for the contract of each operation.
class CurlHttpDownLoad : public IFileDownload {
public:
    static constexpr int32_t kTransferTimeoutSeconds = 1800;
    // A transfer that moves less than 1 byte a second for this long fails.
    static constexpr int32_t kLowSpeedSeconds = 30;

    CurlHttpDownLoad();
    ~CurlHttpDownLoad() override;
    CurlHttpDownLoad(const CurlHttpDownLoad&) = delete;
    CurlHttpDownLoad& operator=(const CurlHttpDownLoad&) = delete;

    void SetEventHandler(IHttpEventHandle* handler) override { m_handler = handler; }
    void SetAbort(bool abort) override { m_abort = abort; }
    bool Connect(const String& baseUrl, uint16_t port) override;
    void Close() override;
    int32_t GetOsErrno() override;
    int32_t GetResponseCode() override;
    String GetPath() override { return m_path; }
    void SetConnectTimeout(int32_t seconds) override { m_connectTimeout = seconds; }
    bool DownloadRange(const String& path, uint32_t pos, uint32_t size, DownloadSink sink,
                       void* context) override;
    bool Download(const String& path, DownloadSink sink, void* context) override;
    RangesResult DownloadRanges(const String& path, const std::vector<ByteRange>& ranges,
                                RangePartSink sink, void* context) override;

    // How long the last transfer waited for its answer after the request went out, and how
    // fast its body then came; what the update's range planning measures the link by.
    struct Timing {
        double waitSeconds = 0;
        double bodySeconds = 0;
        uint64_t bodyBytes = 0;
    };
    Timing LastTiming();

    bool IsAborted() const { return m_abort; }
    // The base address as Connect prepared it.
    const String& GetBaseUrl() const { return m_baseUrl; }
    // The port handed to libcurl: 0 when the address's own (or its scheme's) applies.
    uint16_t GetPort() const { return m_port; }
    const std::string& GetUserAgent() const { return m_userAgent; }
    // Shortens the low-speed time of later connections (kLowSpeedSeconds by default), so
    // that tests of a stalled server need not wait half a minute.
    void SetLowSpeedTime(int32_t seconds) { m_lowSpeedSeconds = seconds; }

private:
    // Why the write callback refused an answer.
    enum class Rejection { None, Answer, Length, Refused, Parts };

    // The range a transfer asks for and what its answer has shown so far.
    struct Transfer {
        bool ranged = false;
        uint64_t first = 0;
        uint32_t size = 0;
        bool checked = false;  // status and range looked at (at the first body byte)
        Rejection rejection = Rejection::None;
        uint64_t delivered = 0;  // bytes the sink took
        std::string contentRange;
        std::string contentType;
        int64_t contentLength = -1;
        // A request for several ranges: what was asked and the reader of the answer.
        const std::vector<ByteRange>* ranges = nullptr;
        RangePartSink partSink = nullptr;
        void* partContext = nullptr;
        std::unique_ptr<MultipartReader> parts;
    };

    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    bool setOptions();
    bool perform(const String& path, DownloadSink sink, void* context);
    // Sets address and range (empty: none) and runs the transfer; false with a report
    // when libcurl refuses an option.
    bool start(const String& path, const std::string& range, CURLcode& code);
    bool acceptParts();
    bool takeBlock(const char* data, size_t size);
    void readHeader(const std::string& line);
    bool answerMatches();
    int32_t readInfo(CURLINFO what);
    void report(const String& message);

    int32_t m_connectTimeout = 10;
    CURL* m_handle = nullptr;
    IHttpEventHandle* m_handler = nullptr;
    String m_baseUrl;
    uint16_t m_port = 0;
    String m_path;
    std::atomic<bool> m_abort{false};
    DownloadSink m_sink = nullptr;
    void* m_context = nullptr;
    char m_errorBuffer[256] = {};
    std::string m_userAgent;
    int32_t m_lowSpeedSeconds = kLowSpeedSeconds;
    std::string m_requestBase;  // m_baseUrl in UTF-8, percent-encoded
    Transfer m_transfer;
};
