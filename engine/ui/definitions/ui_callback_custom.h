/*
 * Binds a delegate with typed parameters to the text arguments of a UI command. At compile time
 * UICallbackCustom cuts its six positions at the first VoidType, and Traits gives each remaining
 * type its name, storage and conversion. At run time Call checks the argument count, converts the
 * arguments in order into a tuple and then invokes the delegate; a failure on the way returns 0
 * without invoking it. UICallbackGeneric carries the untyped part: name, signature and
 * description.
 */
#pragma once

#include "engine/core/delegate.h"
#include "engine/ui/core/ui_callback.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Plinth
{
// A callback's parameter signature: the type names in order, of which the trailing ones may be
// left out.
class UICallbackParamTypes
{
public:
    UICallbackParamTypes(unsigned int optionalCount, const AsciiString& t1 = AsciiString(),
                         const AsciiString& t2 = AsciiString(), const AsciiString& t3 = AsciiString(),
                         const AsciiString& t4 = AsciiString(), const AsciiString& t5 = AsciiString(),
                         const AsciiString& t6 = AsciiString(), const AsciiString& t7 = AsciiString());

    bool AddParamTypeNameIfNotEmpty(const AsciiString& name);
    // Has to run after the last name is added; a name added later does not change the minimum.
    void InitMinParamsCount();
    int Count() const { return static_cast<int>(m_names.size()); }
    // Points into m_names, so adding a name can invalidate it.
    const AsciiString* Ptr() const { return m_names.empty() ? nullptr : m_names.data(); }
    unsigned int GetMinParamsCount() const { return m_minimum; }
    unsigned int GetMaxParamsCount() const { return m_minimum + m_optional; }

private:
    unsigned int m_minimum = 0;
    unsigned int m_optional = 0;
    std::vector<AsciiString> m_names;
};

// Everything of a callback but its call.
class UICallbackGeneric : public UICallback
{
public:
    UICallbackGeneric(const AsciiString& name, const UICallbackParamTypes& types, const char* description);

    AsciiString GetName() const override { return m_name; }
    unsigned int NumParams() const override
    {
        // The low half is the minimum, the high half the maximum: two required and one optional
        // give 0x00030002.
        return (m_types.GetMinParamsCount() & 0xFFFFu) | (m_types.GetMaxParamsCount() << 16);
    }
    const AsciiString* ParamTypes(int& count) const override
    {
        count = m_types.Count();
        return m_types.Ptr();
    }
    const std::string& GetDescription() const override { return m_description; }
    bool CheckParameters(const Params& params) const;

private:
    AsciiString m_name;
    UICallbackParamTypes m_types;
    std::string m_description;
};

namespace UICallbackCustomTypes
{
struct VoidType
{
};
} // namespace UICallbackCustomTypes

template <typename T>
struct OptionalParam
{
    bool present = false;
    T value{};
};

namespace UICallbackDetail
{
using Param = UIEventCommand::Param;

// There is no general definition, so a parameter type without a specialization does not compile.
template <typename T>
struct Traits;

template <>
struct Traits<Component*>
{
    using Storage = Component*;
    static constexpr bool optional = false;
    static const char* Name() { return UICallback::PARAM_TYPE_COMPONENT; }
    static bool Convert(Component* caller, const Param* arg, Storage& out)
    {
        // Succeeds whatever the lookup returns, so the delegate itself has to deal with the
        // pointer it gets.
        out = UICallback::GetComponent(caller, arg->GetValue());
        return true;
    }
};

bool ConvertBool(const char* text);
bool ConvertNumber(const char* text, float& out);

template <>
struct Traits<bool>
{
    using Storage = bool;
    static constexpr bool optional = false;
    static const char* Name() { return UICallback::PARAM_TYPE_BOOL; }
    static bool Convert(Component*, const Param* arg, Storage& out)
    {
        out = ConvertBool(arg->GetValue()._GetPtr());
        return true;
    }
};

template <>
struct Traits<float>
{
    using Storage = float;
    static constexpr bool optional = false;
    static const char* Name() { return UICallback::PARAM_TYPE_NUMBER; }
    // A text without a leading number refuses the call.
    static bool Convert(Component*, const Param* arg, Storage& out)
    {
        return ConvertNumber(arg->GetValue()._GetPtr(), out);
    }
};

template <>
struct Traits<AsciiString>
{
    using Storage = AsciiString;
    static constexpr bool optional = false;
    static const char* Name() { return UICallback::PARAM_TYPE_STRING; }
    static bool Convert(Component*, const Param* arg, Storage& out)
    {
        out = arg->GetValue();
        return true;
    }
};

// The inherited Storage is a value, and the delegate's reference points to it, so that reference
// is valid only during the call.
template <>
struct Traits<const AsciiString&> : Traits<AsciiString>
{
};

// An argument that was left out arrives as a null arg and keeps present false with a default
// value. Optional types belong at the end of the list: only the number of arguments is checked,
// and the other conversions dereference arg.
template <typename T>
struct Traits<OptionalParam<T>>
{
    using Storage = OptionalParam<T>;
    static constexpr bool optional = true;
    static const char* Name() { return Traits<T>::Name(); }
    static bool Convert(Component* caller, const Param* arg, Storage& out)
    {
        if (arg == nullptr)
            return true;
        // If the inner conversion then fails, the whole call is refused; the argument is not
        // treated as absent.
        out.present = true;
        return Traits<T>::Convert(caller, arg, out.value);
    }
};

template <typename... Ps>
struct TypeList
{
};

// The declared positions: those before the first VoidType.
template <typename List, typename... Rest>
struct Declared;
template <typename... Acc>
struct Declared<TypeList<Acc...>>
{
    using type = TypeList<Acc...>;
};
// More specialized than the case below, so it wins for VoidType and drops the rest: bool,
// VoidType, float yields a list of bool alone.
template <typename... Acc, typename... Rest>
struct Declared<TypeList<Acc...>, UICallbackCustomTypes::VoidType, Rest...>
{
    using type = TypeList<Acc...>;
};
// Appends P to the accumulated list, which keeps the declared order.
template <typename... Acc, typename P, typename... Rest>
struct Declared<TypeList<Acc...>, P, Rest...>
{
    using type = typename Declared<TypeList<Acc..., P>, Rest...>::type;
};

template <typename List>
class CustomImpl;

template <typename... Ps>
class CustomImpl<TypeList<Ps...>> : public UICallbackGeneric
{
public:
    using DelegateType = Delegate<unsigned int(Component*, Ps...)>;

    // GenParamTypes is static because its result is needed before the base is constructed.
    CustomImpl(const AsciiString& name, const DelegateType& callee, const char* description)
        : UICallbackGeneric(name, GenParamTypes(), description), m_delegate(callee)
    {
    }

    static UICallbackParamTypes GenParamTypes()
    {
        // Slots without a type hold empty strings, and the first of these ends the list in
        // UICallbackParamTypes.
        const AsciiString names[7] = {AsciiString(Traits<Ps>::Name())..., AsciiString()};
        // For a bool followed by an optional float this is 1, so the signature takes one or two
        // arguments.
        const unsigned int optional = (0u + ... + (Traits<Ps>::optional ? 1u : 0u));
        return UICallbackParamTypes(optional, names[0], sizeof...(Ps) > 0 ? names[1] : AsciiString(),
                                    sizeof...(Ps) > 1 ? names[2] : AsciiString(),
                                    sizeof...(Ps) > 2 ? names[3] : AsciiString(),
                                    sizeof...(Ps) > 3 ? names[4] : AsciiString(),
                                    sizeof...(Ps) > 4 ? names[5] : AsciiString(), AsciiString());
    }

    // Counts optional positions too, but nothing from the first VoidType on.
    unsigned int GetDeclaredCount() const { return sizeof...(Ps); }

    unsigned int Call(Component* caller, const Params& params) override
    {
        // The count check comes first because the conversions rely on it for arguments that may
        // not be missing. To the caller a refused call looks the same as a delegate that returned
        // 0.
        if (!CheckParameters(params) || m_delegate.IsEmpty())
            return 0;
        return CallWith(caller, params, std::index_sequence_for<Ps...>());
    }

private:
    template <size_t... Is>
    unsigned int CallWith(Component* caller, const Params& params, std::index_sequence<Is...>)
    {
        // Keeps the converted values alive until the delegate returns.
        std::tuple<typename Traits<Ps>::Storage...> values;
        bool converted = true;
        // Left to right, one at a time: component arguments resolve in command order.
        ((converted = converted && Traits<Ps>::Convert(caller, Is < params.size() ? &params[Is] : nullptr,
                                                       std::get<Is>(values))),
         ...);
        (void)caller;
        // The first failure skips the remaining conversions, and the delegate never sees partly
        // converted arguments. Arguments beyond the declared positions, which can pass the count
        // check when none are declared, are ignored.
        if (!converted)
            return 0;
        return m_delegate(caller, std::get<Is>(values)...);
    }

    DelegateType m_delegate;
};
} // namespace UICallbackDetail

// A callback bound to a delegate that takes the calling component and the converted arguments of
// the declared positions P1.. (those before the first VoidType).
template <typename P1 = UICallbackCustomTypes::VoidType, typename P2 = UICallbackCustomTypes::VoidType,
          typename P3 = UICallbackCustomTypes::VoidType, typename P4 = UICallbackCustomTypes::VoidType,
          typename P5 = UICallbackCustomTypes::VoidType, typename P6 = UICallbackCustomTypes::VoidType>
class UICallbackCustom
    : public UICallbackDetail::CustomImpl<
          typename UICallbackDetail::Declared<UICallbackDetail::TypeList<>, P1, P2, P3, P4, P5, P6>::type>
{
    using Base = UICallbackDetail::CustomImpl<
        typename UICallbackDetail::Declared<UICallbackDetail::TypeList<>, P1, P2, P3, P4, P5, P6>::type>;

public:
    using typename Base::DelegateType;
    UICallbackCustom(const AsciiString& name, const DelegateType& callee, const char* description = "")
        : Base(name, callee, description)
    {
    }
};
} // namespace Plinth
