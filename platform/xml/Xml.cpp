#include "platform/xml/Xml.h"

#include <libxml/SAX2.h>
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

// The value as written, character references and the five predefined entities already
// decoded by the parser. Other entity references are never expanded: a document that
// declares entities is refused, so one left here (an external subset that is not read)
// gives nothing.
std::string AttributeValue(xmlAttrPtr attribute) {
    std::string utf8;
    for (xmlNodePtr c = attribute->children; c != nullptr; c = c->next) {
        if (c->type == XML_TEXT_NODE && c->content != nullptr) {
            utf8 += reinterpret_cast<const char*>(c->content);
        }
    }
    return Utf8ToGbk(utf8);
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
        to.attributes.emplace_back(ToGbk(a->name), AttributeValue(a));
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

// A layout needs no DTD, and an internal subset is where entities that grow a small file
// into a huge value are declared: the parse stops at the DOCTYPE that opens one.
void RefuseInternalSubset(void* context, const xmlChar* name, const xmlChar* externalId,
                          const xmlChar* systemId) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    // Called with the parser after the DOCTYPE's name and external id: a '[' follows when
    // the document has an internal subset.
    if (ctxt->input != nullptr && ctxt->input->cur != nullptr && *ctxt->input->cur == '[') {
        *static_cast<bool*>(ctxt->_private) = true;
        xmlStopParser(ctxt);
        return;
    }
    xmlSAX2InternalSubset(context, name, externalId, systemId);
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
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        return false;
    }
    bool refused = false;
    ctxt->_private = &refused;
    ctxt->sax->internalSubset = RefuseInternalSubset;
    // The bytes are GBK whatever the declaration says. Nothing is fetched, no external DTD
    // is loaded and no entity is substituted (no XML_PARSE_NOENT, XML_PARSE_DTDLOAD).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, gbk.data(), static_cast<int>(gbk.size()), nullptr,
                                      "GBK", options);
    xmlFreeParserCtxt(ctxt);
    if (doc == nullptr) {
        return false;
    }
    if (refused) {
        xmlFreeDoc(doc);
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
