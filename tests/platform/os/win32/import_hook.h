/*
 * Walks the running executable's PE import directory to the descriptor of the named DLL, then
 * through its by-name entries, and swaps the matching import address table slot for the
 * replacement. The constructor does all the work and leaves slot_ null when nothing matches, so
 * installed() must be checked before original() is trusted. The destructor writes the saved
 * pointer back. Only calls that go through this executable's own import table are redirected, not
 * lookups made with GetProcAddress.
 */
#pragma once

// Replaces one imported function in this executable's import table for the life of the object, so a
// test sees which system call the code under test made, with what, and can make it fail.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvanite::testing {

class ImportHook {
 public:
  ImportHook(std::string_view dll, std::string_view function, void* replacement) {
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); entry->Name != 0;
         ++entry) {
      if (!same_name(reinterpret_cast<const char*>(base + entry->Name), dll)) continue;
      // OriginalFirstThunk keeps the import names after loading, while FirstThunk's entries become
      // addresses; when the former is zero, names are read from the latter.
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk
                                                                                           : entry->FirstThunk));
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        // Imports by ordinal carry no name to compare, so they are skipped.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (function != reinterpret_cast<const char*>(by_name->Name)) continue;
        slot_ = reinterpret_cast<void**>(&slots->u1.Function);
        original_ = *slot_;
        write(replacement);
        return;
      }
    }
  }
  ~ImportHook() {
    if (slot_ != nullptr) write(original_);
  }
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  bool installed() const { return slot_ != nullptr; }
  template <typename Fn>
  Fn original() const {
    return reinterpret_cast<Fn>(original_);
  }

 private:
  static bool same_name(const char* a, std::string_view b) {
    // Lengths must match first, so "bcrypt" does not match "bcrypt.dll"; the characters are then
    // compared without regard to case.
    return std::strlen(a) == b.size() && _strnicmp(a, b.data(), b.size()) == 0;
  }
  void write(void* value) {
    DWORD old = 0;
    // The import table's page can be read-only once loaded, so write access is granted for this
    // one pointer and the old protection is put back.
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = value;
    VirtualProtect(slot_, sizeof(void*), old, &old);
  }
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace corvanite::testing
