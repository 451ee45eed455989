#pragma once

#include "kernel/Stream.h"
#include "kernel/XMLAttributes.h"

// Turns a parsed XML document into element callbacks in document order. Names, attribute
// values and texts are read as code page 936. One thread uses a handler at a time.
class XMLHandlerBase {
public:
    virtual ~XMLHandlerBase() = default;
    virtual void onElementBegin(const String& name, const XMLAttributes& attributes) {}
    virtual void onElementEnd(const String& name) {}
    virtual void onElementText(const String& name, const String& text) {}

    // Reads size() bytes from the stream's position and parses them.
    bool parse(Stream& stream);
    // False, with no callback made, when the text is not a well-formed document.
    bool parse(const char* text);
};
