/*
 * Answers a product request from the main queue: Start posts a closure, which sorts the
 * identifiers into known products and invalid ones and calls the delegate. The closure reaches the
 * request through a shared cell that the destructor empties, so a deleted request is not touched.
 */
#include "engine/platform/kits/store/products_request.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"

#include <algorithm>

namespace Plinth
{
namespace Kits
{
ProductsRequest::ProductsRequest(std::set<std::string> productIdentifiers)
    : m_identifiers(std::move(productIdentifiers)), m_self(std::make_shared<ProductsRequest*>(this))
{
}

ProductsRequest::~ProductsRequest()
{
    *m_self = nullptr;
}

void ProductsRequest::Start()
{
    // A weak pointer, so the waiting closure does not keep the cell alive.
    std::weak_ptr<ProductsRequest*> self = m_self;
    MainQueue::Get().Post(
        [self]
        {
            const std::shared_ptr<ProductsRequest*> alive = self.lock();
            ProductsRequest* request = alive ? *alive : nullptr;
            if (request == nullptr || request->m_delegate == nullptr)
                return;
            StoreSandbox& sandbox = StoreSandbox::Get();
            const std::vector<std::string>& invalid = sandbox.GetAnswers().invalidProducts;
            ProductsResponse response;
            // The set hands the identifiers over sorted and without duplicates.
            for (const std::string& identifier : request->m_identifiers)
            {
                const Product* product = sandbox.FindProduct(identifier);
                // An identifier the answers list as invalid is refused even when the product
                // exists.
                if (product == nullptr || std::find(invalid.begin(), invalid.end(), identifier) != invalid.end())
                    response.invalidProductIdentifiers.push_back(identifier);
                else
                    response.products.push_back(*product);
            }
            // The delegate may delete the request: nothing of it is touched afterwards.
            request->m_delegate->ProductsRequestDidReceiveResponse(request, response);
        });
}
} // namespace Kits
} // namespace Plinth
