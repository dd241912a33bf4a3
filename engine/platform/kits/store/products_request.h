#pragma once

// Asks the store for products by identifier: those it knows come back with their title and price,
// the others as invalid identifiers, in one response at the frame step's pump.

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
struct Product
{
    std::string productIdentifier;
    std::string localizedTitle;
    double price = 0.0;
    // A locale identifier such as "en_US".
    std::string priceLocale;
    bool consumable = true;
};

struct ProductsResponse
{
    std::vector<Product> products;
    std::vector<std::string> invalidProductIdentifiers;
};

class ProductsRequest;

class IProductsRequestDelegate
{
public:
    virtual ~IProductsRequestDelegate() = default;
    virtual void ProductsRequestDidReceiveResponse(ProductsRequest* request, const ProductsResponse& response) = 0;
};

class ProductsRequest
{
public:
    explicit ProductsRequest(std::set<std::string> productIdentifiers);
    // A request deleted before it answered never answers.
    ~ProductsRequest();
    ProductsRequest(const ProductsRequest&) = delete;
    ProductsRequest& operator=(const ProductsRequest&) = delete;

    void SetDelegate(IProductsRequestDelegate* delegate) { m_delegate = delegate; }
    // The response reaches the delegate once, at a later pump; the delegate may delete the request
    // from inside its answer.
    void Start();

private:
    std::set<std::string> m_identifiers;
    IProductsRequestDelegate* m_delegate = nullptr;
    // Shared with the answer waiting in the main queue, which finds it null once the request is gone.
    std::shared_ptr<ProductsRequest*> m_self;
};
} // namespace Kits
} // namespace Plinth
