// Every item the sample's worlds offer in the shop, keep in a bag, mail or give as a pet,
// shown by the item preview in every size of cell the layouts show items in, as the shop
// shows them: each whole inside its cell, clear of its view's edges and large enough to
// make out. One screen takes a grid of cells and passes the look every golden passes.
//
// The cells are the layouts' item views by name: the shop's cells (avtnormal_), the shop
// dialogs' item and the pack dialogs' members (AvatarItem), the bag's equipped and selected
// cells (ItemEquipped, ItemSel), the bag's and the pet dialog's storage cells (CabinetItem),
// the pet dialog's worn cells (Equip), the wardrobe's storage cells (CabinetWear), the
// mail's attachment (AttachRcv), the notice of an item received (Gaming-ItemAvt) and the
// match's prizes (AvtMatchItem, matchitem). Views of a player's or a pet's whole figure, the
// item battle's targets and the wardrobe's worn views (the worn meshes on the shop's body,
// each slot's view shaped for its kind; the wardrobe's golden reads them) frame the figure
// their own way and are not item cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "system/File.h"
#include "system/RenderQueue.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SampleClient.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/ScreenSource.h"

namespace {

constexpr uint32_t kEmpty = 2147483647u;

// The ids of a line's fields whose names match (id=, kind=, row0=, attach=).
void IdsOf(const std::string& line, const std::regex& field, std::set<uint32_t>& out) {
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
        const uint32_t id = static_cast<uint32_t>(std::stoul((*it)[1].str(), nullptr, 0));
        if (id != 0 && id != kEmpty && id != 0xFFFFFFFFu) {
            out.insert(id);
        }
    }
}

// What the sample's worlds list: the shop's records and its sets' members, the bags' items
// and pet items, the pets and the mails' attachments.
std::set<uint32_t> SampleItems() {
    const std::regex sale(R"(\bid=(\w+))"), member(R"(\brow\d+=(\w+))"), pet(R"(\bkind=(\w+))"),
        attach(R"(\battach=(\w+))");
    std::set<uint32_t> items;
    for (const char* world : {"world.txt", "world-modes.txt", "world-bag.txt"}) {
        std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/" + world);
        EXPECT_TRUE(in.good()) << world;
        std::string line;
        while (std::getline(in, line)) {
            const std::string kind = line.substr(0, line.find(' '));
            if (kind == "sale" || kind == "item" || kind == "petitem") {
                IdsOf(line, sale, items);
            } else if (kind == "saleset") {
                IdsOf(line, sale, items);
                IdsOf(line, member, items);
            } else if (kind == "pet") {
                IdsOf(line, pet, items);
            } else if (kind == "mail") {
                IdsOf(line, attach, items);
            }
        }
    }
    return items;
}

struct CellSize {
    int32_t width = 0, height = 0;
    std::string names; // the layouts' views of this size, for messages
};

// Every size of the layouts' item cells (see the top of the file).
std::vector<CellSize> ItemCellSizes() {
    const std::regex element(R"(<AvtShow\s([^>]*)>)");
    const std::regex cellName(
        R"(avtnormal_\d+|AvatarItem\d*|ItemEquipped\d+|CabinetItem\d+|ItemSel|Equip\d+|)"
        R"(CabinetWear\d+|AttachRcv|Gaming-ItemAvt|AvtMatchItem|matchitem)");
    const auto attribute = [](const std::string& text, const char* name) {
        std::smatch m;
        const std::regex a(std::string(R"((?:^|\s))") + name + R"x(="([^"]*)")x");
        return std::regex_search(text, m, a) ? m[1].str() : std::string();
    };
    std::map<std::pair<int32_t, int32_t>, std::set<std::string>> sizes;
    const std::filesystem::path layouts = std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layouts)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
            const std::string attributes = (*it)[1].str();
            const std::string name = attribute(attributes, "name");
            if (!std::regex_match(name, cellName) ||
                (entry.path().parent_path().filename() == "MyHouseDlg" &&
                 name.rfind("Equip", 0) == 0)) {
                continue;
            }
            const int32_t w = std::stoi(attribute(attributes, "w"));
            const int32_t h = std::stoi(attribute(attributes, "h"));
            sizes[{w, h}].insert(entry.path().parent_path().filename().string() + "/" +
                                 std::regex_replace(name, std::regex(R"(\d+$)"), "N"));
        }
    }
    std::vector<CellSize> out;
    for (const auto& [size, names] : sizes) {
        CellSize c{size.first, size.second, ""};
        for (const std::string& n : names) {
            c.names += (c.names.empty() ? "" : ", ") + n;
        }
        out.push_back(c);
    }
    return out;
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) {
        out += "\n  " + f;
    }
    return out;
}

