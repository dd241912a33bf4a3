#pragma once

// The purchase sub-system: buys catalogue items for a user. An item priced in the game's own
// currencies is charged and granted on the spot in one user transaction. A real-money item becomes
// an order: registered with the service, paid through the host's platform store, and finished
// with the store's receipt (or, with asynchronous receipting, granted at once and its receipt sent
// with the next synchronisation). Orders survive restarts in "Purchases.json"; receipts the
// platform reports on its own are matched to orders or become new ones.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/store/purchase_deliverables.h"

namespace Aerie
{

class Client;
class IPaymentMethod;
class IStateServices;
class IStoreItem;
class PurchaseSystem;
class ServiceCall;
class User;

// One purchase as the host sees it.
class IPurchase : public RefCounted
{
public:
    // Null once the buying user is gone.
    virtual User* GetUser() const = 0;
    // Null for an order whose item the catalogue no longer has.
    virtual IStoreItem* GetItem() const = 0;
    // The service's order id as JSON text ("null" until the service gave one).
    virtual std::string GetOrderId() const = 0;
    virtual bool IsRealMoney() const = 0;
};

// Every operation does nothing unless the host overrides it. Orders are handed over without a
// reference added and may be null where the purchase had no order.
class IPurchaseListener : public RefCounted
{
public:
    // The platform store is to take the payment, then answer with FinishPurchase or CancelPurchase.
    virtual void OnInvokePlatformPurchase(IPurchase* order);
    // The platform transaction of this receipt may be closed.
    virtual void OnFinishPlatformTransaction(const char* store, const char* transactionIdentifier,
                                             const char* transactionReceipt);
    virtual void OnPurchaseSucceeded(IPurchase* order, const char* code);
    virtual void OnPurchaseUnsuccessful(IPurchase* order, const char* code, const char* message);
    virtual void OnPurchaseDeferred(IPurchase* order, const char* code);
    virtual void OnDeferredPurchaseSucceeded(IPurchase* order, const char* code);
    virtual void OnDeferredPurchaseFailed(IPurchase* order, const char* code, const char* message);
    virtual void OnUnsolicitedPurchaseSucceeded(IPurchase* order, const char* code);
    virtual void OnUnsolicitedPurchaseFailed(IPurchase* order, const char* code, const char* message);
    virtual void OnPurchaseBeginFlow(IPurchase* order);
    virtual void OnPurchaseEndFlow(IPurchase* order);
    virtual void OnPendingPurchaseCountChanged();
};

class PurchaseOrder : public IPurchase
{
public:
    explicit PurchaseOrder(PurchaseSystem* system);
    ~PurchaseOrder() override;

    User* GetUser() const override { return m_user.Get(); }
    IStoreItem* GetItem() const override { return m_item.Get(); }
    std::string GetOrderId() const override;
    bool IsRealMoney() const override;

    const std::string& GetStatus() const { return m_status; }
    const std::string& GetUserId() const { return m_userId; }
    const std::string& GetItemReferenceId() const { return m_itemReferenceId; }
    const JsonValue& GetOrderIdValue() const { return m_orderId; }
    const JsonValue& GetParams() const { return m_params; }
    const JsonValue& GetReceipt() const { return m_receipt; }
    bool IsAsync() const { return m_isAsync; }
    bool IsUnsolicited() const { return m_isUnsolicited; }
    PurchaseSystem* GetSystem() const { return m_system; }

private:
    friend class PurchaseSystem;

    // False (the order unusable) without an "itemReferenceId" text.
    bool Read(IValue& element, IStateServices* services);
    void Write(IValue& element) const;
    const char* ReceiptText(const char* name) const;

    PurchaseSystem* m_system = nullptr;
    StrongPtr<IPaymentMethod> m_paymentMethod;
    StrongPtr<IStoreItem> m_item;
    WeakPtr<User> m_user;
    JsonValue m_params;
    JsonValue m_orderId;
    JsonValue m_receipt;
    std::string m_status = "CL_CREATED";
    std::string m_userId;
    std::string m_itemReferenceId;
    bool m_isAsync = false;
    bool m_isUnsolicited = false;
};

class PurchaseSystem : public RefCounted
{
public:
    PurchaseSystem(Client* owner, IStateServices* services);
    ~PurchaseSystem() override;
    PurchaseSystem(const PurchaseSystem&) = delete;
    PurchaseSystem& operator=(const PurchaseSystem&) = delete;

    // Listeners are told in the order they were added; adding one twice does nothing.
    void AddListener(IPurchaseListener* listener);
    void RemoveListener(IPurchaseListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }

