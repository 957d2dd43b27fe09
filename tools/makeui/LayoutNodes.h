// What the layout checks read off a layout's tree: the element that declares a control.
#pragma once

#include <string>

#include "platform/xml/Xml.h"

namespace makeui {

// The element that declares the named control, null when none does.
const plat::XmlNode* Declaring(const plat::XmlNode& node, const std::string& name);

} // namespace makeui
