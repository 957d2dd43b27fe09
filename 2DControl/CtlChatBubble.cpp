/*
 * Runs a chat bubble: an input edit in a picture that grows with the text, and a chain of message
 * bubbles that hang one from the next. A key press travels from OnInput through list 0 to
 * OnKeyCommand, which opens the input, or on Enter sends the text and may add it to the chain. One
 * size index, chosen by laying the text out, selects the picture, the text rectangle and the mask,
 * for typed text and messages alike. The frame step takes the newest bubble away after each
 * lifetime and then moves the whole group onto the screen. The picture folder must be set before
 * Create, which loads from it and counts the bubble as a user; the last user to go unloads it.
 */
#include "2DControl/CtlChatBubble.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/ExpressionLines.h"
#include "ZorUIMgr.h"
#include "data/ChatExpressions.h"
#include "data/ChatMgr.h"
#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

// The input edit's text rectangle inside the bubble picture, by size; lines of 16 pixels.
constexpr RECT kTextRects[CCtlChatBubble::kSizes] = {
    {63, 48, 109, 64}, {59, 48, 114, 64}, {54, 48, 118, 64}, {50, 48, 122, 64},
    {45, 48, 127, 64}, {42, 48, 132, 64}, {37, 48, 137, 64}, {32, 46, 141, 62},
    {39, 41, 134, 73}, {29, 40, 144, 72}, {19, 40, 156, 72},
};
// Gives the lines a text rectangle holds: those 16 high hold one, the last three, 32 high, hold
// two.
constexpr int32_t kLineHeight = 16;
constexpr int32_t kExpressionWidth = CCtlLabel::kExpressionSize;

// Scan codes of the keys the bubble reacts to.
constexpr uint32_t kEsc = 1, kEnter = 28, kPadEnter = 156;
constexpr uint32_t kUp = 200, kLeft = 203, kRight = 205, kDown = 208;

// Indexes start at 0 but the picture files at 1: prefix T with index 0 gives T1.an.
std::string Numbered(const char* prefix, int index) {
    return std::string(prefix) + std::to_string(index + 1) + ".an";
}

// Switches the global UI folder for the length of a block, so that plain picture names resolve in
// the bubble's folder. The destructor puts the old one back on early returns too.
class UIFolderScope {
public:
    explicit UIFolderScope(const std::string& folder) : m_saved(GetCurrentUIFolder()) {
        SetCurrentUIFolder(folder);
    }
    ~UIFolderScope() { SetCurrentUIFolder(m_saved); }
    UIFolderScope(const UIFolderScope&) = delete;
    UIFolderScope& operator=(const UIFolderScope&) = delete;

private:
    std::string m_saved;
};

// The label buttons select the UI archive for their pictures; the caller's selection
// (a room loading its avatars, say) comes back afterwards.
class ArcScope {
public:
    // Nothing is selected here; the scope only remembers what to put back after the code inside it
    // has changed the selection.
    ArcScope() : m_saved(GetCurrentArc()) {}
    ~ArcScope() {
        if (m_saved.empty()) {
            ClearCurrentArc();
        } else {
            SetCurrentArc(m_saved.c_str());
        }
    }
    ArcScope(const ArcScope&) = delete;
    ArcScope& operator=(const ArcScope&) = delete;

private:
    std::string m_saved;
};

// A child that failed to be created is not under anyone yet: ours to free.
void DropUnplaced(CCtlBase* control) {
    if (control->GetParent() == nullptr) {
        delete control;
    }
}

// The control is unlinked from its parent and its next sibling before the delete, so neither link
// is still in place when its destructor runs.
void DeleteChild(CCtlBase* child) {
    child->Detach();
    child->SetNextSibling(nullptr);
    delete child;
}

// The bubbles of every place share one picture folder: it stays loaded while any is alive.
std::mutex g_folderLock;
// Guarded by g_folderLock and keyed by UIPicKey. An entry is erased when its count reaches zero,
// so a folder that is not listed has no users.
std::map<std::string, int32_t> g_folderUsers;

