#include <cstdio>
#include <cstdlib>

#include "main/app_shell.h"
#include "platform/os/named_thread.h"

int main(int argc, char** argv) {
  corvanite::set_current_thread_name("main");
  const int code = corvanite::run_desktop_application(argc, argv);
  // Search threads still running end with the process: nothing joins them, and no static object is
  // torn down under them.
  std::fflush(nullptr);
  std::_Exit(code);
}
