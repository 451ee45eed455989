/*
 * Dispatches element begin, end and text events by element name to handlers held in three maps.
 * For each event, an element whose name has no handler in that map is ignored.
 */
#include "kernel/XMLHandler.h"

void XMLHandler::onElementBegin(const String& name, const XMLAttributes& attributes) {
    auto it = beginHandlers.find(name);
    if (it != beginHandlers.end())
        it->second(attributes);
}

void XMLHandler::onElementEnd(const String& name) {
    auto it = endHandlers.find(name);
    if (it != endHandlers.end())
        it->second();
}

void XMLHandler::onElementText(const String& name, const String& text) {
    auto it = textHandlers.find(name);
    if (it != textHandlers.end())
        it->second(text);
}
