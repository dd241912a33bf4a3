// What the store is made of, in the content: the offline catalogue's groups and prices, each
// product's pictures in the store sheet and its texts in both tables, the names the store's screens
// call and bind, and the texts the store's code and screens show.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/render/texture.h"
#include "game/core/sprite_frame_cache.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The root is everything before the last "game/screens/" in the path this file was compiled under,
// so /src/game/screens/x.cpp gives /src/content/. It needs forward slashes in that path and the
// source tree present where the test runs.
std::string SourceContent()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind("game/screens/")) + "content/";
}

// A parse failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. The caller therefore goes on with whatever was parsed, and its own checks run on that.
Json::Value ReadJson(const std::string& path)
{
    std::ifstream in(path);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << path << ": " << errors;
    return value;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The offline catalogue's items by reference id and its groups' item ids in order.
struct Catalogue
{
    // Each test that needs the catalogue builds its own from the two files. The maps hold copies,
    // so nothing refers to the parsed files once the constructor ends.
    Catalogue()
    {
        // The parsed file is kept in a local: before C++23 a range for does not extend the life of
        // a temporary reached through [], so looping over ReadJson(...)["data"] directly would
        // read a destroyed value.
        const Json::Value itemFile = ReadJson(SourceContent() + "aerie/Items.json");
        for (const Json::Value& item : itemFile["data"])
            items[item["referenceId"].asString()] = item;
        const Json::Value groupFile = ReadJson(SourceContent() + "aerie/ItemGroups.json");
        for (const Json::Value& group : groupFile["data"])
        {
            // The entry is made even for a group without items, which then counts as present with
            // an empty list. A group id that occurs twice would gather both lists under one key,
            // and the size check of the first test would catch it.
            std::vector<std::string>& ids = groups[group["referenceId"].asString()];
            for (const Json::Value& entry : group["items"])
                ids.push_back(entry["referenceId"].asString());
        }
    }
    std::map<std::string, Json::Value> items;
    std::map<std::string, std::vector<std::string>> groups;
};

// The reference ids of the groups. They also form the page title keys, "store heading Energy" and
// so on, so renaming one means renaming its text too.
const char* const c_groupNames[] = {"Energy", "Coins", "Gems", "Items", "Items2"};

// The first price of an item as the store reads it: the first currency and its amount.
void FirstPrice(const Json::Value& item, std::string& currency, int& amount)
{
    // Both outputs are reset first, so an item without any pricing reports no currency and a price
    // of 0, which is what the coming-soon rows expect.
    currency.clear();
    amount = 0;
    for (const Json::Value& offer : item["itemPricing"])
    {
        // The return at the end of the body stops at the first member, whichever form it has. Only
        // an offer without members lets the search go on to the next offer.
        for (const std::string& member : offer.getMemberNames())
        {
            const Json::Value& value = offer[member];
            // Two forms are understood. The string "real" sets the currency and leaves the amount
            // at 0, as for GemPack1. An array gives the currency and amount of its first entry, so
            // CoinPack1 yields "gems" and 10; later entries are ignored.
            if (value.isString() && value.asString() == "real")
                currency = "real";
            else if (value.isArray() && !value.empty())
            {
                currency = value[0]["currency"].asString();
                amount = value[0]["amount"].asInt();
            }
            return;
        }
    }
}

TEST(StoreContent, TheCatalogueSellsTheStoresGroupsAtTheirPrices)
{
    // One expected row of the catalogue. The price is 0 for real money, since the file's "real"
    // carries no amount. A maximum of -1 stands for an item that states no itemMaxQty, and 0 marks
    // one that cannot be bought yet.
    struct Product
    {
        const char* group;
        int slot;
        const char* id;
        const char* tag;
        const char* currency;
        int price;
        int amount;
        int maximum;
    };
    const Product products[] = {
        {"Energy", 0, "EnergyPack1", "energy", "gems", 5, 1, -1},
        {"Energy", 1, "EnergyPack2", "energy", "gems", 12, 3, -1},
        {"Energy", 2, "EnergyPack3", "energy", "gems", 25, 8, -1},
        {"Coins", 0, "CoinPack1", "coin", "gems", 10, 1000, -1},
        {"Coins", 1, "CoinPack2", "coin", "gems", 20, 2500, -1},
        {"Coins", 2, "CoinPack3", "coin", "gems", 40, 6000, -1},
        {"Gems", 0, "GemPack1", "gems", "real", 0, 20, -1},
        {"Gems", 1, "GemPack2", "gems", "real", 0, 110, -1},
        {"Gems", 2, "GemPack3", "gems", "real", 0, 240, -1},
        {"Items", 0, "CoinMagnet", "item", "gems", 30, 0, 1},
        {"Items", 1, "Incredibubble", "item", "gems", 30, 0, 1},
        {"Items", 2, "ZestrelBlade", "zestrel", "gems", 60, 0, 1},
        {"Items2", 0, "WraithwardenPack1", "item", "real", 0, 0, 1},
        {"Items2", 1, "ComingSoon1", "comingsoon", "", 0, 0, 0},
        {"Items2", 2, "ComingSoon2", "comingsoon", "", 0, 0, 0},
    };
    const Catalogue catalogue;
    // Checked before the loop below, whose groups.at() would throw for a group that is absent.
    for (const char* group : c_groupNames)
        ASSERT_EQ(catalogue.groups.count(group), 1u) << group;
    for (const Product& p : products)
    {
        SCOPED_TRACE(p.id);
        const std::vector<std::string>& ids = catalogue.groups.at(p.group);
        // The size is asserted before the slot is used as an index, as a shorter list would be
        // read out of bounds. Every group must fill exactly the three slots of a page.
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[size_t(p.slot)], p.id);
        ASSERT_EQ(catalogue.items.count(p.id), 1u);
        const Json::Value& item = catalogue.items.at(p.id);
        // The name is the key of the inventory, the string tables and the store's lookups.
        EXPECT_EQ(item["itemName"].asString(), p.id);
        // Only the first tag is compared here. It is also the one the golden tests choose a row's
        // colours by.
        EXPECT_EQ(item["itemTags"][0].asString(), p.tag);
        EXPECT_EQ(item.get("itemMaxQty", -1).asInt(), p.maximum);
        EXPECT_EQ(item["itemMetaData"].get("amount", 0).asInt(), p.amount);
        std::string currency;
        int price = 0;
        FirstPrice(item, currency, price);
        EXPECT_EQ(currency, p.currency);
        EXPECT_EQ(price, p.price);
        // Whatever is bought through the store carries the tag its purchase is chosen by.
        if (p.maximum != 0)
        {
            // Any position in the tag list counts. ZestrelBlade has "zestrel" as its first tag,
            // which is none of the four, so it passes only if one of them, such as "item",
            // follows. The coming-soon rows have a maximum of 0 and are exempt.
            bool kind = false;
            for (const char* tag : {"energy", "coin", "gems", "item"})
                for (const Json::Value& t : item["itemTags"])
                    kind = kind || t.asString() == tag;
            EXPECT_TRUE(kind);
        }
    }
    // Real money goes through the platform's store: each such product has its product there.
    const Json::Value providers = ReadJson(SourceContent() + "aerie/PaymentProviders.json")["data"];
    // Exactly one provider is asserted because everything below reads providers[0].
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0]["paymentProviderId"].asString(), "Apple");
    // The product identifiers known to the sandbox store, kept as a set for the lookups by SKU
    // below.
    std::set<std::string> sandbox;
    const Json::Value sandboxFile = ReadJson(SourceContent() + "sandbox/store_products.json");
    for (const Json::Value& product : sandboxFile["products"])
        sandbox.insert(product["productIdentifier"].asString());
    for (const Product& p : products)
    {
        // The currency is wrapped in a std::string so that the text is compared and not the
        // addresses of two literals.
        if (std::string(p.currency) != "real")
            continue;
        // The link is followed in two steps: the item id gives the SKU through skusLookup, and
        // that SKU must be a productIdentifier in the sandbox file. Renaming either end alone
        // breaks it.
        const std::string sku = providers[0]["skusLookup"][p.id].asString();
        EXPECT_EQ(sandbox.count(sku), 1u) << p.id << " " << sku;
        // The price has to be a whole number; a string or a number with a fraction fails.
        EXPECT_TRUE(providers[0]["prices"][p.id].isInt()) << p.id;
    }
}

