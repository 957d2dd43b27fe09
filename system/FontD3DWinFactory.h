// Makes the font manager's fonts.
#pragma once

class CFont;

class CFontD3DWinFactory {
public:
    virtual ~CFontD3DWinFactory() = default;
    // A new font, not yet created.
    virtual CFont* NewFont();
};
