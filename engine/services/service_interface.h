#pragma once

// What every service interface declares: the aggregate interface names the interface (the key of
// its aggregate and the middle of every registration key) and the three classes the service
// manager's templates resolve any of them to.

#include "engine/services/service.h"

// Before an interface's classes: names the service interface and its aggregate.
#define PLINTH_FORWARD_SERVICE(Interface, AggregateClass)                                                    \
    class Interface;                                                                                         \
    class Interface##Aggregate;                                                                              \
    class AggregateClass;

// Inside the aggregate interface.
#define PLINTH_SERVICE_INTERFACE(Interface, AggregateClass, NameText)                                        \
public:                                                                                                      \
    using BaseAggregateType = Interface##Aggregate;                                                          \
    using ServiceType = Interface;                                                                           \
    using AggregateType = AggregateClass;                                                                    \
    static const ::Plinth::AsciiString& GetServiceName()                                                     \
    {                                                                                                        \
        static const ::Plinth::AsciiString s_name(NameText);                                                 \
        return s_name;                                                                                       \
    }                                                                                                        \
    /* A new, empty aggregate of this interface; defined beside the aggregate class. */                      \
    static ::Plinth::IService* CreateAggregate();                                                            \
    const ::Plinth::AsciiString& ServiceName() const override                                                \
    {                                                                                                        \
        return GetServiceName();                                                                             \
    }

// An interface whose aggregate forwards nothing: the aggregate interface only names it.
#define PLINTH_PLAIN_AGGREGATE_INTERFACE(Interface, AggregateClass, NameText)                                \
    class Interface##Aggregate : public ::Plinth::IService                                                   \
    {                                                                                                        \
        PLINTH_SERVICE_INTERFACE(Interface, AggregateClass, NameText)                                        \
    };