// The chat expressions of a text, freed on every way out.
class ExpressionHits {
public:
    explicit ExpressionHits(const char* text) { CChatMgr::FindExpressions(text, &m_hits); }
    ~ExpressionHits() {
        for (CExpressionHit* hit : m_hits) {
            hit->ReleaseAnim();
            delete hit;
        }
    }
    // Each hit has one owner; a copy would release and delete the same hits twice.
    ExpressionHits(const ExpressionHits&) = delete;
    ExpressionHits& operator=(const ExpressionHits&) = delete;
    const std::vector<CExpressionHit*>& Get() const { return m_hits; }

private:
    std::vector<CExpressionHit*> m_hits;
};

// Digits and punctuation count as Latin as well: any single byte that is not a blank. The cast
// matters because char may be signed, and a byte from 0x80 up would then compare as negative.
bool IsLatin(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && b != ' ' && b != '\t' && b != '\n' && b != '\r';
}

// The width of the Latin word at from in the whole text (up to an expression, which the
// layout keeps apart), measured as the layout measures it: a character at a time.
int32_t LatinWidth(uint32_t font, const std::string& text, std::size_t from,
                   const std::vector<CExpressionHit*>& hits) {
    std::size_t end = from;
    while (end < text.size() && IsLatin(text[end])) {
        ++end;
    }
    // The word ends where an expression begins: for a word from 4 to 12 with an expression at 9,
    // only 4 to 9 is measured.
    for (const CExpressionHit* hit : hits) {
        const auto first = static_cast<std::size_t>(hit->first);
        if (first >= from && first < end) {
            end = first;
        }
    }
    int32_t width = 0;
    for (std::size_t i = from; i < end; ++i) {
        width += TextWidth(font, text.c_str() + i, 1);
    }
    return width;
}

int32_t LaidOutLines(uint32_t font, const std::string& text,
                     const std::vector<CExpressionHit*>& hits, int32_t width) {
    return static_cast<int32_t>(LayOutExpressionText(text, hits, width, font).lines.size());
}

} // namespace

// The edit exists from the start so that its colour and enabled state can be set before Create.
CCtlChatBubble::CCtlChatBubble() : m_edit(new CCtlEdit) {}

// A null folder is looked up as an empty name. The key is built as in Create, so spellings that
// UIPicKey maps to one key share one count.
int32_t ChatBubbleFolderUsers(const char* folder) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    auto it = g_folderUsers.find(UIPicKey(folder ? folder : ""));
    return it == g_folderUsers.end() ? 0 : it->second;
}

CCtlChatBubble::~CCtlChatBubble() {
    // Before Create the edit is under no one.
    if (m_edit != nullptr && m_edit->GetParent() == nullptr) {
        delete m_edit;
        m_edit = nullptr;
    }
    if (m_folderUser) {
        bool last = false;
        {
            // The count is settled under the lock; the unload runs after the lock is released, and
            // only for the bubble that brought the count to zero.
            std::lock_guard<std::mutex> lock(g_folderLock);
            auto it = g_folderUsers.find(m_usedFolder);
            if (it != g_folderUsers.end() && --it->second <= 0) {
                g_folderUsers.erase(it);
                last = true;
            }
        }
        if (last && g_pUIPicMgr != nullptr && !m_folder.empty()) {
            // An exception leaving a destructor would end the program, so it is stopped here.
            try {
                g_pUIPicMgr->UnloadPics(m_folder.c_str());
            } catch (const CZorException&) {
                // Already in the run-time log; the children go with the label base.
            }
        }
    }
    m_sendList.Clear();
}

// The flag is stored besides the edit's own state because Resize and KeysAllowed go by it.
void CCtlChatBubble::SetInputEnabled(bool on) {
    m_inputEnabled = on;
    if (m_edit != nullptr) {
        m_edit->SetEnabled(on);
        m_edit->SetVisible(on);
    }
}

// Changes only what is seen; whether keys are accepted still depends on m_inputEnabled.
void CCtlChatBubble::ShowInput(bool on) {
    if (m_edit != nullptr) {
        m_edit->SetVisible(on);
    }
}

