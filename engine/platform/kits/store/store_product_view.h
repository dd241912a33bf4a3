#pragma once

// A store's page of one product, shown over the game once it has loaded. The kit owns every view:
// one is let go once its load failed or it has been dismissed.

#include <cstdint>
#include <functional>
#include <string>

namespace Plinth
{
namespace Kits
{
class StoreProductView;

class IStoreProductViewDelegate
{
public:
    virtual ~IStoreProductViewDelegate() = default;
    // The player closed the page.
    virtual void ProductViewDidFinish(StoreProductView* view) = 0;
};

class StoreProductView
{
public:
    // A new view, the kit's.
    static StoreProductView* Create();

    void SetDelegate(IStoreProductViewDelegate* delegate) { m_delegate = delegate; }
    // Loads the page of the store identifier; the completion hears at a later pump whether it
    // loaded. A view whose page failed is let go after its completion returns.
    void LoadProduct(const std::string& storeIdentifier, std::function<void(bool loaded)> completion);
    // Shows the loaded page; a click on it tells the delegate.
    void Present();
    // Takes the page off screen and lets the view go at a later pump.
    void Dismiss();

    bool IsPresented() const { return m_panel != 0; }
    const std::string& GetStoreIdentifier() const { return m_identifier; }
    // The views shown now.
    static int GetPresentedCount();

private:
    StoreProductView() = default;
    ~StoreProductView();
    static void Clicked(void* user);
    void Release();

    IStoreProductViewDelegate* m_delegate = nullptr;
    std::string m_identifier;
    uint32_t m_panel = 0;
    bool m_loaded = false;
};
} // namespace Kits
} // namespace Plinth
