/*
 * Reports processor facts: the logical processor count, the brand text and the global load. The
 * brand comes from CPUID on Windows, with the registry as fallback, and from /proc/cpuinfo
 * elsewhere. SystemLoadSampler keeps the two latest samples of cumulative idle and total time.
 * Each refresh moves latest into previous, and global_load takes the busy share of the difference,
 * so it answers 0 until two reads have succeeded.
 */
#include "platform/os/system_information.h"

#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

#include "platform/os/wide_text.h"
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define CORVANITE_HAS_CPUID 1
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define CORVANITE_HAS_CPUID 1
#endif
#else
#include <unistd.h>
#endif

namespace corvanite {

std::size_t logical_processor_count() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
#else
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf answers -1 on failure, which becomes 0 here.
  return count > 0 ? static_cast<std::size_t>(count) : 0;
#endif
}

namespace {

std::string trimmed(const std::string& value) {
  auto first = value.find_first_not_of(" \t");
  auto last = value.find_last_not_of(" \t");
  // Blank-only text yields "". Otherwise the span between the first and last non-blank is kept: "
  // ab " gives first 2, last 3, length 2.
  return first == std::string::npos ? "" : value.substr(first, last - first + 1);
}

#ifdef _WIN32

// The processor's own brand string (leaves 0x80000002..4), where the processor has one.
std::string cpuid_brand() {
#ifdef CORVANITE_HAS_CPUID
  unsigned int regs[12] = {};
#ifdef _MSC_VER
  int info[4];
  __cpuid(info, 0x80000000);
  // Leaf 0x80000000 reports the highest extended leaf; the brand needs leaves up to 0x80000004.
  if (static_cast<unsigned int>(info[0]) < 0x80000004u) return "";
  for (int leaf = 0; leaf < 3; ++leaf) {
    __cpuid(info, 0x80000002 + leaf);
    for (int i = 0; i < 4; ++i) regs[leaf * 4 + i] = static_cast<unsigned int>(info[i]);
  }
#else
  if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return "";
  for (unsigned int leaf = 0; leaf < 3; ++leaf)
    __get_cpuid(0x80000002u + leaf, &regs[leaf * 4], &regs[leaf * 4 + 1], &regs[leaf * 4 + 2], &regs[leaf * 4 + 3]);
#endif
  // 48 bytes of register data plus a zero at index 48, so the text ends even when all 48 bytes are
  // filled.
  char text[49] = {};
  std::memcpy(text, regs, 48);
  return text;  // up to its first zero
#else
  return "";
#endif
}

std::string registry_brand() {
  wchar_t brand[256] = {};
  // One wide character is held back so the buffer always keeps a terminating zero.
  DWORD size = sizeof brand - sizeof brand[0];
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString",
                   RRF_RT_REG_SZ, nullptr, brand, &size) != ERROR_SUCCESS)
    return "";
  return platform::narrow_utf16(brand);
}

#endif

}  // namespace

std::string processor_brand_text() {
#ifdef _WIN32
  // Blanks around the text are dropped, as on Linux.
  if (std::string brand = trimmed(cpuid_brand()); !brand.empty()) return brand;
  return trimmed(registry_brand());
#else
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // rfind at position 0 is a prefix test, so only lines beginning with "model name" qualify.
    if (line.rfind("model name", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Only the first matching line is used.
    return trimmed(line.substr(colon + 1));
  }
  return "";
#endif
}

SystemLoadSampler::SystemLoadSampler() = default;

std::optional<SystemLoadSampler::Times> SystemLoadSampler::read_times() {
#ifdef _WIN32
  FILETIME idle, kernel, user;
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  auto to64 = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  // Kernel time includes idle time.
  return Times{to64(idle), to64(kernel) + to64(user)};
#else
  std::ifstream stat("/proc/stat");
  std::string line;
  // Only the aggregate "cpu " line is read; the trailing blank excludes per-processor lines such
  // as "cpu0".
  if (!std::getline(stat, line) || line.rfind("cpu ", 0) != 0) return std::nullopt;
  std::istringstream fields(line.substr(4));
  std::uint64_t value = 0, total = 0, idle = 0;
  for (int column = 0; fields >> value; ++column) {
    // user nice system idle iowait irq softirq steal [guest guest_nice are already in user and nice]
    if (column >= 8) break;
    total += value;
    // Idle here counts both the idle and the iowait columns.
    if (column == 3 || column == 4) idle += value;
  }
  return Times{idle, total};
#endif
}

void SystemLoadSampler::refresh() {
  auto times = read_times();
  if (!times) return;
  // A failed read returns early and leaves both samples and the count untouched.
  previous_ = latest_;
  latest_ = *times;
  // Capped at 2, since only "are there two samples" matters.
  if (refreshes_ < 2) ++refreshes_;
}

float SystemLoadSampler::global_load() const {
  // Also 0 when total did not advance, which avoids dividing by zero.
  if (refreshes_ < 2 || latest_.total <= previous_.total) return 0.0f;
  double total = static_cast<double>(latest_.total - previous_.total);
  // An idle counter that went backwards counts as no idle time.
  double idle = static_cast<double>(latest_.idle >= previous_.idle ? latest_.idle - previous_.idle : 0);
  // For example, if total grew by 400 and idle by 100, the load is 100 - 25 = 75.
  double load = 100.0 - idle * 100.0 / total;
  if (load < 0.0) load = 0.0;
  if (load > 100.0) load = 100.0;
  return static_cast<float>(load);
}

}  // namespace corvanite
