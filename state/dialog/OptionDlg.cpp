/*
 * Ties the option layout's controls to the client configuration and holds a working copy of the
 * key slots and the display choice. The constructor takes that copy, Initialize wires the
 * controls, and FromConfig fills them. Volume and effect changes reach the configuration straight
 * away, so OnClose has to write back the volumes remembered at the last load or save. The key
 * slots, the radio pairs and the transparency wait for OnSave, which applies them and sends the
 * options last. The key handlers work in two modes, binding and testing, told apart by whether
 * test4 is pushed.
 */
#include "state/dialog/OptionDlg.h"

#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "ZorUIMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/GlowFilter.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"

namespace {

using OptionUi = screenui::Controls<driven::kOption>;

// A bindable key: the code OnKeyDown receives and the base name of its picture, so 0x27 loads
// lobbyDlg\Keys\sem.png.
struct KeyCap {
    uint8_t code;
    const char* name;
};

// A code without a row here cannot be bound: KeyName gives "" and LoadKeyPicture refuses it. Home
// is 0xC7 and the digit 7 is 0x47, so the two bind separately.
constexpr KeyCap kKeyCaps[] = {
    {0x10, "q"},     {0x11, "w"},      {0x12, "e"},     {0x13, "r"},        {0x14, "t"},
    {0x15, "y"},     {0x16, "u"},      {0x17, "i"},     {0x18, "o"},        {0x19, "p"},
    {0x1A, "lbracket"}, {0x1B, "rbracket"}, {0x1E, "a"}, {0x1F, "s"},        {0x20, "d"},
    {0x21, "f"},     {0x22, "g"},      {0x23, "h"},     {0x24, "j"},        {0x25, "k"},
    {0x26, "l"},     {0x27, "sem"},    {0x2C, "z"},     {0x2D, "x"},        {0x2E, "c"},
    {0x2F, "v"},     {0x30, "b"},      {0x31, "n"},     {0x32, "m"},        {0x33, "comma"},
    {0x34, "period"}, {0x35, "slash"}, {0x47, "7"},     {0x48, "8"},        {0x49, "9"},
    {0x4B, "4"},     {0x4C, "5"},      {0x4D, "6"},     {0x4F, "1"},        {0x50, "2"},
    {0x51, "3"},     {0x52, "0"},      {0xC7, "home"},  {0xC8, "up"},       {0xC9, "PageU"},
    {0xCB, "left"},  {0xCD, "right"},  {0xCF, "end"},   {0xD0, "down"},     {0xD1, "PageD"},
    {0xD2, "Insert"}, {0xD3, "Delete"},
};

// The eight slots: set one, then set two.
const OptionUi::Name<Ctl2D::CCtlButton> kSlotNames[COptionDlg::kKeySlots] = {
    "k4-1", "k4-2", "k4-3", "k4-4", "k42-1", "k42-2", "k42-3", "k42-4"};
const OptionUi::Name<Ctl2D::CCtlStatic> kSlotLabels[COptionDlg::kKeySlots] = {
    "Label4-1",  "Label4-2",  "Label4-3",  "Label4-4",
    "Label42-1", "Label42-2", "Label42-3", "Label42-4"};
// Marks lit during the key test. Index i belongs to keys[i], kSlotNames[i] and kSlotLabels[i], so
// the arrays must keep the same order.
constexpr const char* kPressLabels[COptionDlg::kKeySlots] = {
    "PressLabel4-1",  "PressLabel4-2",  "PressLabel4-3",  "PressLabel4-4",
    "PressLabel42-1", "PressLabel42-2", "PressLabel42-3", "PressLabel42-4"};
// Radio pairs: the first of each is "on".
const OptionUi::Name<Ctl2D::CCtlButton> kOptionPairs[][2] = {
    {"fullscreen", "window"},
    {"screenlight_open", "screenlight_close"},
    {"notespadpos_left", "notespadpos_centert"},
    {"view_fixation", "view_default"}};
// The order is the index that SetVolume and rememberedVolumes use.
const OptionUi::Name<Ctl2D::CCtlScrollBar> kVolumeSliders[3] = {"BGVolume", "SEVolume",
                                                                "GameMusicVolume"};

// Gives the value the handlers get as their control argument: the address of the control's
// IControl part, which may differ from its CCtlBase address. A missing control gives 0.
uintptr_t OptionSelf(const std::string& name) {
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr ? reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c)) : 0;
}

// With no such slider in the layout the caller's fallback is used, so a save keeps the setting as
// it was.
int32_t SliderPos(OptionUi::Name<Ctl2D::CCtlScrollBar> name, int32_t fallback) {
    auto* s = OptionUi::Find<Ctl2D::CCtlScrollBar>(name);
    return s != nullptr ? s->GetPos() : fallback;
}

