#pragma once

#include <cstdint>
#include <cstdio>

#include "kernel/String.h"

// One status line of the console: redrawn in place on a terminal; elsewhere written as a new
// line when it changed, at most one a second unless forced.
class ConsoleStatusLine {
public:
    ConsoleStatusLine(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void Draw(const String& line, bool force);
    // Ends a line drawn in place, so that what follows starts on a line of its own.
    void End();
    // Removes a line drawn in place (a message about to be shown would repeat it).
    void Clear();

private:
    std::FILE* m_out;
    bool m_terminal;
    String m_lastLine;
    uint64_t m_lastPrintMs = 0;
    bool m_shown = false;
};