bool CCtlChatBubble::Create(const RECT* rect, CCtlBase* parent, bool inputEnabled) {
    if (rect == nullptr) {
        return false;
    }
    m_rect = *rect;
    SetInputEnabled(inputEnabled);
    // The larger sizes have room for two lines, so the edit must be able to wrap.
    m_edit->SetSingleLine(false);
    m_edit->SetFlags(m_edit->GetFlags() | EditKeepFocus);
    // The parts are the bubble's children: placed at the rectangle once, through the bubble.
    const RECT local = LocalRect();
    {
        UIFolderScope folder(m_folder);
        if (!m_edit->Create("empty.an", &local, this)) {
            return false;
        }
        m_edit->ChangeList().Append(MakeMemberDelegate(this, &CCtlChatBubble::OnEditChange));
        // Has to follow the edit's Create, because Resize does nothing until the edit has a
        // buffer.
        Resize();
        m_opening = new CCtlLabel;
        if (!m_opening->Create("addani.an", &local, this, -1)) {
            DropUnplaced(m_opening);
            m_opening = nullptr;
            return false;
        }
        m_opening->SetVisible(false);
        for (int i = 0; i < kSizes; ++i) {
            auto* picture = new CCtlLabel;
            const std::string name = Numbered("T", i);
            if (!picture->Create(name.c_str(), &local, this, -1)) {
                DropUnplaced(picture);
                return false;
            }
            picture->SetVisible(false);
            m_pictures[i] = picture;
        }
    }
    // By now the folder scope has ended and the caller's folder is back. The bubble itself has no
    // picture; what shows are its children.
    if (!CCtlLabel::Create(nullptr, &m_rect, parent, -1)) {
        return false;
    }
    m_lists[0].Append(MakeMemberDelegate(this, &CCtlChatBubble::OnKeyList));
    // Counted only after everything succeeded, and once even if Create is called again, so the
    // destructor's single decrement matches.
    if (!m_folderUser) {
        m_usedFolder = UIPicKey(m_folder.c_str());
        std::lock_guard<std::mutex> lock(g_folderLock);
        ++g_folderUsers[m_usedFolder];
        m_folderUser = true;
    }
    return true;
}

// Shows the input picture of one size and hides the others; an index out of range, such as -1,
// hides the opening animation as well. Size 0 is special: while the opening is visible and still
// running it stands in for the picture, and a later call makes the switch.
void CCtlChatBubble::SelectBubble(int32_t index) {
    for (CCtlLabel* picture : m_pictures) {
        if (picture != nullptr) {
            picture->SetVisible(false);
        }
    }
    if (index < 0 || index >= kSizes) {
        if (m_opening != nullptr) {
            m_opening->SetVisible(false);
        }
        return;
    }
    if (index > 0) {
        if (m_opening != nullptr) {
            m_opening->SetVisible(false);
        }
        if (m_pictures[index] != nullptr) {
            m_pictures[index]->SetVisible(true);
        }
        return;
    }
    CEftAnimation* opening = m_opening ? m_opening->GetBackground() : nullptr;
    // With 8 frames the opening counts as running up to frame 6; at frame 7, the last, 7 + 1 < 8
    // fails.
    const bool running =
        opening != nullptr && opening->GetCurrent() + 1 < opening->GetFrames().size();
    if (running && m_opening->IsVisible()) {
        return;
    }
    if (m_opening != nullptr) {
        m_opening->SetVisible(false);
    }
    if (m_pictures[0] != nullptr) {
        m_pictures[0]->SetVisible(true);
    }
}

void CCtlChatBubble::Clear() {
    while (m_count > 0) {
        DropNewest();
    }
    m_newest = nullptr;
    m_size = 0;
    // Cleared before the text is emptied, so a Resize set off by that change would select no
    // picture.
    m_open = false;
    if (m_edit != nullptr) {
        m_edit->SetText("");
        m_edit->SetVisible(false);
        m_edit->SetEnabled(false);
    }
    // Input stays off after a clear until SetInputEnabled turns it on again.
    m_inputEnabled = false;
    SelectBubble(-1);
}

