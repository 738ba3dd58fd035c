#include "main/app_shell.h"
#include "platform/named_thread.h"

int main(int argc, char** argv) {
  corvanite::set_current_thread_name("main");
  return corvanite::run_desktop_application(argc, argv);
}
