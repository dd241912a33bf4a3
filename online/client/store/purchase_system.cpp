/*
 * Takes purchases from the request to the result told to listeners. Purchase settles game
 * currencies at once, or makes an order that stays in m_inFlow until it is finished, cancelled or
 * refused. Orders are saved with their status and receipt, so Update can send an order left in
 * c_finishing again, even after Load. Replies find their order through the tag entered by Dispatch
 * and removed by TakeCall. Finishes outside the flow use m_beingFinished, which lets one of them
 * run at a time.
 */
#include "online/client/store/purchase_system.h"

#include <cstring>
#include <string_view>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"
#include "online/client/store/payment_provider.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

constexpr const char* c_fileName = "Purchases.json";
// The shortest gap, in device clock seconds, between two rounds of PeriodicFinish.
constexpr int64_t c_periodicFinishSeconds = 5;

bool Is(const std::string& status, const char* text)
{
    return status == text;
}

// Both texts count as an accepted receipt, so a restored purchase takes the same path as a new
// one.
bool IsValid(const std::string& status)
{
    return Is(status, "VALID") || Is(status, "VALID_RESTORE");
}

// Element 1 of the service's [code, text] error, when it is text.
const char* ErrorText(IValue* error)
{
    // An error of another shape gives null, so callers test the text before comparing it.
    if (!error || !error->IsArray() || error->Size() < 2)
        return nullptr;
    IValue* text = error->GetAt(1);
    return text->IsString() ? text->AsString("") : nullptr;
}

// Looks at each currency of the method, while PurchaseOrder::IsRealMoney looks at the first one
// only. A method listing "gems" and then "real" therefore takes the platform route in Purchase.
bool HasRealCurrency(IPaymentMethod* method)
{
    if (!method)
        return false;
    for (uint32_t i = 0; i < method->GetCurrencyCount(); ++i)
    {
        const char* currency = method->GetCurrency(static_cast<int32_t>(i));
        if (currency && std::strcmp(currency, "real") == 0)
            return true;
    }
    return false;
}

// Order ids as the service sends them may be arrays: elements 0 and 1 name the order.
bool SameOrderId(IValue& a, IValue& b)
{
    // Further elements are ignored: [7, "a", 1] and [7, "a", 2] name the same order.
    if (a.IsArray() && b.IsArray())
        return a.Size() >= 2 && b.Size() >= 2 && *a.GetAt(0) == *b.GetAt(0) && *a.GetAt(1) == *b.GetAt(1);
    // A null id matches nothing, not even another null, so an order that never got an id from the
    // service is not found by one.
    return !a.IsNull() && a == b;
}

} // namespace

// ---- Listener defaults ------------------------------------------------------------------------

void IPurchaseListener::OnInvokePlatformPurchase(IPurchase*) {}
// Sent after a success or an invalid receipt, when the order is settled. It is not sent with a
// deferral, because the same receipt will be sent to the service again.
void IPurchaseListener::OnFinishPlatformTransaction(const char*, const char*, const char*) {}
void IPurchaseListener::OnPurchaseSucceeded(IPurchase*, const char*) {}
void IPurchaseListener::OnPurchaseUnsuccessful(IPurchase*, const char*, const char*) {}
void IPurchaseListener::OnPurchaseDeferred(IPurchase*, const char*) {}
void IPurchaseListener::OnDeferredPurchaseSucceeded(IPurchase*, const char*) {}
void IPurchaseListener::OnDeferredPurchaseFailed(IPurchase*, const char*, const char*) {}
void IPurchaseListener::OnUnsolicitedPurchaseSucceeded(IPurchase*, const char*) {}
void IPurchaseListener::OnUnsolicitedPurchaseFailed(IPurchase*, const char*, const char*) {}
// Begin and end frame one purchase, and the result is told between them. The purchase is null when
// game currencies pay, as no order exists then.
void IPurchaseListener::OnPurchaseBeginFlow(IPurchase*) {}
void IPurchaseListener::OnPurchaseEndFlow(IPurchase*) {}
void IPurchaseListener::OnPendingPurchaseCountChanged() {}

// ---- The order --------------------------------------------------------------------------------

PurchaseOrder::PurchaseOrder(PurchaseSystem* system) : m_system(system)
{
    // Both start as empty objects, so an order saved before it has a receipt writes an object,
    // which is the form Read accepts.
    m_params.Parse("{}");
    m_receipt.Parse("{}");
}

PurchaseOrder::~PurchaseOrder() = default;

std::string PurchaseOrder::GetOrderId() const
{
    // ToString hands over a reference, which Adopt takes without adding another.
    StrongPtr<IString> text = StrongPtr<IString>::Adopt(m_orderId.ToString());
    return text ? std::string(text->GetString()) : std::string("null");
}

bool PurchaseOrder::IsRealMoney() const
{
    // The payment method is not written to the file, so an order read back by Load answers false,
    // and so does one made from an unsolicited receipt.
    if (!m_paymentMethod || m_paymentMethod->GetCurrencyCount() == 0)
        return false;
    const char* first = m_paymentMethod->GetCurrency(0);
    return first && std::strcmp(first, "real") == 0;
}

const char* PurchaseOrder::ReceiptText(const char* name) const
{
    const char* text = StringMember(const_cast<JsonValue*>(&m_receipt), name);
    // A missing member reads as empty text, so the comparisons in UnsolicitedReceipt need no null
    // test.
    return text ? text : "";
}