uint32_t CCtlChatBubble::MeasureFont() const {
    // Before Create the edit has no buffer yet: its font is the default one (handle 0).
    return m_edit != nullptr && m_edit->GetBuffer() != nullptr ? m_edit->GetBuffer()->m_font : 0;
}

// Takes the first size whose area and line count both hold the text. Text 100 wide gets size 6, a
// single line of exactly 100. Text 120 wide is too much for the 109 of size 7 and gets size 8, two
// lines of 95, if it lays out in two.
int32_t CCtlChatBubble::ChooseSize(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    const uint32_t font = MeasureFont();
    const std::string whole = text;
    const ExpressionHits hits(text);
    const int32_t width = TextWidth(font, whole.c_str(), static_cast<int32_t>(whole.size())) +
                          kExpressionWidth * static_cast<int32_t>(hits.Get().size());
    for (int32_t size = 0; size < kSizes - 1; ++size) {
        const RECT& r = kTextRects[size];
        const int32_t lines = (r.bottom - r.top) / kLineHeight;
        // The area test is cheap and comes first. It is not enough alone, because wrapping at
        // words leaves room unused at line ends, so the real layout has to agree.
        if ((r.right - r.left) * lines >= width &&
            lines >= LaidOutLines(font, whole, hits.Get(), r.right - r.left)) {
            return size;
        }
    }
    // The largest size is returned untested; ShowInChain cuts text that is too long even for it.
    return kSizes - 1;
}

bool CCtlChatBubble::ShowMessage(const char* text) {
    return ShowInChain(ChooseSize(text), text);
}

bool CCtlChatBubble::ShowInChain(int32_t size, const char* text) {
    AddBubble(size);
    if (m_newest == nullptr) {
        return false;
    }
    const CCtlLabel* label = m_newest->GetInnerLabel();
    // The bubble's own style is used instead of the size argument, because AddBubble replaces a
    // size out of range by 0. Measuring with the label's font keeps the cut in step with what is
    // drawn.
    m_newest->SetText(
        FitText(m_newest->m_style, text ? text : "", label ? label->m_font : MeasureFont())
            .c_str());
    return true;
}

// Returns the text unchanged when it fits the size. Otherwise it starts from the end of the last
// line there is room for and takes whole units off the end until the rest fits together with three
// dots.
std::string CCtlChatBubble::FitText(int32_t size, const std::string& text, uint32_t font) {
    const RECT& r = kTextRects[size >= 0 && size < kSizes ? size : 0];
    const int32_t width = r.right - r.left;
    const auto room = static_cast<std::size_t>((r.bottom - r.top) / kLineHeight);
    const auto lines = [&](const std::string& t) {
        const ExpressionHits hits(t.c_str());
        return LayOutExpressionText(t, hits.Get(), width, font);
    };
    const ExpressionLayout whole = lines(text);
    if (whole.lines.size() <= room) {
        return text;
    }
    std::string cut = text.substr(0, whole.lines[room - 1].end);
    // Since cut is always a beginning of text, positions in it are valid in the whole text too,
    // and these hits can be used with them.
    const ExpressionHits wholeHits(text.c_str());
    while (!cut.empty()) {
        const std::string shown = cut + "...";
        if (lines(shown).lines.size() <= room) {
            return shown;
        }
        // Off goes the last expression, double-byte character or Latin word, then blanks.
        const ExpressionHits hits(cut.c_str());
        std::size_t last = 0;
        // The walk starts at the front because the second byte of a double-byte character can look
        // like a plain letter when read from the end. For B0 A1 41 it stops at 0 and 2, so last is
        // 2.
        for (std::size_t i = 0; i < cut.size();) {
            last = i;
            i += static_cast<unsigned char>(cut[i]) >= 0x80 && i + 1 < cut.size() ? 2 : 1;
        }
        std::size_t afterHit = 0; // a word starts after the last expression before it
        for (const CExpressionHit* hit : hits.Get()) {
            // The end index of a hit is inclusive. An expression that closes the text goes as a
            // whole, so no half of its code is left to show as letters.
            if (static_cast<std::size_t>(hit->last) + 1 == cut.size()) {
                last = static_cast<std::size_t>(hit->first);
            } else {
                afterHit = std::max(afterHit, static_cast<std::size_t>(hit->last) + 1);
            }
        }
        if (last + 1 == cut.size() && IsLatin(cut[last])) {
            std::size_t word = last;
            while (word > afterHit && IsLatin(cut[word - 1])) {
                --word;
            }
            // A word wider than a line is split by the layout wherever it stands: its start
            // is kept, a character at a time, as far as it fits.
            if (LatinWidth(font, text, word, wholeHits.Get()) <= width) {
                last = word;
            }
        }
        cut.erase(last);
        // Blanks go too, so the dots follow directly on the last word.
        while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t')) {
            cut.pop_back();
        }
    }
    // Reached when nothing of the text fits beside the dots.
    return "...";
}

