# The deployment settings: service addresses, the update public key, the explorer and the vault-key
# prefix. Defaults live in settings.json (the interface's build reads the same file); each can be
# overridden at build time by a CMake variable or an environment variable of the same name, e.g.
#   cmake -DCORVANITE_UPDATE_SERVICE_HOST=updates.example.org ...
#   CORVANITE_UPDATE_PUBLIC_KEY=... tools/build.sh
set(_settings_file "${CMAKE_CURRENT_LIST_DIR}/settings.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_settings_file}")
file(READ "${_settings_file}" _settings_json)

function(_corvanite_setting var key)
  string(JSON _default GET "${_settings_json}" "${key}")
  if(DEFINED ${var})
    set(_value "${${var}}")
  elseif(DEFINED ENV{${var}})
    set(_value "$ENV{${var}}")
  else()
    set(_value "${_default}")
  endif()
  set(${var} "${_value}" PARENT_SCOPE)
endfunction()

_corvanite_setting(CORVANITE_UPDATE_SERVICE_HOST updateServiceHost)
_corvanite_setting(CORVANITE_UPDATE_PUBLIC_KEY updatePublicKey)
_corvanite_setting(CORVANITE_ACCOUNT_SERVICE_BASE_URL accountServiceBaseUrl)
_corvanite_setting(CORVANITE_TON_CONNECT_MANIFEST_URL tonConnectManifestUrl)
_corvanite_setting(CORVANITE_EXPLORER_ADDRESS_PAGE_URL explorerAddressPageUrl)
_corvanite_setting(CORVANITE_EXPLORER_NAME explorerName)
_corvanite_setting(CORVANITE_VAULT_KEY_PREFIX vaultKeyPrefix)

string(LENGTH "${CORVANITE_VAULT_KEY_PREFIX}" _prefix_length)
if(NOT _prefix_length EQUAL 23 OR NOT CORVANITE_VAULT_KEY_PREFIX MATCHES "^[ -~]+$")
  message(FATAL_ERROR "CORVANITE_VAULT_KEY_PREFIX must be 23 printable ASCII characters")
endif()
if(NOT CORVANITE_UPDATE_SERVICE_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "CORVANITE_UPDATE_SERVICE_HOST must be a bare host name")
endif()
if(NOT CORVANITE_EXPLORER_ADDRESS_PAGE_URL MATCHES "^https://([^/]+)")
  message(FATAL_ERROR "CORVANITE_EXPLORER_ADDRESS_PAGE_URL must be an https:// address")
endif()
set(CORVANITE_EXPLORER_HOST "${CMAKE_MATCH_1}")

# C++ string literals: escape backslashes and quotes.
foreach(_name UPDATE_SERVICE_HOST UPDATE_PUBLIC_KEY ACCOUNT_SERVICE_BASE_URL TON_CONNECT_MANIFEST_URL
              EXPLORER_ADDRESS_PAGE_URL EXPLORER_NAME EXPLORER_HOST VAULT_KEY_PREFIX)
  string(REPLACE "\\" "\\\\" _escaped "${CORVANITE_${_name}}")
  string(REPLACE "\"" "\\\"" _escaped "${_escaped}")
  set(CORVANITE_${_name}_LITERAL "\"${_escaped}\"")
endforeach()

set(_settings_out "${CMAKE_CURRENT_BINARY_DIR}/generated/settings")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in" "${_settings_out}/build_settings.h" @ONLY)
add_library(corvanite_build_settings INTERFACE)
target_include_directories(corvanite_build_settings INTERFACE "${_settings_out}")
