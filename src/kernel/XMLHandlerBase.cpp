/*
 * Walks a tinyxml2 document depth-first and turns it into handler callbacks. For each element,
 * begin comes first with its collected attributes, then its children in order, then end. Each
 * non-empty text node is reported under the enclosing element's name. Callbacks start only after
 * the whole text has parsed, and top-level elements are visited in turn.
 */
#include "kernel/XMLHandlerBase.h"

#include <tinyxml2.h>

namespace {

void visit(XMLHandlerBase& handler, const tinyxml2::XMLElement& element) {
    XMLAttributes attributes;
    for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        attributes.set(String::fromAnsi(a->Name()), String::fromAnsi(a->Value()));
    }
    String name = String::fromAnsi(element.Name());
    handler.onElementBegin(name, attributes);
    for (const tinyxml2::XMLNode* child = element.FirstChild(); child;
         child = child->NextSibling()) {
        if (const tinyxml2::XMLElement* e = child->ToElement()) {
            visit(handler, *e);
        } else if (const tinyxml2::XMLText* t = child->ToText()) {
            // An element's text may arrive in several calls, interleaved with its children's
            // callbacks; empty values are skipped.
            if (t->Value() && *t->Value())
                handler.onElementText(name, String::fromAnsi(t->Value()));
        }
    }
    handler.onElementEnd(name);
}

}  // namespace

bool XMLHandlerBase::parse(Stream& stream) {
    std::string text;
    if (!stream.readAll(text))
        return false;
    return parse(text.c_str());
}

bool XMLHandlerBase::parse(const char* text) {
    // Whitespace inside text is kept as written rather than collapsed.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text ? text : "") != tinyxml2::XML_SUCCESS)
        return false;
    for (const tinyxml2::XMLElement* e = document.FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        visit(*this, *e);
    }
    return true;
}