void CCtlChatBubble::SetTextColour(uint32_t colour) {
    // Remembered for bubbles added later; those already in the chain keep their colour.
    m_chainColour = colour;
    if (m_edit != nullptr) {
        m_edit->SetTextColor(colour);
    }
}

// Appends a bubble at the end of the chain and hangs it on the one that was newest. On failure the
// chain gets no new entry.
void CCtlChatBubble::AddBubble(int32_t size) {
    if (size < 0 || size >= kSizes) {
        size = 0;
    }
    m_lastChange = FrameTime();
    // Room is made at the newest end: with a limit of 3 and 3 bubbles, the third is replaced. The
    // test for a count above 0 ends the loop for a limit of 0 or less, and the new bubble is still
    // added.
    while (m_count > 0 && m_count >= m_chainLimit) {
        DropNewest();
    }
    // Size 0 uses N1.an, 1.an and 1.msk, each with the folder written in front.
    const std::string normal = m_folder + Numbered("N", size);
    const std::string pressed = m_folder + Numbered("", size);
    const std::string mask = m_folder + std::to_string(size + 1) + ".msk";
    auto* bubble = new CCtlLabelButton;
    bubble->m_style = size;
    bubble->m_folder = m_folder;
    const RECT local = LocalRect();
    const ArcScope arc;
    if (!bubble->Create(normal.c_str(), pressed.c_str(), pressed.c_str(), normal.c_str(), &local,
                        mask.c_str(), this)) {
        DropUnplaced(bubble);
        return;
    }
    if (m_count > 0) {
        // Links run both ways; DropNewest relies on this order to find the bubble whose m_next
        // must be cleared.
        CCtlLabelButton* leader = m_chain[m_count - 1];
        leader->m_next = bubble;
        bubble->m_leader = leader;
        bubble->m_following = true;
        bubble->m_grabX = 0;
        bubble->m_grabY = bubble->FollowGap();
    }
    bubble->SetTextColour(m_chainColour);
    m_chain[m_count++] = bubble;
    m_newest = bubble;
    char name[32];
    for (int i = 0; i < m_count; ++i) {
        std::snprintf(name, sizeof name, "第 %d  个泡泡", i);
        m_chain[i]->m_name = plat::Gbk(name);
    }
    // The first bubble has no leader, so its target is set to where it already stands.
    m_chain[0]->m_targetX = m_chain[0]->m_x;
    m_chain[0]->m_targetY = m_chain[0]->m_y;
    Resize();
}

// Bubbles leave only from the end of the chain, so none is left whose leader has been deleted.
void CCtlChatBubble::DropNewest() {
    if (m_count <= 0) {
        return;
    }
    CCtlLabelButton* gone = m_chain[--m_count];
    m_chain[m_count] = nullptr;
    if (m_count > 0) {
        // The link is cut before the bubble is deleted, so the new last bubble never points at
        // freed memory.
        m_chain[m_count - 1]->m_next = nullptr;
    }
    m_newest = m_count > 0 ? m_chain[m_count - 1] : nullptr;
    DeleteChild(gone);
}