void SetSlider(OptionUi::Name<Ctl2D::CCtlScrollBar> name, int32_t pos) {
    if (auto* s = OptionUi::Find<Ctl2D::CCtlScrollBar>(name)) {
        s->SetPos(pos);
    }
}

// Clamps before narrowing: 300 becomes 255 and -5 becomes 0, where a bare cast would give 44 and
// 251.
uint8_t VolumeByte(int32_t pos) {
    return static_cast<uint8_t>(pos < 0 ? 0 : pos > 255 ? 255 : pos);
}

// An index other than 0 and 1 goes to the game music, so callers must stay within 0 to 2.
void SetVolume(int index, uint8_t volume) {
    switch (index) {
    case 0: g_pClientConfig->SetBGVolume(volume); break;
    case 1: g_pClientConfig->SetSEVolume(volume); break;
    default: g_pClientConfig->SetGameMusicVolume(volume); break;
    }
}

} // namespace

// Works on copies, so a rebound key or another display choice leaves the configuration alone until
// OnSave.
COptionDlg::COptionDlg() {
    if (g_pClientConfig != nullptr) {
        std::memcpy(keys, g_pClientConfig->GetKeyBindings(), kKeySlots);
        fullScreenChoice = g_pClientConfig->fullScreen;
    }
}

