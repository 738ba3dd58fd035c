# Cross toolchain: Debian's mingw-w64 (x86_64, posix threads). Every .exe is linked fully static so it
# runs under Wine, or on Windows, with no DLLs beside it. Libraries come only from the cross prefix that
# tools/windows/third-party.sh fills; the host's /usr is never searched.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

get_filename_component(_repo "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(WINDOWS_THIRD_PARTY "${_repo}/build-windows/third_party" CACHE PATH "Cross-built libraries (prefix)")
set(WINDOWS_WINEPREFIX "${_repo}/build-windows/wineprefix" CACHE PATH "Wine prefix the tests run in")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_THIRD_PARTY WINDOWS_WINEPREFIX)

# winpthread and the GCC runtime are linked in, not shipped as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# The compiler's own sysroot plus the cross prefix; programs (cmake, pkg-config, code generators) stay host.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} "${WINDOWS_THIRD_PARTY}")
set(CMAKE_PREFIX_PATH "${WINDOWS_THIRD_PARTY}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindOpenSSL links the static libcrypto's Windows dependencies (ws2_32, crypt32) only when told it is static.
set(OPENSSL_USE_STATIC_LIBS TRUE)

# pkg-config reads only the cross .pc files (PKG_CONFIG_LIBDIR replaces the host's default search path).
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_THIRD_PARTY}/lib/pkgconfig:${WINDOWS_THIRD_PARTY}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} "")

# ctest and gtest_discover_tests run the .exe files through Wine in the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${WINDOWS_WINEPREFIX}")
