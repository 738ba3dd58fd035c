#pragma once

#include <string>

#include "platform/os/outcome.h"

namespace corvanite {

// File maintenance of the vault for the interface; each answers JSON text or an error text.
// They never open the vault's content.
Outcome<std::string> secure_vault_exists();
Outcome<std::string> backup_secure_vault();
Outcome<std::string> restore_secure_vault_backup();
Outcome<std::string> clear_secure_vault_backup();
Outcome<std::string> reset_secure_vault();

}  // namespace corvanite
