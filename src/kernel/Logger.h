#pragma once

#include <string>

#include "kernel/Singleton.h"
#include "kernel/String.h"

// Forwards log lines to one writer. While no Logger exists, or it holds no writer,
// logging does nothing.
class Logger : public Singleton<Logger> {
public:
    class Writter {
    public:
        virtual ~Writter() = default;
        virtual void write(int level, const String& text) = 0;
        virtual void write(int level, const std::string& text) = 0;
    };

    explicit Logger(Writter* writer) : m_writer(writer) {}
    Writter* writer() const { return m_writer; }

private:
    Writter* m_writer;
};
