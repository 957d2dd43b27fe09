// XML documents read into a plain tree: element names, attribute values and texts are
// GBK, whatever the document declares. No network, no DTD, no external entities.
// Whitespace-only text between elements is dropped; every other node keeps its kind.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

enum class XmlKind { Element, Text, CData, Comment, ProcessingInstruction, Other };

struct XmlNode {
    XmlKind kind = XmlKind::Element;
    std::string name; // elements only
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlNode> children;
    // Where the node lies in the document, from 1 (0: unknown); an element's is the line its
    // start tag ends on. Lines past 65535 read as 65535.
    int line = 0;

    // The attribute's value, or null when the element has none of that name.
    const std::string* Attribute(std::string_view attribute) const;
    bool IsElement() const { return kind == XmlKind::Element; }
};

// Parses GBK bytes; false (out untouched) when they are not well-formed XML. out is the
// document element.
bool ParseXml(std::string_view gbk, XmlNode& out);

// Once, on the main thread, before any thread parses.
void InitXml();

} // namespace plat
