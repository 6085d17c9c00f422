#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <utility>

// An event property: a handler plus the object it belongs to, like a method pointer of the
// desktop framework. Owners install a handler with Bind(this, &Class::Method) (or assign any
// callable), remove it with Clear(), and ask IsBoundTo(this, &Class::Method) to learn whether
// the handler in place is theirs. Copies compare equal when they call the same method of the
// same object.
template <typename Signature>
class TEvent;

template <typename R, typename... Args>
class TEvent<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    TEvent() = default;
    template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<R, F, Args...>>>
    TEvent(F f) : m_fn(std::move(f)) {}  // NOLINT: implicit from a callable on purpose

    template <typename T>
    void Bind(T* object, R (T::*method)(Args...))
    {
        m_fn = [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
        m_owner = object;
        m_key = KeyOf(method);
    }
    template <typename F>
    void Set(F f, const void* owner = nullptr)
    {
        m_fn = Function(std::move(f));
        m_owner = owner;
        m_key.clear();
    }
    void Clear()
    {
        m_fn = nullptr;
        m_owner = nullptr;
        m_key.clear();
    }

    explicit operator bool() const { return static_cast<bool>(m_fn); }
    bool Assigned() const { return static_cast<bool>(m_fn); }
    R operator()(Args... args) const { return m_fn(std::forward<Args>(args)...); }

    const void* Owner() const { return m_owner; }
    template <typename T>
    bool IsBoundTo(const T* object, R (T::*method)(Args...)) const
    {
        return m_fn && m_owner == object && m_key == KeyOf(method);
    }
    // Same method of the same object (two unbound handlers never compare equal).
    bool operator==(const TEvent& other) const
    {
        return m_fn && other.m_fn && m_owner && m_owner == other.m_owner && m_key == other.m_key;
    }

private:
    template <typename M>
    static std::string KeyOf(M method)
    {
        std::string key(sizeof(M), '\0');
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    Function m_fn;
    const void* m_owner = nullptr;
    std::string m_key;  // bytes of the bound method pointer
};