void CCtlChatBubble::Resize() {
    if (!m_inputEnabled || m_edit == nullptr || m_edit->GetBuffer() == nullptr) {
        return;
    }
    const std::string text = m_edit->GetText();
    m_size = ChooseSize(text.c_str());
    // The text rectangle follows the text even while the input is closed; the picture changes only
    // when it is open.
    m_edit->GetBuffer()->m_rect = kTextRects[m_size];
    if (m_open) {
        SelectBubble(m_size);
    }
}

void CCtlChatBubble::OnEditChange(uintptr_t, uintptr_t, uintptr_t) {
    Resize();
}

void CCtlChatBubble::OnKeyList(uintptr_t key, uintptr_t flags, uintptr_t control) {
    OnKeyCommand(static_cast<uint32_t>(key), static_cast<uint32_t>(flags),
                 static_cast<uint32_t>(control));
}

// Keys count when this bubble's edit or the manager's shared edit has the focus, and no message
// box or dialog is up. With the focus elsewhere or nowhere they are ignored.
bool CCtlChatBubble::KeysAllowed() const {
    if (!m_inputEnabled || m_edit == nullptr) {
        return false;
    }
    CEditBuffer* focused = GetFocusedEdit();
    auto* shared = g_pZorUIMgr ? dynamic_cast<CCtlEdit*>(g_pZorUIMgr->GetSharedEdit()) : nullptr;
    if (focused == nullptr ||
        (focused != m_edit->GetBuffer() && (shared == nullptr || focused != shared->GetBuffer()))) {
        return false;
    }
    return g_pZorUIMgr == nullptr ||
           (g_pZorUIMgr->GetMessageBox() == nullptr && g_pZorUIMgr->GetDialogStack().empty());
}

void CCtlChatBubble::OnKeyCommand(uint32_t key, uint32_t, uint32_t) {
    if (!KeysAllowed()) {
        return;
    }
    Resize();
    // Escape and the arrows neither open nor close the input, though the size has already been
    // brought up to date.
    if (key == kEsc || key == kUp || key == kLeft || key == kRight || key == kDown) {
        return;
    }
    const bool enter = key == kEnter || key == kPadEnter;
    // Enter on a closed input does not come in here; it opens the input below like other keys.
    if (enter && m_open) {
        const std::string text = m_edit->GetText();
        m_edit->SetVisible(false);
        SelectBubble(-1);
        m_open = false;
        if (text.empty()) {
            if (m_newest != nullptr) {
                m_newest->m_grabY += m_newest->FollowGap();
            }
        } else {
            // Receivers get a pointer into a local string that is gone when this method returns,
            // so a text to be kept must be copied.
            m_sendList.Fire2(reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)),
                             reinterpret_cast<uintptr_t>(text.c_str()));
            if (m_showOwnText) {
                ShowInChain(m_size, text.c_str());
            }
        }
        m_edit->SetText("");
        return;
    }
    m_edit->SetVisible(true);
    if (!m_open) {
        m_open = true;
        m_edit->SetFocus();
        // The opening must be visible and rewound before SelectBubble below, which for size 0
        // keeps it only if it is visible and has frames left.
        if (m_opening != nullptr) {
            m_opening->SetVisible(true);
            if (m_opening->GetBackground() != nullptr) {
                m_opening->GetBackground()->Rewind();
            }
        }
        if (m_newest != nullptr && m_newest->m_y < -m_newest->FollowGap()) {
            m_newest->m_grabY -= m_newest->FollowGap();
        }
    }
    SelectBubble(m_size);
    // Each accepted key starts the picture's animation again, not only the one that opened the
    // input.
    if (m_pictures[m_size] != nullptr && m_pictures[m_size]->GetBackground() != nullptr) {
        m_pictures[m_size]->GetBackground()->Rewind();
    }
}

