#pragma once

#include "platform/XmlAttributes.h"

#include <QByteArrayView>

#include <string_view>

// An event-driven XML parser (expat) with namespaces and external entities off. A document type
// declaration stops the parse: no reply of ours has one, and entity tricks must not cost memory.
class XmlEventParser {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
        virtual void endElement(std::string_view name) { (void)name; }
    };

    // Parses the whole document; answers false at the first fault. Elements reported before the fault
    // keep their effect.
    static bool parse(QByteArrayView document, Handler& handler);
};