bool PurchaseOrder::Read(IValue& element, IStateServices* services)
{
    const char* reference = StringMember(&element, "itemReferenceId");
    // The item reference is the one member an order cannot do without; on false, Load skips the
    // element. Other missing members fall back to defaults.
    if (!reference)
        return false;
    m_itemReferenceId = reference;
    // m_item may stay null when the catalogue does not have the item; the saved reference id then
    // still names it for finishing and matching.
    if (CatalogueSystem* catalogue = services ? services->GetCatalogue() : nullptr)
        m_item = catalogue->FindItem(reference);
    // Only the buyer's id is stored. OrderUser finds the User by it when one is needed.
    const char* user = StringMember(&element, "user");
    m_userId = user ? user : "";
    if (IValue* params = Member(&element, "params"); params && params->IsObject())
        m_params.Assign(*params);
    if (IValue* id = Member(&element, "orderId"))
        m_orderId.Assign(*id);
    if (IValue* receipt = Member(&element, "receipt"); receipt && receipt->IsObject())
        m_receipt.Assign(*receipt);
    const char* status = StringMember(&element, "status");
    // Written directly and not through SetStatus, so m_finishingCount does not know of it yet;
    // Load makes up for that.
    m_status = status ? status : PurchaseSystem::c_created;
    IValue* async = Member(&element, "isAsync");
    m_isAsync = async && async->AsBool(false);
    IValue* unsolicited = Member(&element, "isUnsolicited");
    m_isUnsolicited = unsolicited && unsolicited->AsBool(false);
    return true;
}

void PurchaseOrder::Write(IValue& element) const
{
    // The member names must stay the same as in Read, or orders saved earlier lose those values
    // when loaded.
    element["user"] = m_userId.c_str();
    element["params"].Assign(m_params);
    element["itemReferenceId"] = m_itemReferenceId.c_str();
    element["orderId"].Assign(m_orderId);
    element["status"] = m_status.c_str();
    element["isAsync"] = m_isAsync;
    element["isUnsolicited"] = m_isUnsolicited;
    element["receipt"].Assign(m_receipt);
}

// ---- The system -------------------------------------------------------------------------------

PurchaseSystem::PurchaseSystem(Client* owner, IStateServices* services) : m_owner(owner), m_services(services)
{
    // Starts as an array, so that holding a callback and asking for the size work before Load has
    // run.
    m_pendingCallbacks.Parse("[]");
}

PurchaseSystem::~PurchaseSystem() = default;