// Holds the two kinds of string table the store draws on: the game's table, from which the code
// translates, and the interface's table, loaded once for each language, from which the screens
// translate.
class StoreTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
        // The file manager is shared by the whole process, so what is added here has to be taken
        // out in TearDown. It is added before the first ASSERT: a fatal failure in SetUp skips the
        // test body but still runs TearDown, which then finds it registered.
        FileManager::GetInstance()->AddSystem(m_files, 0x7E14u, 5);
        m_stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        // This table is read from the archive stage directory, while the interface's tables below
        // come from the content directory. A text present in one says nothing about the other.
        ASSERT_TRUE(m_game.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_stage, 0},
                                "en", "en"));
        for (const char* language : {"en", "fr"})
        {
            // Each language gets a table of its own, at index 0 for English and 1 for French;
            // failure messages name the table by that index.
            m_menus.push_back(std::make_unique<Plinth::StringTable>());
            ASSERT_TRUE(m_menus.back()->Load("stringtables/Menu_header.str",
                                             Plinth::IFileSystemReference{m_files, 0}, language, "en"));
        }
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    // Returns an empty string both for a missing key and for an entry of zero bytes, so comparing
    // the result with "" catches either. The length is taken from the entry and not from a
    // terminator.
    static std::string Text(Plinth::StringTable& table, const std::string& key)
    {
        const Plinth::StringTableData::StringEntry* entry = table.GetString(key.c_str()).GetValue();
        return entry != nullptr && entry->bytes > 0 ? std::string(entry->text, entry->bytes) : std::string();
    }
    // The screens show the key through the interface's table, in both its languages.
    void ExpectShown(const std::string& key)
    {
        // Every table is checked even after one fails, so a single run reports each language that
        // lacks the key.
        for (size_t i = 0; i < m_menus.size(); ++i)
            EXPECT_NE(Text(*m_menus[i], key), "") << "Menu " << i << ": " << key;
    }

    Plinth::FileSystem_Direct* m_files = nullptr;
    Plinth::FileSystem_Direct m_stage;
    Plinth::StringTable m_game;
    std::vector<std::unique_ptr<Plinth::StringTable>> m_menus;
};