COptionDlg::~COptionDlg() {
    ReleasePictures();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// The list is cleared as well, so the destructor does not release again what FromConfig already
// gave back.
void COptionDlg::ReleasePictures() {
    if (g_pTextureMgr != nullptr) {
        for (uint32_t handle : m_pictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
    m_pictures.clear();
}

// Never returns null, so callers test the first character.
const char* COptionDlg::KeyName(uint8_t code) {
    for (const KeyCap& cap : kKeyCaps) {
        if (cap.code == code) {
            return cap.name;
        }
    }
    return "";
}

// Refuses an unknown code before touching the label. True only means the key can be bound: a
// picture that fails to load still gives true.
bool COptionDlg::LoadKeyPicture(uint8_t code, Ctl2D::CCtlStatic* label) {
    const char* name = KeyName(code);
    if (*name == '\0') {
        return false;
    }
    uint32_t handle = 0;
    if (g_pTextureMgr != nullptr) {
        SetCurrentArc("Datas\\UI.bin");
        g_pTextureMgr->LoadTexture(&handle, (std::string("lobbyDlg\\Keys\\") + name + ".png").c_str());
        if (handle != 0) {
            // One entry for each load, even of a cap loaded before, so that loads and releases
            // balance.
            m_pictures.push_back(handle);
        }
    }
    m_keyPicture = handle;
    if (Ctl2D::CCtlStatic* s = label) {
        if (Ctl2D::CEftAnimation* bg = s->GetBackground()) {
            // A missing picture leaves the label empty.
            if (handle != 0) {
                bg->SetPicture(handle);
            } else {
                bg->SetFrames({});
            }
        }
    }
    return true;
}

// The layout is opened before the controls are looked up by name, and FromConfig comes last, when
// the slider ranges are set.
void COptionDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    screenui::Bind("close", 2, MakeMemberDelegate(this, &COptionDlg::OnClose));
    screenui::Bind("exit", 2, MakeMemberDelegate(this, &COptionDlg::OnClose));
    screenui::Bind("save", 2, MakeMemberDelegate(this, &COptionDlg::OnSave));
    screenui::Bind("defaultoption", 2, MakeMemberDelegate(this, &COptionDlg::OnDefault));
    for (const auto& pair : kOptionPairs) {
        for (const OptionUi::Name<Ctl2D::CCtlButton>& name : pair) {
            screenui::Bind(name.Text(), 2, MakeMemberDelegate(this, &COptionDlg::OnRadio));
        }
    }
    screenui::Bind("effect_player", 2, MakeMemberDelegate(this, &COptionDlg::OnEffects));
    screenui::Bind("effect_sence", 2, MakeMemberDelegate(this, &COptionDlg::OnEffects));
    for (const OptionUi::Name<Ctl2D::CCtlScrollBar>& name : kVolumeSliders) {
        if (auto* s = OptionUi::Find<Ctl2D::CCtlScrollBar>(name)) {
            // The range is that of a volume byte, so positions need no scaling.
            s->SetRange(0, 255);
            s->ChangeList().Append(MakeMemberDelegate(this, &COptionDlg::OnVolume));
        }
    }
    // No listener is attached here: this slider is read when OnSave runs.
    if (auto* s = OptionUi::Find<Ctl2D::CCtlScrollBar>("Transparence")) {
        s->SetRange(0, 255);
    }
    screenui::Bind("test4", 2, MakeMemberDelegate(this, &COptionDlg::OnTest));
    for (const OptionUi::Name<Ctl2D::CCtlButton>& slot : kSlotNames) {
        screenui::Bind(slot.Text(), 2, MakeMemberDelegate(this, &COptionDlg::OnSlot));
    }
    // Keys arrive through this one label, event 0 for down and 1 for up, and its two handlers
    // serve all eight slots.
    screenui::Bind("Label4-1", 0, MakeMemberDelegate(this, &COptionDlg::OnKeyDown));
    screenui::Bind("Label4-1", 1, MakeMemberDelegate(this, &COptionDlg::OnKeyUp));
    for (const char* press : kPressLabels) {
        screenui::Show(press, false);
    }
    FromConfig();
}

void COptionDlg::FromConfig() {
    const CClientConfig* config = g_pClientConfig;
    if (config == nullptr) {
        return;
    }
    // One entry for each row of kOptionPairs, in the same order; true pushes the first button. A
    // note-pad position of 0 therefore pushes notespadpos_left.
    const bool on[] = {fullScreenChoice != 0, config->IsGlowOn(), config->GetNotesPadPos() == 0,
                       config->IsFixedView()};
    for (std::size_t i = 0; i < std::size(kOptionPairs); ++i) {
        OptionUi::SetPushed(kOptionPairs[i][0], on[i]);
        OptionUi::SetPushed(kOptionPairs[i][1], !on[i]);
    }
    OptionUi::SetPushed("effect_player", config->IsPlayerEffectOn());
    OptionUi::SetPushed("effect_sence", config->IsSceneEffectOn());
    // These are the values OnClose goes back to.
    rememberedVolumes[0] = config->GetBGVolume();
    rememberedVolumes[1] = config->GetSEVolume();
    rememberedVolumes[2] = config->GetGameMusicVolume();
    for (int i = 0; i < 3; ++i) {
        SetSlider(kVolumeSliders[i], rememberedVolumes[i]);
    }
    SetSlider("Transparence", config->GetTransparence());
    // The earlier caps go first, or each OnDefault would hold up to eight more handles.
    ReleasePictures();
    for (int i = 0; i < kKeySlots; ++i) {
        LoadKeyPicture(keys[i], OptionUi::Find<Ctl2D::CCtlStatic>(kSlotLabels[i]));
    }
}

// keyPage remembers that another tab was open, so the marks are hidden once on the return to the
// first tab and not on each update.
void COptionDlg::Update() {
    auto* tab = OptionUi::Find<Ctl2D::CCtlTab>("OptionTab");
    if (tab == nullptr) {
        return;
    }
    if (tab->GetCheckedTab() != 0) {
        keyPage = true;
    } else if (keyPage) {
        for (const char* press : kPressLabels) {
            screenui::Show(press, false);
        }
        keyPage = false;
    }
}

// The sliders have already changed the live volumes, so leaving without a save must undo them.
// After a save the remembered values are the saved ones.
void COptionDlg::OnClose(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig != nullptr) {
        for (int i = 0; i < 3; ++i) {
            SetVolume(i, rememberedVolumes[i]);
        }
    }
    Close();
}

// Pushes the clicked button and releases its partner at 1 - side. A second click on the same
// button pushes it again, so the pair keeps a choice.
void COptionDlg::OnRadio(uintptr_t, uintptr_t control, uintptr_t) {
    for (std::size_t i = 0; i < std::size(kOptionPairs); ++i) {
        for (int side = 0; side < 2; ++side) {
            if (control != OptionSelf(kOptionPairs[i][side].Text())) {
                continue;
            }
            OptionUi::SetPushed(kOptionPairs[i][side], true);
            OptionUi::SetPushed(kOptionPairs[i][1 - side], false);
            // The display pair alone is kept in a field; OnSave reads the other pairs from their
            // buttons.
            if (i == 0) {
                fullScreenChoice = side == 0 ? 1 : 0;
            }
            return;
        }
    }
}

// Reads both buttons back, so it does not matter which of them was clicked.
void COptionDlg::OnEffects(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->SetPlayerEffect(OptionUi::IsPushed("effect_player"));
        g_pClientConfig->SetSceneEffect(OptionUi::IsPushed("effect_sence"));
    }
}

// Leaves rememberedVolumes alone on purpose: OnClose needs the old values.
void COptionDlg::OnVolume(uintptr_t bar, uintptr_t position) {
    if (g_pClientConfig == nullptr) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (bar == OptionSelf(kVolumeSliders[i].Text())) {
            SetVolume(i, VolumeByte(static_cast<int32_t>(position)));
        }
    }
}

