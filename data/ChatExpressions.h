// Chat expressions: the table of commands ("/开始") with their small and large animations,
// and the finder that turns a text's commands into expression hits.
#pragma once

#include <string>
#include <vector>

namespace Ctl2D {
class CCtlStatic;
}

// One expression found in a text. The hit owns its animation control (constructed, not
// created); callers release it with ReleaseAnim before deleting the hit.
struct CExpressionHit {
    CExpressionHit();
    ~CExpressionHit();
    CExpressionHit(const CExpressionHit&) = delete;
    CExpressionHit& operator=(const CExpressionHit&) = delete;

    void ReleaseAnim();

    std::string name; // the small animation, e.g. "S_Expression2.an" (at most 249 bytes)
    int first = 0;    // byte position of the command's first character
    int last = 0;     // and of its last
    Ctl2D::CCtlStatic* anim = nullptr;
    int elapse = 200; // step time of the animation
    int line = 0;     // the layout line it falls on (written by the label)
};
