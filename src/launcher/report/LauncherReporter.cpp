/*
 * Implements the launcher's Send with one libcurl easy handle per call. Each call builds a GET or
 * POST request, encodes the address, throws the answer away and cleans up the handle before
 * returning libcurl's code. No state is kept between calls.
 */
#include "launcher/report/LauncherReporter.h"

#include <curl/curl.h>

#include "kernel/Log.h"
#include "net/Url.h"

namespace {

size_t discardAnswer(char*, size_t size, size_t count, void*) {
    // Claims every byte as handled; returning less would make libcurl end the transfer with a
    // write error.
    return size * count;
}

std::string formBody(CURL* curl, const std::string& parameters, int encoding) {
    std::string text;
    if (encoding == Reporter::kEncodingAnsi)
        text = String::fromUtf8(parameters).toAnsi();
    else if (encoding == Reporter::kEncodingUtf8)
        text = parameters;
    else
        return {};
    // The whole text is escaped as one value, so "&" and "=" inside it are sent as data, not as
    // separators.
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string body = escaped;
    curl_free(escaped);
    return body;
}

}  // namespace

int LauncherReporter::Send(const std::string& address, const std::string& parameters, int method,
                           int encoding) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        LogErrorA("curl == nullptr");
        return CURLE_FAILED_INIT;
    }
    std::string url;
    std::string body;
    if (method == kPost) {
        LogInfoW(u"Http_Post:%S", String::fromUtf8(parameters));
        url = address;
        body = formBody(curl, parameters, encoding);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so body must live until curl_easy_perform returns; as a
        // local of this call, it does.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    } else {
        LogInfoW(u"Http_Get:%S", String::fromUtf8(parameters));
        url = parameters.empty() ? address : address + "?" + parameters;
    }
    url = Url::encode(url, true);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Like every download: a report goes over HTTP, never to a file or another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardAnswer);
    // Keeps libcurl from using signals for its timeout, as is needed when several threads use
    // libcurl.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc;
}
