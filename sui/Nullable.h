#pragma once

#include <memory>

namespace sui {

// An optional value kept on the heap and copied deeply, so that widgets stay small when the
// value is absent and copies never share it.
template <class T>
class Nullable {
public:
    Nullable() = default;
    Nullable(const Nullable& other) : value(other.value ? std::make_unique<T>(*other.value) : nullptr) {}
    Nullable& operator=(const Nullable& other)
    {
        if (this == &other)
            return *this;
        if (!other.value)
            value.reset();
        else if (value)
            *value = *other.value;
        else
            value = std::make_unique<T>(*other.value);
        return *this;
    }
    Nullable(Nullable&&) noexcept = default;
    Nullable& operator=(Nullable&&) noexcept = default;

    explicit operator bool() const { return value != nullptr; }
    T* get() const { return value.get(); }
    T* operator->() const { return value.get(); }
    T& operator*() const { return *value; }
    T& ensure() { if (!value) value = std::make_unique<T>(); return *value; }
    void reset() { value.reset(); }
    void reset(T* adopted) { value.reset(adopted); }

private:
    std::unique_ptr<T> value;
};

}  // namespace sui
