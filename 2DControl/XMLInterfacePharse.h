// The layout reader: builds the controls and effects an XML layout describes under a
// root window, registering named ones with the UI manager. Layouts are GBK; the reader
// keeps no state between calls but the root it is building under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "system/Rect.h"

namespace plat {
struct XmlNode;
}

namespace Ctl2D {

class CCtlBase;
class CCtlStatic;
class IEffect;

// Told each fault of a layout: an unknown element or attribute, a missing or bad value, a
// picture or tooltip that is not there, a control name used twice. Only checking tools set
// one; line is the element's (see plat::XmlNode::line).
class ILayoutChecker {
public:
    virtual ~ILayoutChecker() = default;
    virtual void Fault(int line, const std::string& message) = 0;
};

class CXMLInterfacePharse {
public:
    // Prepares the XML parser; the UI manager builds the reader on the main thread.
    CXMLInterfacePharse();
    ~CXMLInterfacePharse() = default;
    CXMLInterfacePharse(const CXMLInterfacePharse&) = delete;
    CXMLInterfacePharse& operator=(const CXMLInterfacePharse&) = delete;

    // Builds a "Screen" layout under the root; false when the file cannot be opened or
    // parsed or an element cannot be built (what was built stays in the tree).
    bool CreateScreen(CCtlStatic* root, const char* path);
    // The same from the layout's bytes, already read.
    bool CreateScreenFromText(CCtlStatic* root, std::string_view gbk);
    // Builds the tooltip layout "Tips\<name>" into a new tooltip control. The current UI
    // folder is the same afterwards whatever happens. On false a partly built tooltip may
    // still be handed out: the caller destroys it.
    bool LoadTip(CCtlBase*& tip, const char* name);
    // The same from a "Tip" layout already read; path says where its pictures lie.
    bool CreateTipFromText(CCtlBase*& tip, const char* path, std::string_view gbk);

    // With a checker, a build goes on past each fault, tells the checker and skips what it
    // cannot build; faults inside tooltips that a layout names are left to the check of the
    // tooltip's own file. Without one (the client) nothing is checked.
    void SetChecker(ILayoutChecker* checker) { m_checker = checker; }

    bool CreateChildren(const plat::XmlNode& element, CCtlBase* parent);
    bool CreateEffects(const plat::XmlNode& element, CCtlBase* target);
    // Gathers the scroll controls of the control's subtree into the window's list.
    static void CollectScrollControls(CCtlBase* control, CCtlStatic* window);

private:
    bool CreateChild(const plat::XmlNode& child, CCtlBase* parent);

    CCtlStatic* m_root = nullptr;
    ILayoutChecker* m_checker = nullptr;
};

} // namespace Ctl2D
