#include "net/DownloadText.h"

#include "net/IFileDownload.h"

namespace {

struct TextSink {
    std::string text;
    size_t limit;
};

bool appendToText(const void* data, uint32_t size, void* context) {
    auto* sink = static_cast<TextSink*>(context);
    if (sink->text.size() + size > sink->limit)
        return false;
    sink->text.append(static_cast<const char*>(data), size);
    return true;
}

}  // namespace

bool downloadText(IFileDownload& downloader, const String& path, size_t limit, std::string& text) {
    TextSink sink{std::string(), limit};
    if (!downloader.Download(path, appendToText, &sink))
        return false;
    text = std::move(sink.text);
    return true;
}
