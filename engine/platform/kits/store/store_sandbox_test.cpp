/*
 * Runs the sandbox store in one process, from payments, dialogs and restores to product requests,
 * opened URLs and product pages, and checks its parsers on their own. The fixture points the
 * sandbox at a temporary folder and imitates a launch by resetting the store, setting products and
 * answers, and attaching a recorder. Most outcomes arrive at a pump, so a test acts, checks that
 * nothing was heard inside the call, pumps, and compares what was heard. The store, main queue and
 * dialog presenter are shared by the whole process, so the fixture cleans them after each test.
 */
#include "engine/platform/kits/defaults/number_formatter.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/application_urls.h"
#include "engine/platform/kits/store/main_bundle.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/products_request.h"
#include "engine/platform/kits/store/store_product_view.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/core/test_temp_folder.h"
#include "engine/platform/dialog.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/overlay_panels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Plinth::Kits;
using Plinth::Linux::DialogPresenter;
namespace fs = std::filesystem;

namespace
{
// What the observer heard, a line per transaction: "state identifier product error".
class Recorder : public IPaymentTransactionObserver
{
public:
    void UpdatedTransactions(PaymentQueue&, const std::vector<PaymentTransaction*>& transactions) override
    {
        for (PaymentTransaction* transaction : transactions)
        {
            std::ostringstream line;
            // The state prints as a number: 0 purchasing, 1 purchased, 2 failed, 3 restored, 4
            // deferred. A transaction with no identifier leaves two spaces, as in "2  gems_100 2",
            // where the final 2 is the cancelled error.
            line << transaction->State() << " " << transaction->TransactionIdentifier() << " "
                 << (transaction->Payment() != nullptr ? transaction->Payment()->productIdentifier : "-") << " "
                 << transaction->ErrorCode();
            heard.push_back(line.str());
            last = transaction;
        }
    }
    void RestoreCompletedTransactionsFinished(PaymentQueue&) override { heard.push_back("restored"); }
    void RestoreCompletedTransactionsFailed(PaymentQueue&, int) override { heard.push_back("restore failed"); }

    std::vector<std::string> heard;
    // Owned by the store, not by the recorder: it dangles after a Reset, or after the pump that
    // follows its finish.
    PaymentTransaction* last = nullptr;
};

// A file that cannot be opened gives empty text, the same as an empty file, so tests that care
// about existence ask the file system.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StoreSandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the documents folder is made here. Its "sandbox" subfolder is left to the store,
        // whose choice of permissions is checked below.
        fs::create_directories(Documents());
        fs::create_directories(m_folder.Path() / "caches");
        SetSandboxFolders(Documents().string(), (m_folder.Path() / "caches").string());
        Launch();
    }
    void TearDown() override
    {
        // Button 0 is "No" in the purchase dialog. This comes before the reset and the clear, so
        // whatever the answer posts is dropped with the rest, and it loops in case another dialog
        // is up after the first.
        while (DialogPresenter::Get().IsPresenting())
            DialogPresenter::Get().Answer(0);
        StoreSandbox::Get().Reset();
        MainQueue::Get().Clear();
        SandboxAnswers::Get().Clear();
        SetSandboxFolders("", "");
    }

    // A new launch over the same files, with the observer attached.
    void Launch(const char* purchase = "buy")
    {
        // Has to come first, because Reset forgets products, answers and observers; anything set
        // before it would be lost.
        StoreSandbox::Get().Reset();
        MainQueue::Get().Clear();
        // One product of each kind: gems_100 is consumable, no_ads is not and so can be restored.
        // Setting them here keeps the tests independent of the content pack.
        StoreSandbox::Get().SetProducts({{"gems_100", "100 Gems", 0.99, "en_US", true},
                                         {"no_ads", "No Adverts", 1234.5, "de_DE", false}});
        StoreAnswers answers;
        answers.purchase = purchase;
        StoreSandbox::Get().SetAnswers(answers);
        // The recorder keeps its address between launches; Reset has already dropped the earlier
        // registration, so it is attached once and starts with nothing heard.
        m_recorder = Recorder();
        Queue()->AddTransactionObserver(&m_recorder);
    }
    // Replaces the answers whole: a field the caller leaves alone takes the StoreAnswers default,
    // so purchase becomes "ask" and not the "buy" that Launch set.
    void Answer(const StoreAnswers& answers) { StoreSandbox::Get().SetAnswers(answers); }
    PaymentQueue* Queue() { return PaymentQueue::DefaultQueue(); }
    fs::path Documents() const { return m_folder.Path() / "documents"; }
    fs::path StateFile() const { return Documents() / "sandbox" / "store.json"; }
    // Several rounds by default, so that work posted during one pump also runs, and an exact
    // comparison afterwards shows that nothing extra followed.
    void Pump(int times = 3)
    {
        for (int i = 0; i < times; ++i)
            PumpSandboxes();
    }
    StoreState ReadState()
    {
        StoreState state;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(ParseStoreState(ReadText(StateFile()), state)) << ReadText(StateFile());
        return state;
    }

    Plinth::Testing::TempFolder m_folder{"store-sandbox"};
    Recorder m_recorder;
};
} // namespace

