// Callbacks: an object bound to one of its member functions, kept in owned lists.
// A list decides how many arguments it passes (Fire: 3, Fire2: 2, Fire1: 1); a member
// function bound into a list takes exactly that many. Arguments travel as machine words
// and are turned back into the member function's parameter types on the way in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// The identity of a bound member function, comparable across delegate kinds.
struct DelegateMethod {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 16> bytes{};

    bool operator==(const DelegateMethod& other) const {
        return type && other.type && *type == *other.type && bytes == other.bytes;
    }
};

class IDelegate {
public:
    virtual ~IDelegate() = default;
    virtual void Invoke(uintptr_t a, uintptr_t b, uintptr_t c) = 0;
    virtual const void* GetObject() const = 0;
    virtual DelegateMethod GetMethod() const = 0;
};

namespace delegate_detail {

template <class T> T FromWord(uintptr_t w) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_reference_v<T>) {
        return *reinterpret_cast<U*>(w);
    } else if constexpr (std::is_pointer_v<U>) {
        return reinterpret_cast<U>(w);
    } else if constexpr (std::is_floating_point_v<U>) {
        return static_cast<U>(static_cast<intptr_t>(w));
    } else {
        return static_cast<U>(w);
    }
}

template <class M> DelegateMethod MethodKey(M method) {
    static_assert(sizeof(M) <= 16, "member function pointer too large");
    DelegateMethod key;
    key.type = &typeid(M);
    std::memcpy(key.bytes.data(), &method, sizeof(M));
    return key;
}

template <class T, class R, class... Args>
void Call(T* self, R (T::*method)(Args...), uintptr_t a, uintptr_t b, uintptr_t c) {
    static_assert(sizeof...(Args) <= 3, "a delegate passes at most three arguments");
    const uintptr_t words[3] = {a, b, c};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (self->*method)(FromWord<Args>(words[I])...);
    }
    (std::index_sequence_for<Args...>{});
}

} // namespace delegate_detail

// A member function of T called on the bound object.
template <class T, class M> class CMemberDelegate : public IDelegate {
public:
    CMemberDelegate(T* object, M method) : m_object(object), m_method(method) {}
    void Invoke(uintptr_t a, uintptr_t b, uintptr_t c) override {
        delegate_detail::Call(m_object, m_method, a, b, c);
    }
    const void* GetObject() const override { return m_object; }
    DelegateMethod GetMethod() const override { return delegate_detail::MethodKey(m_method); }

private:
    T* m_object;
    M m_method;
};

// A member function called on the bound address plus an offset in bytes: binds a
// method of a base that is not the first.
template <class T, class M> class CMemberDelegateEx : public IDelegate {
public:
    CMemberDelegateEx(void* object, M method, int offset)
        : m_object(object), m_method(method), m_offset(offset) {}
    void Invoke(uintptr_t a, uintptr_t b, uintptr_t c) override {
        T* self = reinterpret_cast<T*>(static_cast<char*>(m_object) + m_offset);
        delegate_detail::Call(self, m_method, a, b, c);
    }
    const void* GetObject() const override { return m_object; }
    DelegateMethod GetMethod() const override { return delegate_detail::MethodKey(m_method); }

private:
    void* m_object;
    M m_method;
    int m_offset;
};

// A member function taking a number and a string: each call hands it a copy of the
// string of its own, so the handler may keep or change it whatever the caller does with
// the original afterwards.
template <class T, class M> class CMemberDelegateStr : public IDelegate {
public:
    CMemberDelegateStr(T* object, M method) : m_object(object), m_method(method) {}
    void Invoke(uintptr_t a, uintptr_t b, uintptr_t) override {
        const char* text = reinterpret_cast<const char*>(b);
        std::string copy = text ? text : "";
        InvokeCopy(m_method, a, copy.data());
    }
    const void* GetObject() const override { return m_object; }
    DelegateMethod GetMethod() const override { return delegate_detail::MethodKey(m_method); }

private:
    template <class R, class N, class S> void InvokeCopy(R (T::*method)(N, S), uintptr_t a, char* s) {
        (m_object->*method)(delegate_detail::FromWord<N>(a), s);
    }

    T* m_object;
    M m_method;
};

template <class T, class R, class... Args>
IDelegate* MakeMemberDelegate(T* object, R (T::*method)(Args...)) {
    return new CMemberDelegate<T, R (T::*)(Args...)>(object, method);
}

template <class T, class R, class N, class S>
IDelegate* MakeMemberDelegateStr(T* object, R (T::*method)(N, S)) {
    return new CMemberDelegateStr<T, R (T::*)(N, S)>(object, method);
}

template <class T, class R, class... Args>
IDelegate* MakeMemberDelegateEx(void* object, R (T::*method)(Args...), int offset) {
    return new CMemberDelegateEx<T, R (T::*)(Args...)>(object, method, offset);
}

// An owned list of callbacks, fired first to last.
class CDelegateList {
public:
    CDelegateList() = default;
    CDelegateList(const CDelegateList&) = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;
    ~CDelegateList() { DeleteAll(); }

    void Append(IDelegate* d) {
        if (d) {
            m_items.push_back(d);
        }
    }

    // Indexes, not iterators: a handler may change the list that fires it.
    void Fire(uintptr_t a, uintptr_t b, uintptr_t c) {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i]->Invoke(a, b, c);
        }
    }
    void Fire2(uintptr_t a, uintptr_t b) { Fire(a, b, 0); }
    void Fire1(uintptr_t a) { Fire(a, 0, 0); }

    // Removes the first entry bound to the key's object and method, then deletes the key.
    void Remove(IDelegate* key) {
        if (!key) {
            return;
        }
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->GetObject() == key->GetObject() &&
                m_items[i]->GetMethod() == key->GetMethod()) {
                delete m_items[i];
                m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        delete key;
    }

    void Clear() { DeleteAll(); }
    // Moves every entry of the other list to the end of this one.
    void TakeFrom(CDelegateList& other) {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        other.m_items.clear();
    }
    std::size_t Size() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }

private:
    void DeleteAll() {
        while (!m_items.empty()) {
            delete m_items.back();
            m_items.pop_back();
        }
    }

    std::vector<IDelegate*> m_items;
};
