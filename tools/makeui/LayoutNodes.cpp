/*
 * Searches a layout's tree depth first, an element before its children, so when two elements share
 * a name the first in document order is found.
 */
#include "tools/makeui/LayoutNodes.h"

namespace makeui {

const plat::XmlNode* Declaring(const plat::XmlNode& node, const std::string& name) {
    const std::string* own = node.IsElement() ? node.Attribute("name") : nullptr;
    if (own != nullptr && *own == name) {
        return &node;
    }
    for (const plat::XmlNode& child : node.children) {
        if (const plat::XmlNode* found = Declaring(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace makeui
