/*
 * Runs a product page from load to deletion: LoadProduct posts the configured result, Present puts
 * up an overlay panel, and Dismiss takes it down and has Release delete the view at a later pump.
 * Posted closures and clicks carry a bare pointer and look it up in Views before using it.
 */
#include "engine/platform/kits/store/store_product_view.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/linux/view.h"

#include <set>

namespace Plinth
{
namespace Kits
{
namespace
{
// The views the kit holds: a view's answer waiting in the main queue finds out here whether the
// view is still there.
std::set<StoreProductView*>& Views()
{
    static std::set<StoreProductView*> s_views;
    return s_views;
}

int s_presented = 0;

bool IsHeld(StoreProductView* view)
{
    return Views().count(view) != 0;
}
} // namespace

StoreProductView* StoreProductView::Create()
{
    StoreProductView* view = new StoreProductView();
    Views().insert(view);
    return view;
}

StoreProductView::~StoreProductView()
{
    Views().erase(this);
}

void StoreProductView::LoadProduct(const std::string& storeIdentifier, std::function<void(bool)> completion)
{
    m_identifier = storeIdentifier;
    MainQueue::Get().Post(
        [this, completion = std::move(completion)]
        {
            if (!IsHeld(this))
                return;
            // Set before the completion runs, so the completion can call Present.
            m_loaded = StoreSandbox::Get().GetAnswers().productPage == "load";
            if (completion)
                completion(m_loaded);
            // Release deletes later, so this read is valid even if the completion dismissed the
            // view.
            if (!m_loaded)
                Release();
        });
}

void StoreProductView::Present()
{
    if (!m_loaded || m_panel != 0)
        return;
    // Used when there is no application; the panel is then 384 by 256 at (48, 32), a tenth in from
    // each edge.
    float width = 480.0f;
    float height = 320.0f;
    if (Linux::Application* application = Linux::Application::GetShared())
    {
        width = application->GetView().GetBoundsWidth();
        height = application->GetView().GetBoundsHeight();
    }
    Linux::OverlayRect rect;
    rect.m_x = width * 0.1f;
    rect.m_y = height * 0.1f;
    rect.m_width = width * 0.8f;
    rect.m_height = height * 0.8f;
    m_panel = Linux::ShowOverlayPanel(rect, &StoreProductView::Clicked, this);
    ++s_presented;
}

void StoreProductView::Clicked(void* user)
{
    StoreProductView* view = static_cast<StoreProductView*>(user);
    if (!IsHeld(view))
        return;
    // With a delegate the page stays up until someone calls Dismiss.
    if (view->m_delegate != nullptr)
        view->m_delegate->ProductViewDidFinish(view);
    else
        view->Dismiss();
}

void StoreProductView::Dismiss()
{
    if (m_panel != 0)
    {
        Linux::RemoveOverlayPanel(m_panel);
        m_panel = 0;
        --s_presented;
    }
    Release();
}

void StoreProductView::Release()
{
    MainQueue::Get().Post(
        [this]
        {
            // After two calls of Dismiss the first closure deletes the view and the second no
            // longer finds it. A view presented again in between is kept.
            if (IsHeld(this) && m_panel == 0)
                delete this;
        });
}

int StoreProductView::GetPresentedCount()
{
    return s_presented;
}
} // namespace Kits
} // namespace Plinth