void PurchaseSystem::AddListener(IPurchaseListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<IPurchaseListener>& present : m_listeners)
    {
        // A listener present twice would be told of each event twice.
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void PurchaseSystem::RemoveListener(IPurchaseListener* listener)
{
    std::erase_if(m_listeners, [listener](const StrongPtr<IPurchaseListener>& present)
                  { return present.Get() == listener; });
}

// Calls go over a copy of the list, so a listener may add or remove listeners from inside its
// callback; one removed during the round is still called in that round, and the copy keeps it
// alive. The reference to the system covers a callback that lets go of the last outside one.
template <typename Call>
void PurchaseSystem::Tell(const Call& call)
{
    StrongPtr<PurchaseSystem> self(this);
    const std::vector<StrongPtr<IPurchaseListener>> listeners = m_listeners;
    for (const StrongPtr<IPurchaseListener>& listener : listeners)
        call(*listener);
}

PurchaseDeliverables* PurchaseSystem::CreateDeliverables(User* user, IStoreItem* item)
{
    if (!item)
        return nullptr;
    PurchaseDeliverables* preview = new PurchaseDeliverables(m_owner, user, item, m_services);
    // The caller gets a reference of its own and has to release it. Generate has not run yet,
    // which leaves time to set parameters, seed or time first.
    preview->AddRef();
    return preview;
}

std::vector<PurchaseOrder*> PurchaseSystem::GetOrders() const
{
    std::vector<PurchaseOrder*> orders;
    for (const StrongPtr<PurchaseOrder>& order : m_orders)
    {
        // Dropped orders leave empty slots behind, so they are filtered out here. The returned
        // pointers carry no reference.
        if (order)
            orders.push_back(order.Get());
    }
    return orders;
}

// Keeps m_finishingCount equal to the number of orders in c_finishing, which Update uses to decide
// whether to send anything. Only a step into or out of that status counts: PENDING to c_finishing
// adds one, c_finishing to VALID takes one away, and c_finishing to c_finishing changes nothing.
void PurchaseSystem::SetStatus(PurchaseOrder& order, const char* status)
{
    const bool was = Is(order.m_status, c_finishing);
    const bool is = std::strcmp(status, c_finishing) == 0;
    order.m_status = status;
    if (was && !is)
        --m_finishingCount;
    else if (!was && is)
    {
        // Names the item that took the count from 0 to 1; orders that join while others are
        // finishing do not replace it.
        if (m_finishingCount == 0)
            m_pendingItemId = order.m_item ? order.m_item->GetReferenceId() : "null item";
        ++m_finishingCount;
    }
}

void PurchaseSystem::Save()
{
    if (!m_owner)
        return;
    // The file object is made on first use, for a Save that comes before any Load.
    if (!m_file)
        m_file = m_owner->CreateJsonFile(m_owner->GetStoragePath(c_fileName).c_str());
    JsonValue data;
    IValue& purchases = data["purchases"];
    purchases.Parse("[]");
    for (const StrongPtr<PurchaseOrder>& order : m_orders)
    {
        if (!order)
            continue;
        JsonValue element;
        order->Write(element);
        purchases.PushBack(element);
    }
    data["pendingFinishCallbacks"].Assign(m_pendingCallbacks);
    // The document is built apart and replaces the old contents as a whole, so orders dropped
    // since the last save vanish from it.
    m_file->GetData().Assign(data);
    // A failed write is only logged. The orders stay in memory, and the next Save writes them all
    // again.
    if (!m_file->Save())
        Log("purchases: could not save the orders");
}

void PurchaseSystem::Load()
{
    if (!m_owner)
        return;
    m_file = m_owner->CreateJsonFile(m_owner->GetStoragePath(c_fileName).c_str());
    // State is cleared before the file is read, so a file that cannot be loaded leaves an empty
    // system and not a mix of old and new orders.
    m_orders.clear();
    m_finishingCount = 0;
    m_pendingItemId.clear();
    m_pendingCallbacks.Parse("[]");
    if (!m_file->Load())
        return;
    IValue* data = &m_file->GetData();
    IValue* purchases = Member(data, "purchases");
    for (uint32_t i = 0; purchases && purchases->IsArray() && i < purchases->Size(); ++i)
    {
        IValue* element = purchases->GetAt(i);
        if (!element->IsObject())
            continue;
        StrongPtr<PurchaseOrder> order = new PurchaseOrder(this);
        if (!order->Read(*element, m_services))
            continue;
        // The status was read as it stands; count it as if it had been set.
        const std::string status = order->m_status;
        // SetStatus counts only changes, so the order is first put back to c_created. With two
        // saved orders in c_finishing the count then ends at 2; without this step it would stay 0
        // and Update would never send them.
        order->m_status = c_created;
        SetStatus(*order, status.c_str());
        m_orders.push_back(order);
    }
    if (IValue* held = Member(data, "pendingFinishCallbacks"); held && held->IsArray())
        m_pendingCallbacks.Assign(*held);
}

PurchaseOrder* PurchaseSystem::NewOrder(User* user, IStoreItem* item, IPaymentMethod* method)
{
    StrongPtr<PurchaseOrder> order = new PurchaseOrder(this);
    order->m_item = item;
    order->m_paymentMethod = method;
    order->m_user = user;
    // The id is kept beside the User because the id is what gets saved and what OrderUser searches
    // by later.
    order->m_userId = user ? user->GetId() : "";
    order->m_itemReferenceId = item ? item->GetReferenceId() : "";
    m_orders.push_back(order);
    // The list holds the reference, so a caller that goes on to tell listeners takes one of its
    // own.
    return order.Get();
}

void PurchaseSystem::DropOrder(PurchaseOrder* order)
{
    for (StrongPtr<PurchaseOrder>& slot : m_orders)
    {
        if (slot.Get() == order)
        {
            // The slot is emptied without a status change, so the count has to be corrected here.
            if (Is(order->m_status, c_finishing))
                --m_finishingCount;
            // Emptied and not erased, so positions in m_orders stay valid; loops over the list
            // test for null in return.
            slot = nullptr;
        }
    }
}

void PurchaseSystem::EndFlow(PurchaseOrder* order)
{
    // The comparison keeps a late reply for one order from closing the flow of another. The
    // callers tell OnPurchaseEndFlow before coming here, so a Purchase started from that callback
    // still finds the flow taken and returns null.
    if (m_inFlow.Get() == order)
        m_inFlow = nullptr;
}

StrongPtr<User> PurchaseSystem::OrderUser(PurchaseOrder& order) const
{
    if (User* user = order.m_user.Get())
        return StrongPtr<User>(user);
    if (!m_owner || order.m_userId.empty())
        return StrongPtr<User>();
    StrongPtr<User> user = m_owner->FindUser(nullptr, order.m_userId.c_str(), nullptr);
    // Remembered, so later calls for this order skip the search. An order whose user is not found
    // gives null and is looked up again next time.
    order.m_user = user.Get();
    return user;
}

void PurchaseSystem::AddReceiptTransaction(User* user, const char* catalogueId, const char* store,
                                           const char* transactionIdentifier, const char* transactionReceipt)
{
    if (!user)
        return;
    StrongPtr<IapTransaction> receipt = new IapTransaction(m_owner);
    receipt->Set(catalogueId, store, transactionIdentifier, transactionReceipt);
    user->AddTransaction(receipt.Get(), true);
}

// ---- Purchase ---------------------------------------------------------------------------------

bool PurchaseSystem::BuyWithCurrencies(PurchaseDeliverables& deliverables, IPaymentMethod* method, User& user)
{
    UserBank* bank = m_services ? m_services->GetUserBank(&user) : nullptr;
    UserInventory* inventory = m_services ? m_services->GetUserInventory(&user) : nullptr;
    StrongPtr<IStoreItem> item = StrongPtr<IStoreItem>::Adopt(deliverables.GetSourceStoreItem());
    // No method means no currencies: both loops are skipped and the item is granted without
    // payment.
    const uint32_t currencies = method ? method->GetCurrencyCount() : 0;
    for (uint32_t i = 0; i < currencies; ++i)
    {
        const char* currency = method->GetCurrency(static_cast<int32_t>(i));
        double price = 0;
        // A currency with no amount, or an amount of 0 or less, costs nothing and is passed over
        // in both loops.
        if (!currency || !method->GetAmountNeeded(currency, price) || price <= 0)
            continue;
        // Each price is checked before anything is taken. With a price of 100 gems and 50 gold
        // against balances of 200 and 30, the purchase fails at gold while the gems are still
        // untouched.
        if (!bank || bank->GetBalance(currency) < price)
        {
            Tell([](IPurchaseListener& l) { l.OnPurchaseBeginFlow(nullptr); });
            Tell([](IPurchaseListener& l)
                 { l.OnPurchaseUnsuccessful(nullptr, "AERIE_PURCHASE_INSUFFCIENT_FUNDS", "cancelled"); });
            Tell([](IPurchaseListener& l) { l.OnPurchaseEndFlow(nullptr); });
            return false;
        }
    }
    Tell([](IPurchaseListener& l) { l.OnPurchaseBeginFlow(nullptr); });
    // Payment, purchase record and grant sit in one transaction, so that the charge and the item
    // travel together.
    user.BeginTransaction();
    // No store is involved, so the three receipt texts are empty and the record only names the
    // item.
    AddReceiptTransaction(&user, item->GetReferenceId(), "", "", "");
    for (uint32_t i = 0; i < currencies; ++i)
    {
        const char* currency = method->GetCurrency(static_cast<int32_t>(i));
        double price = 0;
        // The bank needs no null test here: with a price above 0 and no bank, the first loop has
        // already returned.
        if (currency && method->GetAmountNeeded(currency, price) && price > 0)
            bank->Add(currency, -price);
    }
    // The grant gets the parameters, time and seed of the preview, so the unpack script starts
    // from the same inputs.
    if (inventory)
        inventory->AddWithParams(item.Get(), 1, &deliverables.GetParams(), deliverables.GetTime(),
                                 deliverables.GetSeed());
    user.EndTransaction();
    Tell([](IPurchaseListener& l) { l.OnPurchaseSucceeded(nullptr, "AERIE_PURCHASE_SUCCESS"); });
    Tell([](IPurchaseListener& l) { l.OnPurchaseEndFlow(nullptr); });
    user.ScheduleSync(0);
    return true;
}

IPurchase* PurchaseSystem::Purchase(PurchaseDeliverables* deliverables, IPaymentMethod* method)
{
    // One order at a time may be in flow; a second request gets null and no listener is told.
    if (m_inFlow || !deliverables)
        return nullptr;
    User* user = deliverables->GetUser();
    StrongPtr<IStoreItem> item = StrongPtr<IStoreItem>::Adopt(deliverables->GetSourceStoreItem());
    if (!user || !item)
        return nullptr;
    if (!HasRealCurrency(method))
    {
        BuyWithCurrencies(*deliverables, method, *user);
        // Null here says nothing about the outcome. For game currencies success or failure reaches
        // the caller through the listeners alone.
        return nullptr;
    }
    StrongPtr<PurchaseOrder> order(NewOrder(user, item.Get(), method));
    // The preview's inputs are stored as "params", "rs" for the seed and "ts" for the time.
    // FinishPurchase reads the same three names back for the grant, so both places must change
    // together.
    order->m_params["params"].Assign(deliverables->GetParams());
    order->m_params["rs"] = deliverables->GetSeed();
    order->m_params["ts"] = deliverables->GetTime();
    // The mode is fixed per order, so a later change of m_asyncReceipting does not move an order
    // from one path to the other halfway.
    order->m_isAsync = m_asyncReceipting;
    // Set before any listener is told, because FinishPurchase and CancelPurchase accept only the
    // order in flow, and a listener may call them from inside OnInvokePlatformPurchase.
    m_inFlow = order;
    Tell([&](IPurchaseListener& l) { l.OnPurchaseBeginFlow(order.Get()); });
    if (order->m_isAsync)
    {
        // In this mode no create call goes out. The order is marked and saved locally, has no
        // order id, and the platform is invoked at once.
        SetStatus(*order, "PENDING");
        Save();
        Tell([&](IPurchaseListener& l) { l.OnInvokePlatformPurchase(order.Get()); });
    }
    else
    {
        JsonValue params;
        params["params"].Assign(order->m_params);
        params["itemReferenceId"] = item->GetReferenceId();
        ServiceCall call("order", "create");
        call.AddParams(user->GetAuthTokenString(), m_owner->GetDeviceId(), m_owner->GetBuildId(), params);
        Dispatch(call, order.Get(), user, 2, &PurchaseSystem::OnCreateReply);
    }
    // The reference returned to the caller is separate from those held by m_orders and m_inFlow.
    order->AddRef();
    return order.Get();
}

void PurchaseSystem::Dispatch(ServiceCall& call, PurchaseOrder* order, User* user, int32_t retries,
                              void (PurchaseSystem::*reply)(ServiceCall&, IValue*, IValue*),
                              bool platformError)
{
    // Entered before the call goes: a call refused at dispatch is answered at once.
    const int32_t tag = m_nextTag++;
    PendingCall& pending = m_calls[tag];
    pending.m_order = order;
    pending.m_user = user;
    // Kept with the call because only the reply to a cancel needs it, to choose the code it
    // reports.
    pending.m_platformError = platformError;
    call.Dispatch(m_owner, this, reply, user, tag, retries);
}

// An entry can be taken once. A reply whose tag is no longer known yields an empty record, and the
// handlers return when they see no order in it.
PurchaseSystem::PendingCall PurchaseSystem::TakeCall(ServiceCall& call)
{
    PendingCall taken;
    const auto found = m_calls.find(call.GetTag());
    if (found == m_calls.end())
        return taken;
    taken = found->second;
    m_calls.erase(found);
    return taken;
}

void PurchaseSystem::OnCreateReply(ServiceCall& call, IValue* error, IValue* result)
{
    // Tell protects the system only while it runs, and members are still used between and after
    // the Tell calls, so the handler holds its own reference.
    StrongPtr<PurchaseSystem> self(this);
    PendingCall pending = TakeCall(call);
    PurchaseOrder* order = pending.m_order.Get();
    if (!order)
        return;
    if (error->IsNull())
    {
        if (IValue* id = Member(result, "orderId"))
            order->m_orderId.Assign(*id);
        const char* status = StringMember(result, "status");
        // The id and status are stored and saved before the platform is invoked, since
        // FinishPurchase and CancelPurchase have to send that id. A reply without a status counts
        // as "PENDING".
        SetStatus(*order, status ? status : "PENDING");
        Save();
        Tell([&](IPurchaseListener& l) { l.OnInvokePlatformPurchase(order); });
        return;
    }
    const char* text = ErrorText(error);
    // This one text means that the service refused the item, and the user is synced afterwards. An
    // error with other text, or with none, is reported as a missing connection.
    if (text && std::strcmp(text, "cannot purchase") == 0)
    {
        Tell([&](IPurchaseListener& l)
             { l.OnPurchaseUnsuccessful(order, "AERIE_PURCHASE_ITEM_UNAVAILABLE", text); });
        if (User* user = pending.m_user.Get())
            user->ScheduleSync(1);
    }
    else
        Tell([&](IPurchaseListener& l)
             { l.OnPurchaseUnsuccessful(order, "AERIE_PURCHASE_NO_CONNECTION", text); });
    Tell([&](IPurchaseListener& l) { l.OnPurchaseEndFlow(order); });
    // The service made no order, so nothing is kept for a later finish. The drop comes after the
    // listeners, which get the order in their callbacks.
    DropOrder(order);
    EndFlow(order);
}

// ---- Finish and cancel of the order in flow ---------------------------------------------------

void PurchaseSystem::FinishPurchase(IPurchase* purchase, const char* store, const char* transactionIdentifier,
                                    const char* transactionReceipt)
{
    // A repeated or late call for an order that has left the flow does nothing.
    if (!purchase || purchase != m_inFlow.Get())
        return;
    // A reference of its own keeps the order alive through the callbacks, whatever they do to
    // m_inFlow.
    StrongPtr<PurchaseOrder> order = m_inFlow;
    // Null texts become empty ones, as they are stored as JSON strings and later compared with
    // strcmp.
    store = store ? store : "";
    transactionIdentifier = transactionIdentifier ? transactionIdentifier : "";
    transactionReceipt = transactionReceipt ? transactionReceipt : "";
    SetStatus(*order, c_finishing);
    order->m_receipt.Parse("{}");
    order->m_receipt["store"] = store;
    order->m_receipt["transactionIdentifier"] = transactionIdentifier;
    order->m_receipt["transactionReceipt"] = transactionReceipt;
    // Status and receipt are on disk before anything is sent. If the client stops before the
    // reply, Load brings back a service order in c_finishing and PeriodicFinish sends the receipt
    // again.
    Save();
    StrongPtr<User> user = OrderUser(*order);
    if (!order->m_isAsync)
    {
        // The order stays in flow until OnFlowFinishReply.
        SendFinish(*order, user.Get(), 4, &PurchaseSystem::OnFlowFinishReply);
        return;
    }
    if (user)
    {
        // The grant rides in the batch of its receipt: a receipt the service refuses fails the
        // batch, and the grant goes with it at the next reply.
        user->BeginTransaction();
        AddReceiptTransaction(user.Get(), order->m_itemReferenceId.c_str(), store, transactionIdentifier,
                              transactionReceipt);
        if (UserInventory* inventory = m_services ? m_services->GetUserInventory(user.Get()) : nullptr)
        {
            // These are the inputs Purchase stored from the preview; a missing time or seed is
            // passed as 0.
            IValue* params = Member(&order->m_params, "params");
            IValue* time = Member(&order->m_params, "ts");
            IValue* seed = Member(&order->m_params, "rs");
            inventory->AddWithParams(order->m_item.Get(), 1, params, time ? time->AsUInt() : 0,
                                     seed ? seed->AsUInt() : 0);
        }
        user->EndTransaction();
    }
    // No verdict of the service is awaited in this mode: the order passes through c_finishing and
    // is VALID within the same call, so the finishing count is back where it was.
    SetStatus(*order, "VALID");
    Save();
    Tell([&](IPurchaseListener& l) { l.OnPurchaseSucceeded(order.Get(), "AERIE_PURCHASE_SUCCESS"); });
    Tell([&](IPurchaseListener& l) { l.OnPurchaseEndFlow(order.Get()); });
    // The platform transaction is closed last, when the receipt is already queued with the user
    // and the order is saved.
    Tell([&](IPurchaseListener& l)
         { l.OnFinishPlatformTransaction(store, transactionIdentifier, transactionReceipt); });
    EndFlow(order.Get());
    if (user)
        user->ScheduleSync(0);
}

void PurchaseSystem::SendFinish(PurchaseOrder& order, User* tokenUser, int32_t retries,
                                void (PurchaseSystem::*reply)(ServiceCall&, IValue*, IValue*))
{
    // Built from the stored receipt and not from arguments, so the same request can be made for an
    // order that was loaded from the file.
    JsonValue params;
    params["orderId"].Assign(order.m_orderId);
    params["store"] = order.ReceiptText("store");
    params["transactionIdentifier"] = order.ReceiptText("transactionIdentifier");
    params["transactionReceipt"] = order.ReceiptText("transactionReceipt");
    params["itemReferenceId"] = order.m_itemReferenceId.c_str();
    ServiceCall call("order", "finish");
    // Without a user the token is sent as empty text.
    call.AddParams(tokenUser ? tokenUser->GetAuthTokenString() : std::string(), m_owner->GetDeviceId(),
                   m_owner->GetBuildId(), params);
    Dispatch(call, &order, tokenUser, retries, reply);
}

void PurchaseSystem::ApplySync(PurchaseOrder& order, IValue* result)
{
    IValue* sync = Member(result, "sync");
    if (!sync || !sync->IsObject())
        return;
    StrongPtr<User> user = OrderUser(order);
    if (!user)
        return;
    // This call is never dispatched. It only gives ApplySyncReply a call and a null error to work
    // with, so that a sync carried inside a finish reply is applied like the reply to an ordinary
    // one.
    ServiceCall call("game", "sync");
    JsonValue noError;
    user->ApplySyncReply(call, &noError, sync);
}

void PurchaseSystem::OnFlowFinishReply(ServiceCall& call, IValue* error, IValue* result)
{
    StrongPtr<PurchaseSystem> self(this);
    PendingCall pending = TakeCall(call);
    StrongPtr<PurchaseOrder> order = pending.m_order;
    if (!order)
        return;
    // A failed call decides nothing about the receipt: the order stays in c_finishing, the
    // listeners hear of a deferral, and PeriodicFinish tries again later.
    if (!error->IsNull())
        Tell([&](IPurchaseListener& l) { l.OnPurchaseDeferred(order.Get(), "AERIE_PURCHASE_DEFERRED"); });
    else
    {
        if (IValue* id = Member(result, "orderId"))
            order->m_orderId.Assign(*id);
        const char* status = StringMember(result, "status");
        // A reply without a status also leaves the order finishing, so the receipt is sent again
        // and not taken as settled.
        SetStatus(*order, status ? status : c_finishing);
        Save();
        const std::string now = order->m_status;
        if (IsValid(now))
        {
            // Applied before the listeners hear of the success, so that user state they read in
            // the callback already includes the sync.
            ApplySync(*order, result);
            Tell([&](IPurchaseListener& l) { l.OnPurchaseSucceeded(order.Get(), "AERIE_PURCHASE_SUCCESS"); });
            Tell(
                [&](IPurchaseListener& l)
                {
                    l.OnFinishPlatformTransaction(order->ReceiptText("store"),
                                                  order->ReceiptText("transactionIdentifier"),
                                                  order->ReceiptText("transactionReceipt"));
                });
        }
        else if (Is(now, c_finishing))
            Tell([&](IPurchaseListener& l) { l.OnPurchaseDeferred(order.Get(), "AERIE_PURCHASE_DEFERRED"); });
        else if (Is(now, "INVALID"))
        {
            Tell(
                [&](IPurchaseListener& l) {
                    l.OnPurchaseUnsuccessful(order.Get(), "AERIE_PURCHASE_INVALID_RECEIPT",
                                             "invalid receipt");
                });
            // A rejected receipt is settled too, so the platform transaction is closed just as
            // after a success; only a deferral leaves it open.
            Tell(
                [&](IPurchaseListener& l)
                {
                    l.OnFinishPlatformTransaction(order->ReceiptText("store"),
                                                  order->ReceiptText("transactionIdentifier"),
                                                  order->ReceiptText("transactionReceipt"));
                });
        }
    }
    // The flow ends here for any outcome, also for a status that none of the branches above
    // handles.
    Tell([&](IPurchaseListener& l) { l.OnPurchaseEndFlow(order.Get()); });
    EndFlow(order.Get());
}

void PurchaseSystem::CancelPurchase(IPurchase* purchase, bool platformError)
{
    if (!purchase || purchase != m_inFlow.Get())
        return;
    StrongPtr<PurchaseOrder> order = m_inFlow;
    if (!order->m_isAsync)
    {
        // The order stays in flow with this status until the service answers, so Purchase keeps
        // returning null meanwhile.
        SetStatus(*order, c_cancelling);
        Save();
        StrongPtr<User> user = OrderUser(*order);
        JsonValue params;
        params["orderId"].Assign(order->m_orderId);
        // The service tells whose order this is by the owner's token, sent where the other calls
        // send theirs.
        ServiceCall call("order", "cancel");
        call.AddParams(user ? user->GetAuthTokenString() : std::string(), m_owner->GetDeviceId(),
                       m_owner->GetBuildId(), params);
        Dispatch(call, order.Get(), user.Get(), 1, &PurchaseSystem::OnCancelReply, platformError);
        return;
    }
    // No create call was made for such an order, so there is nothing to cancel at the service and
    // the result is told at once.
    SetStatus(*order, "CANCELLED");
    Save();
    const char* code = platformError ? "AERIE_PURCHASE_CANCELLED_PLATFORM_ERROR" : "AERIE_PURCHASE_CANCELLED";
    const char* message = platformError ? "cancelled due to platform error" : "cancelled";
    Tell([&](IPurchaseListener& l) { l.OnPurchaseUnsuccessful(order.Get(), code, message); });
    Tell([&](IPurchaseListener& l) { l.OnPurchaseEndFlow(order.Get()); });
    EndFlow(order.Get());
}

void PurchaseSystem::OnCancelReply(ServiceCall& call, IValue*, IValue* result)
{
    StrongPtr<PurchaseSystem> self(this);
    PendingCall pending = TakeCall(call);
    StrongPtr<PurchaseOrder> order = pending.m_order;
    if (!order)
        return;
    const bool platformError = pending.m_platformError;
    const char* status = StringMember(result, "status");
    // The error argument is not looked at. A reply without a status ends the order as CANCELLED,
    // and the flow closes either way.
    SetStatus(*order, status ? status : "CANCELLED");
    Save();
    const char* code = platformError ? "AERIE_PURCHASE_CANCELLED_PLATFORM_ERROR" : "AERIE_PURCHASE_CANCELLED";
    const char* message = platformError ? "cancelled due to platform error" : "cancelled";
    Tell([&](IPurchaseListener& l) { l.OnPurchaseUnsuccessful(order.Get(), code, message); });
    Tell([&](IPurchaseListener& l) { l.OnPurchaseEndFlow(order.Get()); });
    EndFlow(order.Get());
}

// ---- Receipts the platform reports on its own -------------------------------------------------

void PurchaseSystem::UnsolicitedReceipt(User* user, const char* id, const char* store,
                                        const char* transactionIdentifier, const char* transactionReceipt)
{
    id = id ? id : "";
    store = store ? store : "";
    transactionIdentifier = transactionIdentifier ? transactionIdentifier : "";
    transactionReceipt = transactionReceipt ? transactionReceipt : "";
    // In this mode the receipt and the item go into one transaction of the user right away. No
    // order is made, which is why the listeners get a null purchase; without a user nothing
    // happens at all.
    if (m_asyncReceipting)
    {
        if (!user)
            return;
        user->BeginTransaction();
        AddReceiptTransaction(user, id, store, transactionIdentifier, transactionReceipt);
        if (UserInventory* inventory = m_services ? m_services->GetUserInventory(user) : nullptr)
            inventory->Add(id, 1);
        user->EndTransaction();
        Tell([](IPurchaseListener& l)
             { l.OnUnsolicitedPurchaseSucceeded(nullptr, "AERIE_PURCHASE_SUCCESS"); });
        Tell([&](IPurchaseListener& l)
             { l.OnFinishPlatformTransaction(store, transactionIdentifier, transactionReceipt); });
        return;
    }
    // The platform may report the catalogue's own id or the product id of the store, so both are
    // tried. The id and store are captured after their nulls were replaced.
    const auto namesItem = [&](IStoreItem* item)
    {
        if (!item)
            return false;
        if (std::strcmp(item->GetReferenceId(), id) == 0)
            return true;
        const char* product = item->GetPaymentProvidersId(store);
        return product && std::strcmp(product, id) == 0;
    };
    StrongPtr<PurchaseOrder> match;
    // Searched from the newest order back: of two pending orders for the same item, the one made
    // last takes the receipt.
    for (auto it = m_orders.rbegin(); it != m_orders.rend() && !match; ++it)
    {
        PurchaseOrder* order = it->Get();
        if (!order)
            continue;
        if (Is(order->m_status, "PENDING"))
        {
            // An order whose item is not in the catalogue can be matched only by its saved
            // reference id, since there is no item to ask for a product id.
            if (order->m_item ? namesItem(order->m_item.Get()) : order->m_itemReferenceId == id)
                match = order;
        }
        else if (Is(order->m_status, c_finishing))
        {
            // A finishing order already has its receipt, so the store, identifier and receipt must
            // all be equal. A transaction reported twice then joins its order and does not make a
            // second one.
            if (std::strcmp(order->ReceiptText("store"), store) == 0 &&
                std::strcmp(order->ReceiptText("transactionIdentifier"), transactionIdentifier) == 0 &&
                std::strcmp(order->ReceiptText("transactionReceipt"), transactionReceipt) == 0)
                match = order;
        }
    }
    if (!match)
    {
        CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
        StrongPtr<IStoreItem> item;
        for (uint32_t i = 0; catalogue && i < catalogue->GetItemCount() && !item; ++i)
        {
            // GetItem hands over a reference, which Adopt takes so that it is released when the
            // candidate is passed over.
            StrongPtr<IStoreItem> candidate =
                StrongPtr<IStoreItem>::Adopt(catalogue->GetItem(static_cast<int32_t>(i)));
            if (namesItem(candidate.Get()))
                item = candidate;
        }
        // A receipt that names no known item is ignored: nothing is saved and no listener is told.
        if (!item)
            return;
        match = NewOrder(user, item.Get(), nullptr);
        // Makes ReportLaterResult use the unsolicited events. An order matched above keeps its own
        // flag, so one the user started is reported as a deferred purchase.
        match->m_isUnsolicited = true;
    }
    SetStatus(*match, c_finishing);
    match->m_receipt.Parse("{}");
    match->m_receipt["store"] = store;
    match->m_receipt["transactionIdentifier"] = transactionIdentifier;
    match->m_receipt["transactionReceipt"] = transactionReceipt;
    Save();
    // Another finish is under way. This order is already saved in c_finishing, so a later round of
    // PeriodicFinish takes it up.
    if (m_beingFinished)
        return;
    // Set before sending, because a call refused at dispatch is answered at once and OnFinishReply
    // has to find and clear it.
    m_beingFinished = match;
    SendFinish(*match, user, 4, &PurchaseSystem::OnFinishReply);
}

// ---- Every frame ------------------------------------------------------------------------------

void PurchaseSystem::Update()
{
    // Compared once per update, so several changes in between give one event, and a count that
    // rose and fell back gives none.
    if (m_finishingCount != m_reportedCount)
    {
        m_reportedCount = m_finishingCount;
        Tell([](IPurchaseListener& l) { l.OnPendingPurchaseCountChanged(); });
    }
    // At most one held result is delivered per update, and only while no other purchase work is
    // running.
    if (m_unsolicitedCallbacks && m_pendingCallbacks.Size() > 0 && !m_inFlow && !m_beingFinished)
        DeliverHeldCallback();
    // The flow is tested again because a listener called just above may have started a purchase.
    if (!m_inFlow && !m_beingFinished && m_finishingCount > 0 && GetDeviceTime() >= m_nextPeriodicFinish)
        PeriodicFinish();
}

// Tells the outcome of an order that was settled outside its flow. An order still finishing
// matches neither branch, so nothing is told and the platform transaction stays open for the next
// attempt.
void PurchaseSystem::ReportLaterResult(PurchaseOrder& order)
{
    // The parameter is a plain reference, so the order is held here for the length of the
    // callbacks.
    StrongPtr<PurchaseOrder> keep(&order);
    bool told = false;
    if (IsValid(order.m_status))
    {
        if (order.m_isUnsolicited)
            Tell([&](IPurchaseListener& l)
                 { l.OnUnsolicitedPurchaseSucceeded(&order, "AERIE_PURCHASE_SUCCESS"); });
        else
            Tell([&](IPurchaseListener& l)
                 { l.OnDeferredPurchaseSucceeded(&order, "AERIE_PURCHASE_SUCCESS_DEFERRED"); });
        told = true;
    }
    else if (Is(order.m_status, "INVALID"))
    {
        if (order.m_isUnsolicited)
            Tell(
                [&](IPurchaseListener& l) {
                    l.OnUnsolicitedPurchaseFailed(&order, "AERIE_PURCHASE_INVALID_RECEIPT",
                                                  "invalid receipt");
                });
        else
            Tell(
                [&](IPurchaseListener& l) {
                    l.OnDeferredPurchaseFailed(&order, "AERIE_PURCHASE_INVALID_RECEIPT_DEFERRED",
                                               "invalid receipt");
                });
        told = true;
    }
    if (told)
        Tell(
            [&](IPurchaseListener& l)
            {
                l.OnFinishPlatformTransaction(order.ReceiptText("store"),
                                              order.ReceiptText("transactionIdentifier"),
                                              order.ReceiptText("transactionReceipt"));
            });
}

void PurchaseSystem::DeliverHeldCallback()
{
    JsonValue callback;
    // Copied, removed and saved before it is reported, so an entry is not delivered a second time
    // if a listener calls back into the system or the client stops in the callback.
    callback.Assign(*m_pendingCallbacks.GetAt(0));
    m_pendingCallbacks.PopFront();
    Save();
    IValue* id = Member(&callback, "orderId");
    if (!id)
        return;
    for (const StrongPtr<PurchaseOrder>& order : m_orders)
    {
        if (order && SameOrderId(order->m_orderId, *id))
        {
            // The report goes by the order's present status; the status stored in the held entry
            // is not read.
            ReportLaterResult(*order);
            // Leaving at once matters, as the listeners may have added or dropped orders while the
            // loop was on this list.
            return;
        }
    }
}

void PurchaseSystem::PeriodicFinish()
{
    // Set before the search, so a round that finds nothing to send waits too: at device time 100
    // the next round comes at 105 or later.
    m_nextPeriodicFinish = GetDeviceTime() + c_periodicFinishSeconds;
    for (const StrongPtr<PurchaseOrder>& order : m_orders)
    {
        // Orders in the other mode are settled by the user's sync and never sent through the
        // finish call.
        if (!order || order->m_isAsync || !Is(order->m_status, c_finishing))
            continue;
        // Each order goes with its own buyer's token, so the service can tell whose it is; an
        // order whose buyer has no token yet waits for one.
        StrongPtr<User> user = OrderUser(*order);
        if (!user || user->GetAuthTokenString().empty())
            continue;
        m_beingFinished = order;
        // No retries are asked for, since the next round does that job. One order is sent per
        // round, the first in the list that can go.
        SendFinish(*order, user.Get(), 0, &PurchaseSystem::OnFinishReply);
        return;
    }
}

void PurchaseSystem::OnFinishReply(ServiceCall& call, IValue* error, IValue* result)
{
    StrongPtr<PurchaseSystem> self(this);
    PendingCall pending = TakeCall(call);
    StrongPtr<PurchaseOrder> order = pending.m_order;
    // Cleared before the error is looked at; otherwise one failed call would block all later
    // finishes outside the flow.
    if (m_beingFinished.Get() == order.Get())
        m_beingFinished = nullptr;
    // On an error the order keeps c_finishing and its receipt, so PeriodicFinish sends it again.
    if (!order || !error->IsNull())
        return;
    if (IValue* id = Member(result, "orderId"))
        order->m_orderId.Assign(*id);
    const char* status = StringMember(result, "status");
    SetStatus(*order, status ? status : c_finishing);
    // While callbacks are switched off, the result is held under its order id and saved with the
    // orders. Update delivers it once they are on, even if that is after a restart and a Load.
    if (!m_unsolicitedCallbacks)
    {
        JsonValue held;
        held["orderId"].Assign(order->m_orderId);
        held["status"] = order->m_status.c_str();
        m_pendingCallbacks.PushBack(held);
        Save();
        return;
    }
    // Saved before the sync and the callbacks, so the new status is on disk whatever the listeners
    // do.
    Save();
    if (IsValid(order->m_status))
        ApplySync(*order, result);
    ReportLaterResult(*order);
}

} // namespace Aerie
