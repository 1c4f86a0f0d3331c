#pragma once

#include "platform/XmlAttributes.h"

#include <QByteArrayView>

#include <string_view>

// An event-driven XML parser (expat) with namespaces and external entities off. A document type
// declaration stops the parse: no reply of ours has one, and entity tricks must not cost memory. So does an
// element nested deeper than any document of ours goes: each open level costs memory and a handler's work.
class XmlEventParser {
public:
    // Levels of elements, the root being 1. Replies go five deep.
    static constexpr int maximumDepth = 32;

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
        virtual void endElement(std::string_view name) { (void)name; }
    };

    // Parses the whole document; answers false at the first fault, an element too deep included. Elements
    // reported before the fault keep their effect.
    static bool parse(QByteArrayView document, Handler& handler);
};
