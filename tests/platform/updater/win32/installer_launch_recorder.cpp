// Stands in for an installer: writes its own path, its command line and its arguments, one a line in
// UTF-8, to the file CORVANITE_LAUNCH_RECORD names, complete or not at all.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {
std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

int main() {
  wchar_t record[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"CORVANITE_LAUNCH_RECORD", record, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 2;

  std::string text = utf8(self) + "\n" + utf8(GetCommandLineW()) + "\n";
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; argv && i < count; ++i) text += utf8(argv[i]) + "\n";
  if (argv) LocalFree(argv);

  const std::wstring part = std::wstring(record) + L".part";
  const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != text.size()) return 2;
  return MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}
