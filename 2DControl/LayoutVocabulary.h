// The words of the layout format: every element, the attributes it takes, and the child
// elements its control reads for itself. The reader's checker holds layouts against it; what
// a value does is the reader's and the controls' own business.
#pragma once

#include <string_view>
#include <vector>

namespace Ctl2D {

struct LayoutAttribute {
    std::string_view name;
    bool picture = false; // looked up in the current UI folder
};

// Where an element may stand.
enum class LayoutPlace {
    Document, // "Screen", "Tip"
    Control,  // under the document element or a container: the reader's dispatch table
    Effect,   // inside "Effects"
    Part,     // inside the element of a control that reads it itself
};

struct LayoutElement {
    std::string_view name;
    LayoutPlace place = LayoutPlace::Control;
    std::vector<LayoutAttribute> attributes;
    // The reader builds the children itself (containers, "Effects", the document elements);
    // otherwise only `children` may stand inside, read by the control.
    bool readerBuildsChildren = false;
    std::vector<std::string_view> children;

    const LayoutAttribute* Find(std::string_view attribute) const;
};

// Null for a word the format does not have.
const LayoutElement* FindLayoutElement(std::string_view name);

} // namespace Ctl2D
