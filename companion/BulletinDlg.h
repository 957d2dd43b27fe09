// TEMPORARY: the least bulletin strip. It records what the core gives it until the real
// strip replaces this file.
#pragma once

#include <string>
#include <vector>

class CBulletinDlg {
public:
    void SetText(const char* textGbk) { texts.emplace_back(textGbk != nullptr ? textGbk : ""); }
    void ShowWindow(bool show) { shown = show; }

    std::vector<std::string> texts;
    bool shown = false;
};
