// Use variables: the program's variable behind a control.
//
// A control shows its use variable formatted by its picture; when the operator completes the
// control, the text is read back through the picture into the variable. A use variable is
// read and written only on the thread that owns the window, inside the window runtime's own
// calls; its accessors must not call back into the window runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/text.h"
#include "platform/core/value.h"

namespace ui {

class Use {
public:
    using Getter = std::function<core::Value()>;
    using Setter = std::function<void(const core::Value&)>;

    Use() = default;
    Use(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

    explicit operator bool() const { return static_cast<bool>(get_); }
    core::Value get() const { return get_ ? get_() : core::Value{std::string{}}; }
    void set(const core::Value& v) const {
        if (set_) set_(v);
    }

    // The whole numbers the variable can hold. A control refuses a number outside them, as it
    // refuses text that does not read through its picture, instead of storing a wrapped value
    // (40000 in a SHORT would become -25536).
    Use& within(std::int64_t low, std::int64_t high) {
        limited_ = true;
        low_ = low;
        high_ = high;
        return *this;
    }
    bool limited() const { return limited_; }
    std::int64_t low() const { return low_; }
    std::int64_t high() const { return high_; }
    // Whether `v` may be stored: any value when unlimited, else a number in the limits.
    bool accepts(const core::Value& v) const;

private:
    Getter get_;
    Setter set_;
    bool limited_ = false;
    std::int64_t low_ = 0;
    std::int64_t high_ = 0;
};

// Conversions that use variables apply when a value of another kind is stored.
std::int64_t toInteger(const core::Value& v);
double toReal(const core::Value& v);
std::string toText(const core::Value& v);

Use use(std::string& variable);
Use use(std::int64_t& variable);
Use use(std::int32_t& variable);
Use use(std::int16_t& variable);
Use use(std::uint8_t& variable);
Use use(double& variable);

template <std::size_t N>
Use use(core::FixedString<N>& variable) {
    return Use([&variable] { return core::Value{variable.str()}; },
               [&variable](const core::Value& v) { variable = toText(v); });
}

template <std::size_t N>
Use use(core::FixedCString<N>& variable) {
    return Use([&variable] { return core::Value{variable.str()}; },
               [&variable](const core::Value& v) { variable = toText(v); });
}

}  // namespace ui