TEST_F(StoreTables, EveryProductHasItsPicturesAndItsTexts)
{
    const Catalogue catalogue;
    Kelm::SpriteFrameCache sheet;
    // An empty sheet would make every frame check below fail for the wrong reason, so loading no
    // frames at all ends the test here.
    ASSERT_NE(0u, sheet.addSpriteFramesWithFile("spritesheets/store.plist"));
    for (const char* group : c_groupNames)
    {
        for (const std::string& id : catalogue.groups.at(group))
        {
            SCOPED_TRACE(id);
            const Json::Value& meta = catalogue.items.at(id)["itemMetaData"];
            for (const char* key : {"icon", "largeIcon", "priceIcon"})
            {
                const std::string frame = meta.get(key, "").asString();
                // A product may leave out any of the three pictures. A name that is given must
                // exist as a frame in the sheet.
                if (!frame.empty())
                {
                    EXPECT_TRUE(sheet.spriteFrameByName(frame)) << key << " " << frame;
                }
            }
            // Translated by the code (the dialog's title, the description shown as information)
            // and shown by the screens (the row's name, the power-up prompt's description).
            for (const std::string& key : {id, Lower(id + "_description")})
            {
                // The name key keeps its case and the description key is all lower case:
                // EnergyPack1 needs "EnergyPack1" and "energypack1_description". Both must be in
                // the game's table and in each interface table.
                EXPECT_NE(Text(m_game, key), "") << key;
                ExpectShown(key);
            }
        }
    }
    for (const char* frame : {"gem.png", "coin.png", "store_gift.png"})
        EXPECT_TRUE(sheet.spriteFrameByName(frame)) << frame;
}

TEST_F(StoreTables, TheStoresTextsAreThereWithTheirPlaceholders)
{
    // A key and the markers its text has to contain. An empty list only asks for the text itself.
    struct Key
    {
        const char* key;
        std::vector<const char*> placeholders;
    };
    // What the store's code translates itself.
    const Key translated[] = {
        {"Purchased", {}},
        {"ComingSoon", {}},
        {"BUY", {}},
        {"Coins", {}},
        {"Energy", {}},
        {"Gems", {}},
        {"UNKNOWN", {}},
        {"BuyWeaponTitle", {"[STR0]"}},
        {"iap_successful", {}},
        {"iap_successful_desc", {"{AMOUNT}", "{TYPE}"}},
        {"iap_successful_desc2", {"{TYPE}"}},
        {"iap_cancelled", {}},
        {"iap_cancelled_desc", {}},
        {"iap_failed", {}},
        {"iap_failed_desc", {}},
        {"insufficient_funds", {}},
        {"insufficient_funds_desc", {}},
        {"restore_success", {}},
        {"restore_success_desc", {}},
        {"restore_failed", {}},
        {"restore_failed_desc", {}},
        {"more_coin_desc", {"{AMOUNT_REQUIRED}", "{AMOUNT_AWARDED}"}},
        {"more_energy_desc", {"{AMOUNT_REQUIRED}", "{AMOUNT_AWARDED}"}},
    };
    for (const Key& k : translated)
    {
        const std::string text = Text(m_game, k.key);
        EXPECT_NE(text, "") << k.key;
        // The markers must appear letter for letter. A translation that drops or alters one would
        // leave the code nothing to replace.
        for (const char* placeholder : k.placeholders)
            EXPECT_NE(text.find(placeholder), std::string::npos) << k.key << " " << placeholder;
    }
    // What the code writes as keys for the screens to translate: the page titles, the dialog's
    // buttons, the conversion prompt's titles and the power-up prompt's description.
    for (const char* group : c_groupNames)
        ExpectShown(std::string("store heading ") + group);
    // Unlike the texts above, these are looked up in the interface's table, in both languages,
    // because the screen and not the code turns them into text.
    for (const char* key : {"Yes", "OK", "CANCEL", "TRY AGAIN!", "BUY", "MoreCoinTitle", "MoreEnergyTitle",
                            "MagnetPromptPurchase"})
        ExpectShown(key);
}

