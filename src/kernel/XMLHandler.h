#pragma once

#include <functional>
#include <map>

#include "kernel/XMLHandlerBase.h"

// Dispatches each element to the callbacks registered under its name; a name without a
// callback is ignored (its children are still visited). Registering again replaces.
class XMLHandler : public XMLHandlerBase {
public:
    void onElementBegin(const String& name, const XMLAttributes& attributes) override;
    void onElementEnd(const String& name) override;
    void onElementText(const String& name, const String& text) override;

    std::map<String, std::function<void(const XMLAttributes&)>> beginHandlers;
    std::map<String, std::function<void()>> endHandlers;
    std::map<String, std::function<void(const String&)>> textHandlers;
};