// Each answer of the run settles a payment its own way, heard at the pump after "purchasing";
// only a purchase gets an identifier and is kept.
TEST_F(StoreSandboxTest, EachPurchaseAnswerSettlesThePaymentItsWay)
{
    // Here settled is the second line the recorder should hear, and its first character also tells
    // whether the payment was bought.
    struct Case
    {
        const char* purchase;
        const char* product;
        const char* settled;
    };
    const Case cases[] = {
        {"buy", "gems_100", "1 1000000001 gems_100 0"},
        {"cancel", "gems_100", "2  gems_100 2"},
        {"fail", "gems_100", "2  gems_100 0"},
        {"defer", "gems_100", "4  gems_100 0"},
        // A product the store does not sell fails whatever the answer.
        {"buy", "unknown", "2  unknown 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.purchase) + " " + c.product);
        // Each case needs an empty store: the file left by the first "buy" would otherwise still
        // exist when "cancel" expects none.
        fs::remove_all(Documents() / "sandbox");
        Launch(c.purchase);
        Queue()->AddPayment({c.product, 1});
        EXPECT_TRUE(m_recorder.heard.empty()) << "answered inside the call";
        Pump();
        // The purchasing line has no identifier yet, hence its two spaces; even a payment for the
        // unknown product is announced this way before it fails.
        EXPECT_EQ(m_recorder.heard, (std::vector<std::string>{std::string("0  ") + c.product + " 0", c.settled}));
        const bool bought = c.settled[0] == '1';
        EXPECT_EQ(fs::exists(StateFile()), bought);
        std::string receipt;
        // The application receipt exists only once something was bought, although the appReceipt
        // answer is true in each case.
        EXPECT_EQ(MainBundle::AppStoreReceipt(receipt), bought);
        if (bought)
        {
            // A transaction's receipt is the JSON text of its own record, so it can be rebuilt
            // here from identifier, product and quantity.
            EXPECT_EQ(m_recorder.last->TransactionReceipt(),
                      RecordText({"1000000001", "gems_100", 1}));
            EXPECT_EQ(ReadState().unfinished.size(), 1u);
            EXPECT_NE(receipt.find("1000000001"), std::string::npos) << receipt;
        }
    }
}

// Asked, the player sees the product's title and price; "No" fails it as cancelled, "Yes" buys.
TEST_F(StoreSandboxTest, TheDialogAsksThePlayer)
{
    Launch("ask");
    // "No" goes first on purpose: the "Yes" after it still gets 1000000001, which shows that a
    // cancelled payment uses up no identifier.
    for (const int button : {0, 1})
    {
        m_recorder.heard.clear();
        Queue()->AddPayment({"no_ads", 1});
        // The dialog is up as soon as AddPayment returns, without a pump; only the outcome waits
        // for one.
        ASSERT_TRUE(DialogPresenter::Get().IsPresenting());
        const Plinth::Linux::DialogRequest& shown = DialogPresenter::Get().GetPresented();
        EXPECT_EQ(shown.m_title, "Sandbox purchase");
        // The price 1234.5 is written by the product's own locale, de_DE: a dot between thousands,
        // a comma before two decimals and the currency last.
        EXPECT_EQ(shown.m_message, "No Adverts for 1.234,50 \xE2\x82\xAC");
        ASSERT_EQ(shown.m_buttonCount, 2);
        EXPECT_EQ(shown.m_buttons[0], "No");
        EXPECT_EQ(shown.m_buttons[1], "Yes");
        Pump();
        // The one line heard is "purchasing"; three pumps must not settle a payment whose dialog
        // is still open.
        ASSERT_EQ(m_recorder.heard.size(), 1u) << "settled before the player answered";
        ASSERT_TRUE(DialogPresenter::Get().Answer(button));
        EXPECT_EQ(m_recorder.heard.size(), 1u) << "answered inside the press";
        Pump();
        ASSERT_EQ(m_recorder.heard.size(), 2u);
        EXPECT_EQ(m_recorder.heard[1], button == 1 ? "1 1000000001 no_ads 0" : "2  no_ads 2");
    }
}

// Bought transactions outlive the process until finished, identifiers are never handed out twice,
// and the files keep to their owner.
TEST_F(StoreSandboxTest, PurchasesLastUntilFinishedAndIdentifiersAreNeverReused)
{
    // Two purchases in a row take 1000000001 and 1000000002, and stay in the order they were paid.
    Queue()->AddPayment({"gems_100", 1});
    Queue()->AddPayment({"no_ads", 1});
    Pump();
    ASSERT_EQ(Queue()->Transactions().size(), 2u);

    // Everything in memory is gone after this, so the transactions checked next can only have come
    // from "store.json".
    Launch();
    std::vector<PaymentTransaction*> kept = Queue()->Transactions();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->TransactionIdentifier(), "1000000001");
    EXPECT_EQ(kept[0]->State(), PaymentTransactionStatePurchased);
    EXPECT_EQ(kept[1]->TransactionIdentifier(), "1000000002");
    EXPECT_EQ(kept[1]->TransactionReceipt(), RecordText({"1000000002", "no_ads", 1}));
    Pump();
    EXPECT_TRUE(m_recorder.heard.empty()) << "a new observer hears nothing of what was there";

    // The pointer stays usable after the finish because finished transactions live until the next
    // pump. The launch below invalidates the whole kept list.
    Queue()->FinishTransaction(kept[0]);
    EXPECT_TRUE(kept[0]->IsFinished());
    EXPECT_EQ(Queue()->Transactions().size(), 1u);
    // A second launch shows that the finish itself reached the file, and not just the queue in
    // memory.
    Launch();
    ASSERT_EQ(Queue()->Transactions().size(), 1u);
    EXPECT_EQ(Queue()->Transactions()[0]->TransactionIdentifier(), "1000000002");
    // Two identifiers were handed out before, so this purchase gets 1000000003 even though only
    // one record is still unfinished.
    Queue()->AddPayment({"gems_100", 1});
    Pump();
    EXPECT_EQ(m_recorder.last->TransactionIdentifier(), "1000000003");

    struct stat info = {};
    ASSERT_EQ(::stat(StateFile().c_str(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner alone read and write, and the
    // folder's 0700 also lets the owner enter it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(StateFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // This test never asks for the application receipt, yet its file must already be there beside
    // the state.
    ASSERT_EQ(::stat((Documents() / "sandbox" / "app_receipt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A file that does not read is put aside and the store starts empty; it is never overwritten.
TEST_F(StoreSandboxTest, AStateFileThatDoesNotReadIsPutAside)
{
    fs::create_directories(StateFile().parent_path());
    // JSON cut off in the middle of a member. The temporary stream closes at the end of the
    // statement, so the text is on disk before the launch.
    std::ofstream(StateFile()) << "{\"nextIdentifier\": ";
    Launch();
    // The store reads its file at first use and not in Reset, so the checks on the moved file have
    // to come after this call.
    EXPECT_TRUE(Queue()->Transactions().empty());
    EXPECT_FALSE(fs::exists(StateFile()));
    EXPECT_EQ(ReadText(StateFile().string() + ".bad"), "{\"nextIdentifier\": ");
}

// A restore replays the non-consumables bought, then reports itself finished.
TEST_F(StoreSandboxTest, ARestoreReplaysTheNonConsumablesThenFinishes)
{
    Queue()->AddPayment({"gems_100", 1});
    Queue()->AddPayment({"no_ads", 1});
    Pump();
    // Finishing both empties the unfinished list, so whatever returns after the launch must come
    // from the owned records.
    for (PaymentTransaction* transaction : Queue()->Transactions())
        Queue()->FinishTransaction(transaction);
    Launch();
    Queue()->RestoreCompletedTransactions();
    EXPECT_TRUE(m_recorder.heard.empty());
    Pump();
    // Only no_ads returns, since gems_100 is consumable. The replay takes a fresh identifier,
    // 1000000003 after the two purchases, and "restored" comes after the last transaction.
    EXPECT_EQ(m_recorder.heard, (std::vector<std::string>{"3 1000000003 no_ads 0", "restored"}));
}

TEST_F(StoreSandboxTest, ProductsAnswerAtThePumpWithTheInvalidOnesApart)
{
    struct Delegate : IProductsRequestDelegate
    {
        void ProductsRequestDidReceiveResponse(ProductsRequest* request, const ProductsResponse& response) override
        {
            ++answers;
            for (const Product& product : response.products)
                products.push_back(product.productIdentifier);
            invalid = response.invalidProductIdentifiers;
            // The request is deleted inside its own callback, so the code that makes the call must
            // not touch the request once the delegate returns.
            delete request;
        }
        int answers = 0;
        std::vector<std::string> products;
        std::vector<std::string> invalid;
    } delegate;
    StoreAnswers answers;
    answers.invalidProducts = {"no_ads"};
    Answer(answers);
    // One identifier for each path: gems_100 is sold, no_ads is sold but named invalid by the
    // answers, and unknown is not among the products.
    auto* request = new ProductsRequest({"gems_100", "no_ads", "unknown"});
    request->SetDelegate(&delegate);
    request->Start();
    EXPECT_EQ(delegate.answers, 0);
    Pump();
    EXPECT_EQ(delegate.answers, 1);
    EXPECT_EQ(delegate.products, std::vector<std::string>{"gems_100"});
    EXPECT_EQ(delegate.invalid, (std::vector<std::string>{"no_ads", "unknown"}));

    // One let go before it answered never answers.
    auto* dropped = new ProductsRequest({"gems_100"});
    dropped->SetDelegate(&delegate);
    dropped->Start();
    // The answer is still waiting at this point. Deleting the request must withdraw it, or the
    // pump would call back for an object that is gone.
    delete dropped;
    Pump();
    EXPECT_EQ(delegate.answers, 1);
}

TEST_F(StoreSandboxTest, OnlyInstalledSchemesOpenAndEachOpeningIsRecorded)
{
    StoreAnswers answers;
    answers.installedApps = {"graverunner2"};
    Answer(answers);
    // The text before the colon is compared with the installed schemes. An empty scheme, a text
    // without a colon and a null pointer are refused as well.
    EXPECT_TRUE(Application::CanOpenUrl("graverunner2:"));
    EXPECT_FALSE(Application::CanOpenUrl("other:"));
    EXPECT_FALSE(Application::CanOpenUrl(":graverunner2"));
    EXPECT_FALSE(Application::CanOpenUrl("graverunner2"));
    EXPECT_FALSE(Application::CanOpenUrl(nullptr));
    EXPECT_FALSE(Application::OpenUrl("other:"));
    EXPECT_TRUE(Application::OpenUrl("graverunner2:"));
    EXPECT_TRUE(Application::OpenUrl("graverunner2:"));
    // One line per successful opening, repeats included: the refused "other:" and the CanOpenUrl
    // calls leave nothing, so three OpenUrl calls give two lines. The record lies under the caches
    // folder, not the documents.
    EXPECT_EQ(ReadText(m_folder.Path() / "caches" / "sandbox" / "opened_apps.txt"), "graverunner2:\ngraverunner2:\n");
}

TEST_F(StoreSandboxTest, AProductPageShowsOnceLoadedAndAClickClosesIt)
{
    struct Delegate : IStoreProductViewDelegate
    {
        void ProductViewDidFinish(StoreProductView* view) override
        {
            ++finished;
            // The view is dismissed from inside its own callback, so it has to allow being taken
            // down while it is still handling the touch.
            view->Dismiss();
        }
        int finished = 0;
    } delegate;
    for (const char* page : {"load", "fail"})
    {
        SCOPED_TRACE(page);
        StoreAnswers answers;
        answers.productPage = page;
        Answer(answers);
        StoreProductView* view = StoreProductView::Create();
        view->SetDelegate(&delegate);
        std::vector<bool> loaded;
        // The callback writes to a local of this round by reference, so it must have run before
        // the round ends; the check after the pump makes sure of that.
        view->LoadProduct("284882215", [&](bool ok) { loaded.push_back(ok); });
        EXPECT_TRUE(loaded.empty());
        // A single pump must be enough for the answer. Comparing the whole vector also catches a
        // callback that runs twice.
        Pump(1);
        ASSERT_EQ(loaded, std::vector<bool>{std::string(page) == "load"});
        // A page that failed to load is not presented, so the delegate's count comes from the
        // "load" round alone.
        if (!loaded[0])
        {
            Pump();
            continue;
        }
        view->Present();
        // Both counts are checked because the view keeps its own tally while the overlay holds the
        // panel that takes the touches.
        EXPECT_EQ(StoreProductView::GetPresentedCount(), 1);
        EXPECT_EQ(Plinth::Linux::GetOverlayPanelCount(), 1);
        // A click is a touch down and up on the panel.
        Plinth::Linux::HandleOverlayTouch(1, Plinth::Linux::Touch::Phase::Began, 240, 160);
        // The same touch number and position as the press make this a click. The delegate is told
        // within this call, with no pump between it and the checks.
        Plinth::Linux::HandleOverlayTouch(1, Plinth::Linux::Touch::Phase::Ended, 240, 160);
        EXPECT_EQ(delegate.finished, 1);
        EXPECT_EQ(StoreProductView::GetPresentedCount(), 0);
        EXPECT_EQ(Plinth::Linux::GetOverlayPanelCount(), 0);
        Pump();
    }
}

TEST(StoreAnswers, WrongTypesAndUnknownWordsGiveTheDefaults)
{
    // Here invalid is the number of product identifiers expected to survive the reading, not the
    // identifiers themselves.
    struct Case
    {
        const char* json;
        const char* purchase;
        bool appReceipt;
        size_t invalid;
        const char* page;
    };
    // The first two are not objects, the third is valid throughout, and the fourth has the wrong
    // type in each member. In the last, unknown words fall back to the defaults while the list
    // keeps its good entries: [1, "a"] loses the number and counts 1.
    const Case cases[] = {
        {"null", "ask", true, 0, "load"},
        {"[]", "ask", true, 0, "load"},
        {R"({"purchase": "defer", "appReceipt": false, "invalidProducts": ["a", "b"], "productPage": "fail"})",
         "defer", false, 2, "fail"},
        {R"({"purchase": 3, "appReceipt": "no", "invalidProducts": "a", "productPage": true})", "ask", true, 0,
         "load"},
        {R"({"purchase": "steal", "invalidProducts": [1, "a"], "productPage": "maybe"})", "ask", true, 1, "load"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        Json::Value member;
        // Each text is valid JSON, so the defaults checked below come from ReadStoreAnswers and
        // not from a failed parse.
        ASSERT_TRUE(ParseSandboxJson(c.json, member));
        const StoreAnswers answers = ReadStoreAnswers(member);
        EXPECT_EQ(answers.purchase, c.purchase);
        EXPECT_EQ(answers.appReceipt, c.appReceipt);
        EXPECT_EQ(answers.invalidProducts.size(), c.invalid);
        EXPECT_EQ(answers.productPage, c.page);
    }
}

TEST(StoreFiles, StateAndProductsReadOnlyTheirOwnShape)
{
    StoreState state;
    // Set above both identifiers below, so the counter must come back unchanged from the round
    // trip.
    state.nextIdentifier = 1000000005;
    state.unfinished = {{"1000000004", "gems_100", 1}};
    state.owned = {{"1000000002", "no_ads", 1}};
    StoreState read;
    ASSERT_TRUE(ParseStoreState(WriteStoreState(state), read));
    EXPECT_EQ(read.nextIdentifier, 1000000005u);
    ASSERT_EQ(read.unfinished.size(), 1u);
    EXPECT_EQ(read.unfinished[0].transactionIdentifier, "1000000004");
    EXPECT_EQ(read.owned[0].productIdentifier, "no_ads");

    // A counter behind what it handed out moves past it.
    ASSERT_TRUE(ParseStoreState(
        R"({"nextIdentifier": 3, "unfinished": [{"transactionIdentifier": "1000000009", "productIdentifier": "g", "quantity": 1}], "owned": []})",
        read));
    // The saved counter says 3 but a record holds 1000000009, so reading raises it to one past the
    // highest, 1000000010, and no identifier is used twice.
    EXPECT_EQ(read.nextIdentifier, 1000000010u);

    // One fault apiece: empty text, not an object, no counter, a negative counter, an object in
    // place of a list, an identifier with a letter, an empty product and a quantity of zero. One
    // bad record refuses the whole file.
    const char* const refused[] = {
        "",
        "[]",
        R"({"unfinished": [], "owned": []})",
        R"({"nextIdentifier": -1, "unfinished": [], "owned": []})",
        R"({"nextIdentifier": 1, "unfinished": {}, "owned": []})",
        R"({"nextIdentifier": 1, "unfinished": [{"transactionIdentifier": "12a", "productIdentifier": "g", "quantity": 1}], "owned": []})",
        R"({"nextIdentifier": 1, "unfinished": [{"transactionIdentifier": "1", "productIdentifier": "", "quantity": 1}], "owned": []})",
        R"({"nextIdentifier": 1, "unfinished": [{"transactionIdentifier": "1", "productIdentifier": "g", "quantity": 0}], "owned": []})",
    };
    for (const char* text : refused)
        EXPECT_FALSE(ParseStoreState(text, read)) << text;

    // In the file a price is a string of decimal digits, such as "4.99", and becomes a number only
    // on reading.
    std::vector<Product> products;
    ASSERT_TRUE(ParseStoreProducts(
        R"({"products": [{"productIdentifier": "g", "title": "Gems", "price": "4.99", "priceLocale": "fr_FR", "consumable": true}]})",
        products));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_DOUBLE_EQ(products[0].price, 4.99);
    EXPECT_EQ(products[0].priceLocale, "fr_FR");
    // Refused are an empty price, a dot without digits on both sides, a second dot, a sign and an
    // exponent. The last entry has no inner quotes, so it is a bare JSON number, refused although
    // its value would be fine.
    for (const char* price : {"\"\"", "\"4.\"", "\".5\"", "\"1.2.3\"", "\"-1\"", "\"1e3\"", "4.99"})
    {
        const std::string text = std::string(R"({"products": [{"productIdentifier": "g", "title": "Gems", "price": )") +
                                 price + R"(, "priceLocale": "en_US", "consumable": true}]})";
        EXPECT_FALSE(ParseStoreProducts(text, products)) << price;
    }
}

// The content pack's products read, and the gem packs are priced as the game shows them.
TEST(StoreFiles, TheShippedProductsRead)
{
    std::vector<Product> products;
    ASSERT_TRUE(ParseStoreProducts(ReadText(STORE_PRODUCTS_SOURCE), products));
    // The gem packs are bought again and again; the tie-in pack once, so a restore brings it back.
    std::vector<std::string> prices;
    std::vector<bool> consumable;
    for (const Product& product : products)
    {
        // Formats each price by the product's own locale, so a wrong priceLocale in the shipped
        // file shows up here as well as a wrong price.
        std::string text;
        ASSERT_TRUE(NumberFormatter::ForPrices(product.priceLocale).StringFromNumber(product.price, text));
        prices.push_back(text);
        consumable.push_back(product.consumable);
    }
    // Both lists follow the order of the file, so adding, moving or repricing a product there
    // means changing these lines too.
    EXPECT_EQ(prices, (std::vector<std::string>{"$0.99", "$4.99", "$9.99", "$2.99"}));
    EXPECT_EQ(consumable, (std::vector<bool>{true, true, true, false}));
}
