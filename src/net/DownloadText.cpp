/*
 * Collects a whole download into a string capped at limit bytes. The sink fills a local TextSink,
 * and its overflowed flag tells a limit breach, which is logged, apart from other failures; the
 * caller's text is replaced only on success.
 */
#include "net/DownloadText.h"

#include "kernel/Log.h"
#include "net/IFileDownload.h"

namespace {

struct TextSink {
    std::string text;
    size_t limit;
    bool overflowed = false;
};

bool appendToText(const void* data, uint32_t size, void* context) {
    auto* sink = static_cast<TextSink*>(context);
    // text.size() never passes limit, so the subtraction cannot wrap; e.g. with limit 10 and 7
    // bytes held, a 4-byte block is refused.
    if (size > sink->limit - sink->text.size()) {
        sink->overflowed = true;
        return false;
    }
    sink->text.append(static_cast<const char*>(data), size);
    return true;
}

}  // namespace

bool downloadText(IFileDownload& downloader, const String& path, size_t limit, std::string& text) {
    TextSink sink{std::string(), limit};
    if (!downloader.Download(path, appendToText, &sink)) {
        if (sink.overflowed)
            LogErrorW(u"%s passes its limit of %llu bytes", path,
                      static_cast<unsigned long long>(limit));
        return false;
    }
    text = std::move(sink.text);
    return true;
}
