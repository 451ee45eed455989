/*
 * Keeps libcurl's process-wide initialisation in a function-local static, so curl_global_init runs
 * once on the first ensure and curl_global_cleanup at static destruction.
 */
#include "net/CurlGlobal.h"

#include <curl/curl.h>

#include "kernel/Log.h"

CurlGlobal::CurlGlobal() {
    LogInfoW(u"curl 全局初始化\n");
    m_ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    if (!m_ok)
        LogErrorW(u"curl global init failed");
}

CurlGlobal::~CurlGlobal() {
    if (!m_ok)
        return;
    LogInfoW(u"curl 全局清理\n");
    curl_global_cleanup();
}

bool CurlGlobal::ensure() {
    static CurlGlobal global;
    return global.m_ok;
}
