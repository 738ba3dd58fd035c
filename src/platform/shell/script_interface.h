#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvanite::platform {

// Name of the script message handler the injected object posts to.
inline constexpr std::string_view kMessageHandlerName = "corvanite";

// The script that defines window.__CORVANITE__ in the top frame before any page script runs, with the
// invocation key baked in; on a page whose origin is not one of `origins` it defines nothing. Page
// scripts cannot read the key, replace the object or its members.
std::string script_interface_source(std::string_view invoke_key, const std::vector<std::string>& origins);

// The native side's calls into the page: `window.__CORVANITE__._emit(name, payload)` and
// `window.__CORVANITE__._deliver(id, payload)`, payload being JSON text.
std::string emit_call(std::string_view event, std::string_view json_payload);
std::string deliver_call(unsigned long long channel_id, std::string_view json_payload);

}  // namespace corvanite::platform
