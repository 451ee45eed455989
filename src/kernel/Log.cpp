/*
 * Passes an already formatted line to the current Logger's writer; nothing happens when there is
 * no Logger or it holds no writer.
 */
#include "kernel/Log.h"

#include "kernel/Logger.h"

void logNarrow(int level, const std::string& text) {
    if (Logger* logger = Logger::instance()) {
        if (Logger::Writter* writer = logger->writer())
            writer->write(level, text);
    }
}

void logWide(int level, const String& text) {
    if (Logger* logger = Logger::instance()) {
        if (Logger::Writter* writer = logger->writer())
            writer->write(level, text);
    }
}