bool CCtlChatBubble::OnInput(const InputEvent& record) {
    if (record.type == INPUT_LBUTTON_DOWN && m_edit != nullptr && m_edit->GetBuffer() != nullptr &&
        GetFocusedEdit() == m_edit->GetBuffer()) {
        const float px = static_cast<float>(record.b & 0xFFFF);
        const float py = static_cast<float>(record.b >> 16);
        // A left press outside the bubble hands the focus from its edit to the shared edit.
        if (!HitTest(px, py) && g_pZorUIMgr != nullptr) {
            if (auto* shared = dynamic_cast<CCtlEdit*>(g_pZorUIMgr->GetSharedEdit())) {
                shared->SetFocus();
            }
        }
    }
    if (record.type == INPUT_KEY_DOWN) {
        // Sent through the list instead of calling OnKeyCommand directly, so other handlers on
        // list 0 see the key as well.
        m_lists[0].Fire(record.a, record.b,
                        reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)));
    }
    if (m_chainInput) {
        // The newest bubble is asked first, and the first one to take the record ends the search.
        for (int i = m_count - 1; i >= 0; --i) {
            if (m_chain[i]->OnChainInput(record)) {
                break;
            }
        }
        // With chain input on, any record restarts the lifetime, whether or not a bubble took it.
        m_lastChange = FrameTime();
    }
    // Records are never claimed, so the caller sees even those a chain bubble has used.
    return false;
}

void CCtlChatBubble::OnFrame() {
    // One bubble goes per lifetime: with 5000 ms and three bubbles and no input they go after
    // about 5, 10 and 15 seconds, newest first.
    if (m_count > 0 && FrameTime() - m_lastChange >= static_cast<uint32_t>(m_chainLifetime)) {
        m_lastChange = FrameTime();
        DropNewest();
    }
    KeepOnScreen();
    CCtlLabel::OnFrame();
}

// A dancer near an edge would carry its bubbles off the screen: the bubble moves so that
// the chain and the open input stand on it.
void CCtlChatBubble::KeepOnScreen() {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    // Widens the common box by one visible part. The first part sets the box, since starting from
    // zero would always include the screen corner.
    const auto take = [&](const CCtlBase* part) {
        if (part == nullptr || !part->m_visible) {
            return;
        }
        // What is drawn: the part's picture at its own size, else its rectangle.
        float w = static_cast<float>(part->Width()), h = static_cast<float>(part->Height());
        if (part->m_picture != 0 && g_pTextureMgr != nullptr &&
            g_pTextureMgr->GetWidth(part->m_picture) != 0) {
            w = static_cast<float>(g_pTextureMgr->GetWidth(part->m_picture));
            h = static_cast<float>(g_pTextureMgr->GetHeight(part->m_picture));
        }
        float x = 0, y = 0;
        part->LocalToScreen(&x, &y);
        left = any ? std::min(left, x) : x;
        top = any ? std::min(top, y) : y;
        right = any ? std::max(right, x + w) : x + w;
        bottom = any ? std::max(bottom, y + h) : y + h;
        any = true;
    };
    for (int i = 0; i < m_count; ++i) {
        take(m_chain[i]);
    }
    if (m_open) {
        // Both are offered; whichever is hidden is skipped by the visibility test.
        take(m_opening);
        take(m_pictures[m_size]);
    }
    if (!any) {
        return;
    }
    // Without a configuration the screen is taken as 800 by 600.
    const auto screenW =
        static_cast<float>(g_pClientConfig != nullptr ? g_pClientConfig->width : 800);
    const auto screenH =
        static_cast<float>(g_pClientConfig != nullptr ? g_pClientConfig->height : 600);
    // Gives the move along one axis. With a limit of 800, a box from 700 to 850 moves by -50 and
    // one from -20 to 100 by +20. A box from 10 to 900 cannot fit and moves by -10, so that its
    // start stands at 0.
    const auto shift = [](float low, float high, float limit) {
        if (high > limit) {
            return std::max(limit - high, -low); // a part wider than the screen keeps its start
        }
        return low < 0 ? -low : 0.0f;
    };
    m_x += shift(left, right, screenW);
    m_y += shift(top, bottom, screenH);
}

} // namespace Ctl2D
