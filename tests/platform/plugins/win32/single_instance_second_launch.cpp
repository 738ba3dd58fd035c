// A later launch of the program: the bundle identifier comes from CORVANITE_SI_TEST_ID, the
// arguments from the command line as the system has them (UTF-16, made UTF-8).
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "../fake_shell.h"
#include "platform/os/wide_text.h"
#include "platform/plugins/single_instance_plugin.h"

int main() {
  using namespace corvanite::platform;
  wchar_t id[256];
  const DWORD id_length = GetEnvironmentVariableW(L"CORVANITE_SI_TEST_ID", id, 256);
  if (id_length == 0 || id_length >= 256) return 2;
  int count = 0;
  LPWSTR* wide_argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide_argv) return 2;
  std::vector<std::string> argv;
  for (int i = 0; i < count; ++i) argv.push_back(narrow_utf16(wide_argv[i]));
  LocalFree(wide_argv);

  FakeShell shell(narrow_utf16(std::wstring_view(id, id_length)));
  SingleInstancePlugin plugin([](const std::vector<std::string>&, const std::string&) {}, argv);
  int code = 3;
  if (plugin.setup(shell, code)) return 4;  // it went on as an instance of its own
  return code;
}
