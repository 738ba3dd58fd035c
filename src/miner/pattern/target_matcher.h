#pragma once

#include <string_view>

#include "miner/pattern/compiled_target.h"

namespace corvanite {

// Tests a 48-character address; stops at the first position that rejects. Allocates nothing.
bool target_matches(const CompiledTarget& target, std::string_view address);

}  // namespace corvanite