// Every key a store screen shows through the interface's table as it stands in the file.
TEST_F(StoreTables, EveryFixedTextOfTheStoresScreensIsInBothLanguages)
{
    for (const char* screen : {"Store", "PurchaseConfirmation", "ConvertGemsPrompt", "NotEnoughGemsPrompt",
                               "PurchasePowerupPrompt", "ZBPurchaseStinger", "MainMenu"})
    {
        SCOPED_TRACE(screen);
        TiXmlDocument document((SourceContent() + "ui/screens/" + screen + ".screen.xml").c_str());
        ASSERT_TRUE(document.LoadFile());
        // An explicit stack walks the component tree; the order of visits does not matter. The
        // pointers belong to the document, which outlives the loop.
        std::vector<const TiXmlElement*> pending = {document.RootElement()};
        while (!pending.empty())
        {
            const TiXmlElement* e = pending.back();
            pending.pop_back();
            // Both values are collected over all properties before anything is decided, since text
            // and localiseText may stand in either order in the file.
            std::string text;
            bool localised = false;
            for (const TiXmlElement* p = e->FirstChildElement("property"); p != nullptr;
                 p = p->NextSiblingElement("property"))
            {
                const std::string name = p->Attribute("name") != nullptr ? p->Attribute("name") : "";
                const std::string value = p->Attribute("value") != nullptr ? p->Attribute("value") : "";
                if (name == "text")
                    text = value;
                localised = localised || (name == "localiseText" && value == "true");
            }
            // A text that is not marked for translation is shown as written and needs no key.
            if (localised && !text.empty())
                ExpectShown(text);
            for (const TiXmlElement* c = e->FirstChildElement("component"); c != nullptr;
                 c = c->NextSiblingElement("component"))
                pending.push_back(c);
        }
    }
}