    // Every frame: the pending count, held results and the periodic finish of waiting receipts.
    void Update();
    // An "iap" operation in the user's open batch (the caller has begun a transaction), which it
    // marks urgent.
    void AddReceiptTransaction(User* user, const char* catalogueId, const char* store,
                               const char* transactionIdentifier, const char* transactionReceipt);
    // A new preview of what the item delivers to the user, not generated yet, with a reference
    // added; null without an item.
    PurchaseDeliverables* CreateDeliverables(User* user, IStoreItem* item);
    // The order of a real-money purchase with a reference added; null for a purchase in the game's
    // currencies (done or refused at once), while another order is in flow, or without an item,
    // user or method.
    IPurchase* Purchase(PurchaseDeliverables* deliverables, IPaymentMethod* method);
    // The platform's answers for the order in flow; for any other order they do nothing.
    void FinishPurchase(IPurchase* order, const char* store, const char* transactionIdentifier,
                        const char* transactionReceipt);
    void CancelPurchase(IPurchase* order, bool platformError);
    // A receipt the platform reported on its own (a restore, an interrupted purchase); id is the
    // catalogue id or the store's product id.
    void UnsolicitedReceipt(User* user, const char* id, const char* store, const char* transactionIdentifier,
                            const char* transactionReceipt);
    // Orders whose receipt waits for the service.
    int32_t GetPendingPurchaseCount() const { return m_finishingCount; }
    const char* GetPendingPurchaseItemId() const { return m_pendingItemId.c_str(); }
    void EnableUnsolicitedCallbacks() { m_unsolicitedCallbacks = true; }
    void DisableUnsolicitedCallbacks() { m_unsolicitedCallbacks = false; }
    void SetAsyncReceipting(bool async) { m_asyncReceipting = async; }
    bool GetAsyncReceipting() const { return m_asyncReceipting; }
    // Reads "Purchases.json", replacing the orders held; a missing or unreadable file gives none.
    void Load();
    // The static data's "purchaseProvider" member; nothing of it is kept.
    void SetPurchaseProviderConfig(IValue*) {}
    // What the orders and their deliveries reach the catalogue, inventories and banks through: the
    // client's own from the start, or a stand-in's that outlives every later call; Load again
    // after a change so the orders find their items through it.
    void SetStateServices(IStateServices* services) { m_services = services; }

    // For the host's and the tests' readers: the orders in file order, empty slots left out.
    std::vector<PurchaseOrder*> GetOrders() const;
    IPurchase* GetOrderInFlow() const { return m_inFlow.Get(); }

    // The service's statuses the flows test for, and the client's own.
    static constexpr const char* c_created = "CL_CREATED";
    static constexpr const char* c_finishing = "CL_FINISHING";
    static constexpr const char* c_cancelling = "CL_CANCELLING";

private:
    friend class PurchaseOrder;

    struct PendingCall
    {
        StrongPtr<PurchaseOrder> m_order;
        WeakPtr<User> m_user;
        bool m_platformError = false;
    };

    void SetStatus(PurchaseOrder& order, const char* status);
    void Save();
    PurchaseOrder* NewOrder(User* user, IStoreItem* item, IPaymentMethod* method);
    void EndFlow(PurchaseOrder* order);
    void DropOrder(PurchaseOrder* order);
    // The user an order was bought by: the live link, else the client's user of that local id.
    StrongPtr<User> OrderUser(PurchaseOrder& order) const;
    bool BuyWithCurrencies(PurchaseDeliverables& deliverables, IPaymentMethod* method, User& user);
    void Dispatch(ServiceCall& call, PurchaseOrder* order, User* user, int32_t retries,
                  void (PurchaseSystem::*reply)(ServiceCall&, IValue*, IValue*), bool platformError = false);
    void SendFinish(PurchaseOrder& order, User* tokenUser, int32_t retries,
                    void (PurchaseSystem::*reply)(ServiceCall&, IValue*, IValue*));
    PendingCall TakeCall(ServiceCall& call);
    void OnCreateReply(ServiceCall& call, IValue* error, IValue* result);
    void OnFlowFinishReply(ServiceCall& call, IValue* error, IValue* result);
    void OnCancelReply(ServiceCall& call, IValue* error, IValue* result);
    void OnFinishReply(ServiceCall& call, IValue* error, IValue* result);
    void ApplySync(PurchaseOrder& order, IValue* result);
    // Held or direct results of a later finish: the success or failure pair for the order.
    void ReportLaterResult(PurchaseOrder& order);
    void DeliverHeldCallback();
    void PeriodicFinish();
    template <typename Call>
    void Tell(const Call& call);

    Client* m_owner = nullptr;
    IStateServices* m_services = nullptr;
    void* m_hostData = nullptr;
    std::vector<StrongPtr<IPurchaseListener>> m_listeners;
    StrongPtr<EncryptedJsonFile> m_file;
    std::vector<StrongPtr<PurchaseOrder>> m_orders;
    StrongPtr<PurchaseOrder> m_inFlow;
    StrongPtr<PurchaseOrder> m_beingFinished;
    int32_t m_finishingCount = 0;
    int32_t m_reportedCount = 0;
    std::string m_pendingItemId;
    int64_t m_nextPeriodicFinish = 0;
    bool m_unsolicitedCallbacks = false;
    JsonValue m_pendingCallbacks;
    // Calls in flight by their tag.
    std::map<int32_t, PendingCall> m_calls;
    int32_t m_nextTag = 1;
    bool m_asyncReceipting = false;
};

} // namespace Aerie