class ItemCells : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        client = std::make_unique<test::SampleClient>(true);
        ASSERT_TRUE(client->OpenGl()) << "expected the OpenGL device";
        ASSERT_TRUE(LoadDressTable());
        ASSERT_TRUE(LoadPetDress());
        ASSERT_TRUE(LoadPetHeadEar());
        // The flat items' pictures, as the screens that show items load them.
        client->pictures->LoadPics("Item2D_Pack\\");
    }
    void TearDown() override {
        Clear();
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        GetPetHeadEarTable().Clear();
        client.reset();
    }

    // The sex the shop shows an item for: a women's item on the women's body.
    static bool Male(uint32_t item) {
        if (item >= 100000) {
            return true;
        }
        const uint32_t kind = GetDressTable().Get(static_cast<int32_t>(item)).partKind;
        return kind == kNoPartKind || kind < kFemaleKindStep;
    }

    // A cell on the screen showing the item as the shop does.
    Ctl2D::CCtlAvtShow* Cell(uint32_t item, const RECT& r) {
        auto* cell = new Ctl2D::CCtlAvtShow;
        cell->Create(nullptr, &r, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE));
        cell->SetName(
            (std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top)).c_str());
        cell->ShowItem(item, Male(item));
        ClearCurrentArc();
        cells.push_back(cell);
        return cell;
    }
    void Clear() {
        for (Ctl2D::CCtlAvtShow* cell : cells) {
            cell->Detach();
            cell->SetNextSibling(nullptr);
            delete cell;
        }
        cells.clear();
    }

    // The screen as a golden takes it, and what it shows.
    test::Picture Take(test::ScreenAccount* account) {
        client->ui->Update();
        client->queue->UpdateTransforms();
        test::Picture shown = client->Shot();
        *account = shown.source->Read(shown);
        return shown;
    }

    std::unique_ptr<test::SampleClient> client;
    std::vector<Ctl2D::CCtlAvtShow*> cells;
};

TEST_F(ItemCells, EveryItemShowsWholeInEveryCellSize) {
    const std::set<uint32_t> set = SampleItems();
    const std::vector<uint32_t> items(set.begin(), set.end());
    ASSERT_GE(items.size(), 40u) << "the sample's shop, bags, pets and mails";
    const std::vector<CellSize> sizes = ItemCellSizes();
    ASSERT_GE(sizes.size(), 8u) << "the layouts' item cells";
    constexpr int32_t kScreenW = 800, kScreenH = 600, kGap = 6;
    for (const CellSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " (" +
                     size.names + ")");
        const int32_t columns = (kScreenW - kGap) / (size.width + kGap);
        const int32_t rows = (kScreenH - kGap) / (size.height + kGap);
        const auto perScreen = static_cast<std::size_t>(columns * rows);
        ASSERT_GT(perScreen, 0u);
        for (std::size_t first = 0; first < items.size(); first += perScreen) {
            for (std::size_t i = 0; i < perScreen && first + i < items.size(); ++i) {
                const int32_t left = kGap + static_cast<int32_t>(i) % columns * (size.width + kGap);
                const int32_t top = kGap + static_cast<int32_t>(i) / columns * (size.height + kGap);
                Cell(items[first + i], RECT{left, top, left + size.width, top + size.height});
            }
            test::ScreenAccount account;
            const test::Picture shown = Take(&account);
            const std::vector<std::string> faults = test::CheckScreen(shown, account);
            EXPECT_TRUE(faults.empty()) << Lines(faults);
            Clear();
        }
    }
}

// The cells of one shop body share its skeleton: each is read as it shows, as it is read
// alone on the screen, whichever was drawn last. A cell a flat picture stands for (the flat
// glasses show their picture over the body) has no model to be read.
TEST_F(ItemCells, EachCellIsReadAsItShows) {
    // A coat and a hair of the sample's shop, both on the women's clothes body, framed by
    // their own parts of the body.
    const std::pair<uint32_t, RECT> shown[] = {{2221, RECT{100, 100, 230, 260}},
                                               {2231, RECT{400, 100, 530, 260}}};
    const auto drawn = [](const test::ScreenAccount& a, uint32_t item) {
        for (const test::ShownPreview& p : a.previews) {
            if (p.what.find("item " + std::to_string(item)) != std::string::npos) {
                const test::ScreenRect& d = p.drawn;
                return std::to_string(d.left) + "," + std::to_string(d.top) + "-" +
                       std::to_string(d.right) + "," + std::to_string(d.bottom);
            }
        }
        return std::string("not read");
    };
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
        Cell(shown[i].first, shown[i].second);
        test::ScreenAccount account;
        Take(&account);
        alone[i] = drawn(account, shown[i].first);
        EXPECT_NE(alone[i], "not read");
        Clear();
    }
    for (int i = 0; i < 2; ++i) {
        Cell(shown[i].first, shown[i].second);
    }
    test::ScreenAccount both;
    Take(&both);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(drawn(both, shown[i].first), alone[i]) << shown[i].first;
    }
    Clear();

    const Ctl2D::CCtlAvtShow* ring = Cell(1421, RECT{100, 100, 230, 260});
    ASSERT_NE(ring->GetPicture(), nullptr) << "the flat glasses' picture";
    test::ScreenAccount account;
    Take(&account);
    EXPECT_EQ(drawn(account, 1421), "not read");
}

} // namespace