// The script callbacks each screen calls, with their text parameters, and the data-source paths
// it binds: the names through which the store's code and its screens meet.
TEST(StoreContent, TheStoresScreensCallItsCallbacksAndBindItsKeys)
{
    // What a screen must contain: its script calls and its bound paths. The check runs one way, so
    // a screen may call or bind more than is listed.
    struct Contract
    {
        const char* screen;
        std::vector<std::string> commands;
        std::vector<std::string> paths;
    };
    // Three slots with thirteen keys each give 39 paths, such as "@(^).TopItem.Name". The keys
    // have to match the members the store writes into each row.
    std::vector<std::string> rowPaths;
    for (const char* slot : {"TopItem", "BottomItem", "LargeItem"})
        for (const char* key :
             {"Name", "Amount", "ItemIcon", "Scale", "Colour", "PricingColour", "Price", "PriceIcon",
              "PriceLabelColour", "Action", "IsOnSale", "purchasable", "hasInfo"})
            rowPaths.push_back(std::string("@(^).") + slot + "." + key);
    rowPaths.insert(rowPaths.end(),
                    {"@(^).OfflineLockout", "@(^).GroupName", "@(store).CurrentPageTitle",
                     "@(globals).Currency.Energy", "@(globals).Currency.Coins", "@(globals).Currency.Gems"});
    std::vector<std::string> confirmation;
    for (const char* key : {"Title", "Subtitle", "Icon", "Button1Text", "Button1Icon", "Button1Enabled",
                            "Button2Text", "Button2Icon", "Button2Enabled", "Button3Enabled"})
        confirmation.push_back(std::string("@(store).Confirmation.") + key);
    const Contract contracts[] = {
        {"Store",
         {"BuyTopItem", "BuyBottomItem", "BuyLargeItem", "ShowStoreItemInfo", "StoreDidDismiss"},
         rowPaths},
        {"PurchaseConfirmation", {}, confirmation},
        {"ConvertGemsPrompt",
         {"ConvertCurrency", "ConvertGemsShowRewardedAd"},
         {"@(convert).GemsCost", "@(convert).Title", "@(convert).Prompt",
          "@(convert).IsRewardedAdAvailable"}},
        {"NotEnoughGemsPrompt", {"GoToStore"}, {}},
        {"PurchasePowerupPrompt",
         {"PurchasePowerup"},
         {"@(prompt).Name", "@(prompt).Price", "@(prompt).PriceIcon", "@(prompt).Expired", "@(prompt).Icon",
          "@(prompt).ActionColor", "@(prompt).description"}},
        {"MainMenu",
         {"BuyPromotedPack WraithwardenPack1", "BuyPromotedPack ZestrelBlade",
          "BuyPromotedPack RewardedAdGift"},
         {"@(weapons).PromoSticker.State", "@(weapons).PromoSticker.ZBSale",
          "@(weapons).PromoSticker.WWPackSale"}},
    };
    // The data source each screen must name. The confirmation dialog shares the store's own
    // source, and NotEnoughGemsPrompt has no entry because nothing is bound in its contract.
    const std::map<std::string, std::string> sources = {{"Store", "Store"},
                                                        {"PurchaseConfirmation", "Store"},
                                                        {"ConvertGemsPrompt", "ConvertGemsPrompt"},
                                                        {"PurchasePowerupPrompt", "PurchasePowerupPrompt"},
                                                        {"MainMenu", "WeaponData"}};
    for (const Contract& c : contracts)
    {
        SCOPED_TRACE(c.screen);
        TiXmlDocument document((SourceContent() + "ui/screens/" + c.screen + ".screen.xml").c_str());
        ASSERT_TRUE(document.LoadFile());
        std::set<std::string> commands, paths, dataSources, layers;
        std::vector<const TiXmlElement*> pending = {document.RootElement()};
        while (!pending.empty())
        {
            const TiXmlElement* e = pending.back();
            pending.pop_back();
            const std::string tag = e->Value();
            if (tag == "command" && e->Attribute("name") != nullptr)
            {
                // The parameters are appended in document order, each after one space, so a
                // command BuyPromotedPack with the value ZestrelBlade becomes "BuyPromotedPack
                // ZestrelBlade".
                std::string call = e->Attribute("name");
                for (const TiXmlElement* p = e->FirstChildElement("parameter"); p != nullptr;
                     p = p->NextSiblingElement("parameter"))
                    call +=
                        std::string(" ") + (p->Attribute("value") != nullptr ? p->Attribute("value") : "");
                // Both the full call and the bare name are stored, so a contract can ask for a
                // call with given parameters or just for the callback.
                commands.insert(call);
                commands.insert(e->Attribute("name"));
            }
            // Tag names are case-sensitive: a "Property" element carries a binding path, while a
            // "property" element carries a name and a value.
            if (tag == "Property" && e->Attribute("path") != nullptr)
                paths.insert(e->Attribute("path"));
            if (tag == "property" && e->Attribute("name") != nullptr && e->Attribute("value") != nullptr)
            {
                if (std::string(e->Attribute("name")) == "dataSource")
                    dataSources.insert(e->Attribute("value"));
                // Only a layerName directly under the root counts, as that is the layer of the
                // screen itself and not of a component inside it.
                if (std::string(e->Attribute("name")) == "layerName" && e->Parent() == document.RootElement())
                    layers.insert(e->Attribute("value"));
            }
            // Children of every tag are followed here, because commands and bindings are elements
            // of their own and do not sit only under "component".
            for (const TiXmlElement* child = e->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement())
                pending.push_back(child);
        }
        for (const std::string& command : c.commands)
            EXPECT_EQ(commands.count(command), 1u) << command;
        for (const std::string& path : c.paths)
            EXPECT_EQ(paths.count(path), 1u) << path;
        if (const auto source = sources.find(c.screen); source != sources.end())
        {
            EXPECT_EQ(dataSources.count(source->second), 1u) << source->second;
        }
        if (std::string(c.screen) != "MainMenu")
        {
            // Comparing whole sets demands that the layer is named and that no other name appears
            // beside it. The main menu is left out of this rule.
            EXPECT_EQ(layers, std::set<std::string>{"Popup"});
        }
    }
}
} // namespace
