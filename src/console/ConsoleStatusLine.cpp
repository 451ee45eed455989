/*
 * Keeps one console status line: on a terminal Draw rewrites it in place with a carriage return
 * and erase-to-end-of-line, otherwise it appends changed lines at most once a second; End and
 * Clear close or erase an in-place line before other output.
 */
#include "console/ConsoleStatusLine.h"

#include <string>

#include "platform/Clock.h"

namespace {

constexpr uint64_t kPlainLineEveryMs = 1000;

}  // namespace

void ConsoleStatusLine::Draw(const String& line, bool force) {
    uint64_t now = platform::clock().monotonicMs();
    if (m_terminal) {
        std::string text = (u"\r" + line + u"\x1b[K").toUtf8();
        std::fputs(text.c_str(), m_out);
        m_shown = true;
    } else if (line != m_lastLine && (force || now - m_lastPrintMs >= kPlainLineEveryMs)) {
        std::string text = (line + u"\n").toUtf8();
        std::fputs(text.c_str(), m_out);
        m_lastPrintMs = now;
        m_lastLine = line;
    }
    std::fflush(m_out);
}

void ConsoleStatusLine::Clear() {
    if (m_shown)
        std::fputs("\r\x1b[K", m_out);
    m_shown = false;
    std::fflush(m_out);
}

void ConsoleStatusLine::End() {
    if (m_shown)
        std::fputs("\n", m_out);
    m_shown = false;
}
