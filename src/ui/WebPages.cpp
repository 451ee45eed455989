/*
 * Returns the deployment's fixed page addresses, built in as UTF-8 macros and converted to String;
 * only the news page can be overridden.
 */
#include "ui/WebPages.h"

#include "platform/System.h"

String WebPages::News() {
    std::string news;
    // An environment value, when present, wins over the built-in news page.
    if (platform::system().environment("VELKA2_NEWS_URL", news))
        return String::fromUtf8(news);
    return String::fromUtf8(VELKA2_NEWS_PAGE);
}

String WebPages::Home() {
    return String::fromUtf8(VELKA2_LINK_HOME);
}

String WebPages::Register() {
    return String::fromUtf8(VELKA2_LINK_REGISTER);
}

String WebPages::Payment() {
    return String::fromUtf8(VELKA2_LINK_PAYMENT);
}

String WebPages::Wiki() {
    return String::fromUtf8(VELKA2_LINK_WIKI);
}

String WebPages::Community() {
    return String::fromUtf8(VELKA2_LINK_COMMUNITY);
}
