#pragma once

#include "kernel/String.h"

// The deployment's web pages (CMake cache variables). VELKA2_NEWS_URL in the environment
// replaces the news page, for tests and the demo.
struct WebPages {
    static String News();
    static String Home();       // "gw"
    static String Register();   // "zc"
    static String Payment();    // "cz"
    static String Wiki();       // "bb"
    static String Community();  // "lt"
};