// SendOptions comes last so that it follows all the changes made here.
void COptionDlg::OnSave(uintptr_t, uintptr_t, uintptr_t) {
    CClientConfig* config = g_pClientConfig;
    if (config == nullptr) {
        return;
    }
    config->ApplyKeyBindings(keys);
    for (int i = 0; i < 3; ++i) {
        const uint8_t volume = VolumeByte(SliderPos(kVolumeSliders[i], rememberedVolumes[i]));
        SetVolume(i, volume);
        // Without this, closing after a save would bring the old volume back.
        rememberedVolumes[i] = volume;
    }
    // With neither button pushed the glow stays as it is. The setting is written even when there
    // is no filter to switch.
    if (OptionUi::IsPushed("screenlight_open")) {
        if (g_pGlowFilter != nullptr) {
            g_pGlowFilter->enabled = true;
        }
        config->SetGlow(true);
    } else if (OptionUi::IsPushed("screenlight_close")) {
        if (g_pGlowFilter != nullptr) {
            g_pGlowFilter->enabled = false;
        }
        config->SetGlow(false);
    }
    config->SetNotesPadPos(OptionUi::IsPushed("notespadpos_centert") ? 1 : 0);
    config->SetPlayerEffect(OptionUi::IsPushed("effect_player"));
    config->SetSceneEffect(OptionUi::IsPushed("effect_sence"));
    config->SetFixedView(OptionUi::IsPushed("view_fixation"));
    config->SetTransparence(VolumeByte(SliderPos("Transparence", config->GetTransparence())));
    // Compared with the stored mode, so a second save does not switch the window again.
    if (fullScreenChoice != config->fullScreen) {
        if (g_pWindowWnd != nullptr) {
            g_pWindowWnd->SetFullScreen(fullScreenChoice != 0);
        }
        config->fullScreen = fullScreenChoice;
        displayChanged = 1;
    }
    config->SendOptions();
}

void COptionDlg::OnDefault(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig == nullptr) {
        return;
    }
    // The reset acts on the configuration itself. The key copy must be taken again before
    // FromConfig, which draws the slots from it.
    g_pClientConfig->ResetOptions();
    std::memcpy(keys, g_pClientConfig->GetKeyBindings(), kKeySlots);
    FromConfig();
}

// Pushes the clicked slot and releases the rest, so one slot at most waits for a key.
void COptionDlg::OnSlot(uintptr_t, uintptr_t control, uintptr_t) {
    for (const OptionUi::Name<Ctl2D::CCtlButton>& slot : kSlotNames) {
        OptionUi::SetPushed(slot, control == OptionSelf(slot.Text()));
    }
}

// Entering the test releases and disables the slots. Leaving it only enables them, so a slot must
// be clicked again before a key can be bound.
void COptionDlg::OnTest(uintptr_t, uintptr_t, uintptr_t) {
    const bool testing = OptionUi::IsPushed("test4");
    for (const OptionUi::Name<Ctl2D::CCtlButton>& slot : kSlotNames) {
        if (testing) {
            OptionUi::SetPushed(slot, false);
        }
        screenui::Enable(slot.Text(), !testing);
    }
}

// In the test a key lights the mark of each slot bound to it. Otherwise it goes to the pushed
// slot, and is ignored if there is none.
void COptionDlg::OnKeyDown(uintptr_t key, uintptr_t, uintptr_t) {
    const uint8_t code = static_cast<uint8_t>(key);
    if (OptionUi::IsPushed("test4")) {
        for (int i = 0; i < kKeySlots; ++i) {
            // code is just the low byte: without the range test, key 0x110 would light a slot
            // bound to 0x10.
            if (keys[i] == code && key <= 0xFF) {
                screenui::Show(kPressLabels[i], true);
            }
        }
        return;
    }
    for (int i = 0; i < kKeySlots; ++i) {
        if (!OptionUi::IsPushed(kSlotNames[i])) {
            continue;
        }
        // A key without a cap leaves the slot pushed and unchanged, ready for another try.
        if (key > 0xFF ||
            !LoadKeyPicture(code, OptionUi::Find<Ctl2D::CCtlStatic>(kSlotLabels[i]))) {
            return;
        }
        keys[i] = code;
        // Moves on within the same set of four and wraps: slot 5 gives 4 + 2 = 6, and slot 7 gives
        // 4 + 0 = 4.
        const int next = (i / 4) * 4 + (i + 1) % 4;
        OptionUi::SetPushed(kSlotNames[i], false);
        OptionUi::SetPushed(kSlotNames[next], true);
        return;
    }
}

// Runs outside the test too, so a key held while the test is switched off still clears its mark.
// The full key value is compared, so one above 0xFF matches no slot.
void COptionDlg::OnKeyUp(uintptr_t key, uintptr_t, uintptr_t) {
    for (int i = 0; i < kKeySlots; ++i) {
        if (keys[i] == key) {
            screenui::Show(kPressLabels[i], false);
        }
    }
}
