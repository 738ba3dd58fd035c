/*
 * Handles file-level upkeep of the vault file and its backup: checking that the vault exists,
 * copying it to the backup path, moving the backup back, and deleting either one. Each command
 * first resolves the path it needs and fails with kUnknownPathError when that path is unknown, and
 * filesystem errors come back as io_error_text. Commands that change files write a startup log
 * line last, and a failed log write turns the answer into a failure even though the file change
 * has already happened.
 */
#include "main/vault_file_commands.h"

#include <filesystem>
#include <system_error>

#include "main/app_data.h"
#include "platform/os/io_error.h"

namespace corvanite {

namespace fs = std::filesystem;

namespace {

using Answer = Outcome<std::string>;

// An entry whose metadata cannot be read counts as absent; a directory counts as present.
bool entry_exists(const fs::path& path) {
  // fs::status reports a missing entry as not_found without setting an error, so both tests are
  // needed.
  std::error_code error;
  auto status = fs::status(path, error);
  return !error && status.type() != fs::file_type::not_found;
}

std::optional<std::string> remove_entry(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) return io_error_text(error);
  return std::nullopt;
}

std::optional<std::string> copy_over(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // overwrite_existing lets the copy replace a file at the destination, although callers remove it
  // first.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) return io_error_text(error);
  return std::nullopt;
}

Answer logged(std::string_view line, std::string answer) {
  if (auto failure = write_startup_log(line)) return Answer::failure(*failure);
  return answer;
}

}  // namespace

Answer secure_vault_exists() {
  auto vault = vault_file_path();
  if (!vault) return Answer::failure(std::string(kUnknownPathError));
  return std::string(entry_exists(*vault) ? "true" : "false");
}

Answer backup_secure_vault() {
  auto vault = vault_file_path();
  if (!vault) return Answer::failure(std::string(kUnknownPathError));
  // A missing vault means there is nothing to back up, so the answer is false rather than an
  // error, and the backup path is never looked up.
  if (!entry_exists(*vault)) return std::string("false");
  auto backup = vault_backup_path();
  if (!backup) return Answer::failure(std::string(kUnknownPathError));
  // Any old backup is deleted first, then the vault is copied onto its path.
  if (entry_exists(*backup))
    if (auto failure = remove_entry(*backup)) return Answer::failure(*failure);
  if (auto failure = copy_over(*vault, *backup)) return Answer::failure(*failure);
  return logged("local vault backup created", "true");
}

Answer restore_secure_vault_backup() {
  auto backup = vault_backup_path();
  if (!backup) return Answer::failure(std::string(kUnknownPathError));
  if (!entry_exists(*backup)) return std::string("false");
  auto vault = vault_file_path();
  if (!vault) return Answer::failure(std::string(kUnknownPathError));
  // The current vault is removed before the backup moves in, so the rename never lands on an
  // existing file.
  if (entry_exists(*vault))
    if (auto failure = remove_entry(*vault)) return Answer::failure(*failure);
  std::error_code rename_error;
  fs::rename(*backup, *vault, rename_error);
  // When the rename fails, the backup is copied and then deleted, which reaches the same end
  // state: the vault is restored and the backup is gone.
  if (rename_error) {
    // The rename's own error is not the user's concern when the copy works.
    if (auto failure = copy_over(*backup, *vault)) return Answer::failure(*failure);
    if (auto failure = remove_entry(*backup)) return Answer::failure(*failure);
  }
  return logged("local vault backup restored", "true");
}

Answer clear_secure_vault_backup() {
  auto backup = vault_backup_path();
  if (!backup) return Answer::failure(std::string(kUnknownPathError));
  // A backup that is already absent is not an error, and the answer is null either way.
  if (entry_exists(*backup))
    if (auto failure = remove_entry(*backup)) return Answer::failure(*failure);
  return logged("local vault backup cleared", "null");
}

Answer reset_secure_vault() {
  auto vault = vault_file_path();
  if (!vault) return Answer::failure(std::string(kUnknownPathError));
  // As with the backup, a vault that is already absent still counts as a successful reset.
  if (entry_exists(*vault))
    if (auto failure = remove_entry(*vault)) return Answer::failure(*failure);
  return logged("local vault reset", "null");
}

}  // namespace corvanite
