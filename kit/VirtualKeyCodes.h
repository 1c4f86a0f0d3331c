#pragma once

#include <optional>

// The virtual key codes that key equivalents are stored as (the codes of the keys of a US keyboard), and
// the Qt keys they stand for.
namespace VirtualKeyCodes {

std::optional<int> qtKey(int virtualKeyCode);
std::optional<int> virtualKeyCode(int qtKey);

} // namespace VirtualKeyCodes
