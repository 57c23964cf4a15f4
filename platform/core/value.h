// A loosely typed value: what a queue field, a picture or a pass-through column carries.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace core {

using Value = std::variant<std::int64_t, double, std::string>;

}  // namespace core
