#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvanite {

// Overwrites memory in a way the optimiser may not drop.
void secure_wipe(void* data, std::size_t size) noexcept;

// Wipes the whole capacity, not only the current length, then empties the string.
void secure_wipe(std::string& text) noexcept;
void secure_wipe(std::vector<std::string>& words) noexcept;

}  // namespace corvanite
