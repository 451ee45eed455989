#pragma once

// libcurl's process-wide set-up. Without it libcurl initialises itself on the first
// handle, which is not thread-safe when several download threads start at once. Every
// user of libcurl calls ensure before its first libcurl call (CurlHttpDownLoad does so in
// its constructor); the program's entry calls it once before starting any thread.
class CurlGlobal {
public:
    // Runs curl_global_init on the first call, in a thread-safe way; the matching
    // curl_global_cleanup runs at process exit. False when libcurl could not initialise.
    static bool ensure();

private:
    CurlGlobal();
    ~CurlGlobal();

    bool m_ok;
};
