// The shipped store and its pop-ups at the three display sizes the game runs at, against golden
// images, fed the data sources the way the store writes them: each store page, the gem page locked
// out while offline, the dialog with one and with two answers, the conversion prompt with and
// without its advertisement, the not-enough-gems prompt and the power-up prompt.
#include "game/screens/screens_golden_test_support.h"

#include "engine/ui/widgets/component_swipie.h"

#include <json/value.h>

#include <functional>
#include <string>

namespace
{
using namespace Plinth;
using ScreensTest::Source;

// One product as the store would show it. Amount and price are finished texts, with separators,
// currency sign or "Owned" already in place, so nothing is formatted on the way to the screen.
struct Row
{
    const char* name;
    const char* amount;
    const char* icon;
    const char* priceIcon;
    const char* price;
    const char* tag;
    bool purchased;
    bool onSale;
    bool forSale;
};

// The colours of a row by its first tag: the row, its price plate and a purchased price label.
struct TagColours
{
    // The tag that a row's tag is compared with. The other members are colours written as four
    // comma-separated numbers.
    const char* tag;
    const char* row;
    const char* pricing;
    const char* purchased;
};
constexpr TagColours c_colours[] = {
    {"energy", "38,190,94,255", "146,204,168,255", "248,202,122,255"},
    {"coin", "228,190,19,255", "222,213,171,255", "248,202,122,255"},
    {"gems", "72,57,230,255", "156,150,219,255", "248,202,122,255"},
    {"item", "226,131,7,255", "158,146,119,255", "248,202,122,255"},
    {"comingsoon", "148,139,82,255", "148,139,82,255", "248,202,122,255"},
    {"zestrel", "156,197,38,255", "156,197,38,255", "209,230,149,255"},
};

Json::Value RowValue(const Row& r)
{
    // The first entry, "energy", is the fallback for a tag that is not in the table.
    const TagColours* colours = &c_colours[0];
    for (const TagColours& c : c_colours)
        if (std::string(c.tag) == r.tag)
            colours = &c;
    Json::Value row(Json::objectValue);
    row["Name"] = r.name;
    row["Amount"] = r.amount;
    row["PriceIcon"] = r.priceIcon;
    row["LargeIcon"] = r.icon;
    row["ItemIcon"] = r.icon;
    // CoinMagnet alone is drawn at a reduced scale; the three numbers are passed on as one text.
    row["Scale"] = std::string(r.name) == "CoinMagnet" ? "0.6,0.6,0.6" : "1,1,1";
    row["Action"] = "BUY";
    row["Colour"] = colours->row;
    row["PricingColour"] = colours->pricing;
    row["Price"] = r.price;
    row["IsPurchased"] = r.purchased;
    // A purchased row is never shown as on sale or purchasable. Incredibubble is marked both
    // purchased and on sale, so IsOnSale and purchasable both become false, while CoinMagnet, on
    // sale and not purchased, gets true for both.
    row["IsOnSale"] = r.onSale && !r.purchased;
    row["purchasable"] = !r.purchased && r.forSale;
    row["hasInfo"] = true;
    // Purchased is tested first and takes its colour from the tag, a row for sale gets white, and
    // what remains, such as ComingSoon1, gets the muted colour.
    row["PriceLabelColour"] = r.purchased ? colours->purchased
                              : r.forSale ? "255,255,255,255"
                                          : "216,206,141,255";
    return row;
}

// A store page. The rows stand in slot order: top, bottom, large. The position of a group in the
// table below is its page number, so Gems is page 2, and reordering the groups would pair pages
// with the wrong golden images.
struct Group
{
    const char* name;
    Row rows[3];
};

// The offline catalogue's groups, priced as the store shows them once the costs have come.
const Group c_groups[] = {
    {"Energy",
     {{"EnergyPack1", "1", "store_energy_1.png", "gem.png", "5", "energy", false, false, true},
      {"EnergyPack2", "3", "store_energy_2.png", "gem.png", "12", "energy", false, false, true},
      {"EnergyPack3", "8", "store_energy_3.png", "gem.png", "25", "energy", false, false, true}}},
    {"Coins",
     {{"CoinPack1", "1,000", "store_coins_1.png", "gem.png", "10", "coin", false, false, true},
      {"CoinPack2", "2,500", "store_coins_2.png", "gem.png", "20", "coin", false, false, true},
      {"CoinPack3", "6,000", "store_coins_3.png", "gem.png", "40", "coin", false, false, true}}},
    {"Gems",
     {{"GemPack1", "20", "store_gems_1.png", "", "$0.99", "gems", false, false, true},
      {"GemPack2", "110", "store_gems_2.png", "", "$4.99", "gems", false, false, true},
      {"GemPack3", "240", "store_gems_3.png", "", "$9.99", "gems", false, false, true}}},
    {"Items",
     {{"CoinMagnet", "0", "store_coinmagnet.png", "gem.png", "30", "item", false, true, true},
      {"Incredibubble", "0", "store_incredibubble.png", "", "Owned", "item", true, true, true},
      {"ZestrelBlade", "0", "store_zestrelblade.png", "gem.png", "60", "zestrel", false, true, true}}},
    {"Items2",
     {{"WraithwardenPack1", "0", "store_wraithwarden.png", "", "$2.99", "item", false, false, true},
      {"ComingSoon1", "0", "store_comingsoon.png", "", "Coming soon", "comingsoon", false, false, false},
      {"ComingSoon2", "0", "store_comingsoon.png", "", "Coming soon", "comingsoon", false, false, false}}},
};

void WriteStore(bool offline)
{
    Json::Value list(Json::arrayValue);
    for (const Group& g : c_groups)
    {
        Json::Value group(Json::objectValue);
        group["GroupName"] = g.name;
        // Only the gem group is ever locked, and only while offline; every other group gets an
        // explicit false.
        group["OfflineLockout"] = offline && std::string(g.name) == "Gems";
        const char* slots[] = {"TopItem", "BottomItem", "LargeItem"};
        for (int s = 0; s < 3; ++s)
            group[slots[s]] = RowValue(g.rows[s]);
        list.append(group);
    }
    Lattice::DataSourceModifier store = Source("Store")->GetModifier();
    // The list is built completely and then assigned in one step under "List".
    store["List"] = list;
}

void WriteCurrency()
{
    Lattice::DataSourceModifier currency = Source("Globals")->GetModifier()["Currency"];
    // Coins and gems are written as finished texts with their separator, energy as a plain number.
    currency["Coins"] = "1,250";
    currency["Gems"] = "45";
    currency["Energy"] = 3;
}

// Both helpers run the same cycle for each display size: start, write the data, display, let
// frames pass, compare with the golden image, reset. The data is written anew in each round, after
// Start. An ASSERT leaves only the helper, so a calling loop still goes on to its next page.
class StoreGolden : public ScreensTest::ShippedScreenGolden
{
protected:
    // The store on a page, past the page's move and the screen's fade in.
    void CheckStorePage(int page, bool offline, const std::string& golden)
    {
        for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
        {
            const std::string name = golden + size.Suffix();
            SCOPED_TRACE(name);
            ASSERT_TRUE(Start(size));
            WriteCurrency();
            WriteStore(offline);
            // The title is the key and not the text; the content test makes sure that "store
            // heading " followed by each group name has a translation.
            Source("Store")->GetModifier()["CurrentPageTitle"] =
                std::string("store heading ") + c_groups[page].name;
            Component* screen = Display("Store");
            ASSERT_NE(screen, nullptr);
            auto* pages =
                Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@StorePagesSwipie")));
            ASSERT_NE(pages, nullptr);
            Frames(2);
            // The count is read after two frames and must equal the five groups written to the
            // list; only then is a page from 0 to 4 a valid choice.
            ASSERT_EQ(pages->GetNumPages(), 5);
            pages->SetCurrentPage(page, true);
            Frames(30);
            EXPECT_EQ(pages->GetCurrentPage(), page);
            // Check returns a text that is empty when the image matches, so comparing it with ""
            // puts any message into the test's failure.
            EXPECT_EQ(Check(name, size), "");
            Reset();
        }
    }
    void CheckPopup(const char* screenName, const std::string& golden)
    {
        for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
        {
            const std::string name = golden + size.Suffix();
            SCOPED_TRACE(name);
            ASSERT_TRUE(Start(size));
            // Run after Start and before Display, so the pop-up finds its data when it is shown.
            m_write();
            ASSERT_NE(Display(screenName), nullptr);
            Frames(30);
            EXPECT_EQ(Check(name, size), "");
            Reset();
        }
    }
    // The writer for the pop-up under test. It does nothing by default, because calling an empty
    // std::function would throw. It stays set until replaced, but each test gets a fresh fixture
    // and so begins with the default.
    std::function<void()> m_write = [] {};
};

TEST_F(StoreGolden, EachPageShowsItsGroupsThreeProducts)
{
    const char* goldens[] = {"store_energy", "store_coins", "store_gems", "store_items", "store_items2"};
    for (int page = 0; page < 5; ++page)
        CheckStorePage(page, false, goldens[page]);
}

TEST_F(StoreGolden, OfflineTheGemPageIsLockedOut)
{
    // Page 2 is the gem group, the one WriteStore locks.
    CheckStorePage(2, true, "store_gems_offline");
}

// The dialog's texts as the store writes them; a second answer only where it has one.
struct DialogTexts
{
    const char* title;
    const char* subtitle;
    const char* icon;
    const char* button1Text;
    const char* button1Icon;
    // Null means that there is no second answer. The text decides, so an icon without a text is
    // ignored and a text needs its icon with it.
    const char* button2Text = nullptr;
    const char* button2Icon = nullptr;
};

std::function<void()> WriteDialog(const DialogTexts& texts)
{
    // The texts are captured by value because the callers pass a temporary that is gone before
    // CheckPopup runs the function. The pointers inside remain valid as they point to string
    // literals.
    return [texts]
    {
        Lattice::DataSourceModifier c = Source("Store")->GetModifier()["Confirmation"];
        c["Title"] = texts.title;
        c["Subtitle"] = texts.subtitle;
        c["Icon"] = texts.icon;
        c["Button1Text"] = texts.button1Text;
        c["Button1Icon"] = texts.button1Icon;
        c["Button1Enabled"] = true;
        if (texts.button2Text != nullptr)
        {
            c["Button2Text"] = texts.button2Text;
            c["Button2Icon"] = texts.button2Icon;
        }
        // Written in either case, so a dialog with one answer switches the second button off
        // explicitly. The thanks dialog gives only five texts and ends up with false here.
        c["Button2Enabled"] = texts.button2Text != nullptr;
        c["Button3Enabled"] = false;
    };
}

TEST_F(StoreGolden, TheDialogShowsTheAnswersItEnables)
{
    // The purchase question: two answers, no picture.
    m_write = WriteDialog({"BUY 1,000 Coins?", "", "", "Yes", "icon_tick", "CANCEL", "icon_cross"});
    CheckPopup("PurchaseConfirmation", "store_dialog_question");
    // The thanks for a gem pack: its picture and one answer.
    m_write = WriteDialog(
        {"Thank you!", "110 Gems have been added to your stash.", "store_gems_2.png", "OK", "icon_tick"});
    CheckPopup("PurchaseConfirmation", "store_dialog_thanks");
    // The failure with its retry: a subtitle of three lines, none of them cut.
    m_write =
        WriteDialog({"Purchase failed", "The purchase did not go through and nothing was charged. Try again?",
                     "", "TRY AGAIN!", "icon_refresh", "CANCEL", "icon_cross"});
    CheckPopup("PurchaseConfirmation", "store_dialog_failed");
}

TEST_F(StoreGolden, TheConversionPromptOffersAnAdvertisementOnlyWhenAllowed)
{
    for (bool ad : {false, true})
    {
        // The flag is captured by value, since m_write outlives the loop variable.
        m_write = [ad]
        {
            Lattice::DataSourceModifier p = Source("ConvertGemsPrompt")->GetModifier();
            p["GemsCost"] = 11;
            // The title is a key for the screen to translate, while the prompt is a finished
            // sentence with its amounts already filled in.
            p["Title"] = "MoreCoinTitle";
            p["Prompt"] = "You need 1,000 more coins. Turn gems into 1,150 coins?";
            p["IsRewardedAdAvailable"] = ad;
        };
        CheckPopup("ConvertGemsPrompt", ad ? "store_convert_ad" : "store_convert");
    }
}

TEST_F(StoreGolden, TheNotEnoughGemsAndPowerUpPrompts)
{
    // This pop-up is checked first, while m_write is still the default that writes nothing.
    CheckPopup("NotEnoughGemsPrompt", "store_not_enough_gems");
    m_write = []
    {
        Lattice::DataSourceModifier p = Source("PurchasePowerupPrompt")->GetModifier();
        p["Name"] = "CoinMagnet";
        // The price is a number here, whereas the store's rows carry it as a text. The action
        // colour is the same as the row colour of the "item" tag.
        p["Price"] = 30;
        p["PriceIcon"] = "gem.png";
        p["Expired"] = true;
        p["Icon"] = "icon_magnet.png";
        p["ActionColor"] = "226,131,7,255";
        p["description"] = "MagnetPromptPurchase";
    };
    CheckPopup("PurchasePowerupPrompt", "store_powerup_prompt");
}
} // namespace

