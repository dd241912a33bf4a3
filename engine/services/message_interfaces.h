#pragma once

// What a message service's listeners hear: a message the game sent and the response it got. The
// providers give them their content; a listener only sees that they came.

namespace Plinth
{
class IMessage
{
public:
    virtual ~IMessage() {}
};

class IMessageResponse
{
public:
    virtual ~IMessageResponse() {}
};
} // namespace Plinth
