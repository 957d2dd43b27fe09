#include "platform/xml/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

#include "platform/text/Gbk.h"

namespace plat {

namespace {

std::string ToGbk(const xmlChar* text) {
    return text != nullptr ? Utf8ToGbk(reinterpret_cast<const char*>(text)) : std::string();
}

bool IsBlank(const xmlChar* text) {
    for (const xmlChar* p = text; p != nullptr && *p != 0; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            return false;
        }
    }
    return true;
}

int LineOf(xmlNodePtr node) {
    const long line = xmlGetLineNo(node);
    return line > 0 ? static_cast<int>(line) : 0;
}

void CopyElement(xmlNodePtr from, XmlNode& to) {
    to.kind = XmlKind::Element;
    to.line = LineOf(from);
    to.name = ToGbk(from->name);
    for (xmlAttrPtr a = from->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeListGetString(from->doc, a->children, 1);
        to.attributes.emplace_back(ToGbk(a->name), ToGbk(value));
        xmlFree(value);
    }
    for (xmlNodePtr c = from->children; c != nullptr; c = c->next) {
        XmlNode child;
        switch (c->type) {
        case XML_ELEMENT_NODE:
            CopyElement(c, child);
            break;
        case XML_TEXT_NODE:
            if (IsBlank(c->content)) {
                continue;
            }
            child.kind = XmlKind::Text;
            break;
        case XML_CDATA_SECTION_NODE:
            child.kind = XmlKind::CData;
            break;
        case XML_COMMENT_NODE:
            child.kind = XmlKind::Comment;
            break;
        case XML_PI_NODE:
            child.kind = XmlKind::ProcessingInstruction;
            break;
        default:
            child.kind = XmlKind::Other;
            break;
        }
        child.line = LineOf(c);
        to.children.push_back(std::move(child));
    }
}

} // namespace

const std::string* XmlNode::Attribute(std::string_view attribute) const {
    for (const auto& [name, value] : attributes) {
        if (name == attribute) {
            return &value;
        }
    }
    return nullptr;
}

void InitXml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool ParseXml(std::string_view gbk, XmlNode& out) {
    InitXml();
    if (gbk.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // The bytes are GBK whatever the declaration says; nothing is fetched or expanded.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlReadMemory(gbk.data(), static_cast<int>(gbk.size()), nullptr, "GBK", options);
    if (doc == nullptr) {
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    bool ok = root != nullptr;
    if (ok) {
        XmlNode tree;
        CopyElement(root, tree);
        out = std::move(tree);
    }
    xmlFreeDoc(doc);
    return ok;
}

} // namespace plat