namespace
{
// The menu's promotion sticker in each of its states: nothing, the tie-in pack, the crossover blade
// on sale, the gift, each written as the state changes while the menu is up.
TEST_F(StoreGolden, TheMenusStickerShowsWhatItsStatePromotes)
{
    const char* goldens[] = {"sticker_none", "sticker_pack", "sticker_blade_sale", "sticker_gift"};
    // The state serves three purposes: it picks the golden name, it is the value written to the
    // data source, and it is the sticker page expected afterwards.
    for (int state = 0; state < 4; ++state)
    {
        for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
        {
            const std::string name = goldens[state] + size.Suffix();
            SCOPED_TRACE(name);
            ASSERT_TRUE(Start(size));
            Component* screen = Display("MainMenu");
            ASSERT_NE(screen, nullptr);
            {
                // The sticker is written after the menu is displayed, so the test covers a change
                // on a live screen. The braces end the modifier's life before any frame runs.
                Lattice::DataSourceModifier sticker = Source("WeaponData")->GetModifier()["PromoSticker"];
                sticker["State"] = state;
                // The sale mark is set only for state 2, the blade; the pack is shown without a
                // sale in every state.
                sticker["ZBSale"] = state == 2;
                sticker["WWPackSale"] = false;
            }
            Frames(30);
            auto* pages =
                Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@PromoSticker")));
            ASSERT_NE(pages, nullptr);
            // No page is set by the test. The sticker has to reach the page on its own from the
            // written state, within the thirty frames.
            EXPECT_EQ(pages->GetCurrentPage(), state);
            EXPECT_EQ(Check(name, size), "");
            Reset();
        }
    }
}
} // namespace
