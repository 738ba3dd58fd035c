#!/usr/bin/env bash
# Cross-builds the project's libraries once into build-windows/third_party (static, Windows x86_64),
# from Debian's own sources: libsodium, lz4, benchmark, zlib and OpenSSL via `apt-get source`,
# GoogleTest from /usr/src/googletest, nlohmann-json's headers copied from the host. A stamp per library
# holds the version it was built from; a library whose stamp matches is left as it is.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
out=$repo/build-windows
prefix=$out/third_party
work=$out/third_party-build
toolchain=$repo/tools/windows/mingw64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$prefix" "$work"

src_versions() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -Vru; }
stamp_ok() { [ -f "$prefix/.stamp-$1" ] && [ "$(cat "$prefix/.stamp-$1")" = "$2" ]; }
stamp() { echo "$2" >"$prefix/.stamp-$1"; }

# Unpacks the given source package into $work/NAME and prints that directory.
fetch() {
  local name=$1 version=$2 dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq "$name=$version" >fetch.log 2>&1) || return 1
  find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -1
}

# Sets version[NAME], and source[NAME] when it has to be built: the newest version whose source can be
# fetched (a security update is listed before its source reaches every mirror), unless the stamp holds
# it already. Versions older than the stamp are never tried.
pick() {
  local name=$1 v dir
  for v in $(src_versions "$name"); do
    if stamp_ok "$name" "$v"; then version[$name]=$v; return 0; fi
    if dir=$(fetch "$name" "$v"); then version[$name]=$v; source[$name]=$dir; return 0; fi
  done
  echo "third-party: no source of $name could be fetched" >&2
  cat "$work/$name/fetch.log" >&2
  return 1
}

cmake_lib() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DWINDOWS_THIRD_PARTY="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -50 "$build.build.log" >&2; return 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { cat "$build.install.log" >&2; return 1; }
}

build_libsodium() {
  local v=$1 src=$2
  echo "third-party: libsodium $v"
  (
    cd "$src"
    [ -x configure ] || ./autogen.sh >"$work/libsodium.autogen.log" 2>&1
    # No stack protector: it would drag in libssp, which pkg-config users would not know to link.
    # No -g: nobody debugs into the cross build, and it makes the longest step of this script shorter.
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static --disable-ssp \
      --disable-dependency-tracking CFLAGS=-O2 CC=$host-gcc-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix \
      >"$work/libsodium.configure.log" 2>&1 || { tail -40 "$work/libsodium.configure.log" >&2; exit 1; }
    make -C src/libsodium -j "$jobs" >"$work/libsodium.build.log" 2>&1 || { tail -50 "$work/libsodium.build.log" >&2; exit 1; }
    make -C src/libsodium install >"$work/libsodium.install.log" 2>&1
    make install-pkgconfigDATA >>"$work/libsodium.install.log" 2>&1
    rm -f "$prefix/lib/libsodium.la"
  )
  stamp libsodium "$v"
}

build_lz4() {
  local v=$1 src=$2
  echo "third-party: lz4 $v"
  cmake_lib "$src/build/cmake" "$work/lz4-build" -DBUILD_STATIC_LIBS=ON \
    -DLZ4_BUILD_CLI=OFF -DLZ4_BUILD_LEGACY_LZ4C=OFF -DLZ4_POSITION_INDEPENDENT_LIB=OFF
  rm -rf "$prefix/share/man"
  stamp lz4 "$v"
}

build_googletest() {
  local v; v=$(dpkg-query -W -f='${Version}' googletest)
  stamp_ok googletest "$v" && return 0
  echo "third-party: googletest $v"
  rm -rf "$work/googletest-build"
  cmake_lib /usr/src/googletest "$work/googletest-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  stamp googletest "$v"
}

build_benchmark() {
  local v=$1 src=$2
  echo "third-party: benchmark $v"
  cmake_lib "$src" "$work/benchmark-build" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_USE_BUNDLED_GTEST=OFF -DGIT_VERSION="${v%%-*}"
  stamp benchmark "$v"
}

build_zlib() {
  local v=$1 src=$2
  echo "third-party: zlib $v"
  (
    cd "$src"
    CHOST=$host CC=$host-gcc-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix \
      ./configure --static --prefix="$prefix" >"$work/zlib.configure.log" 2>&1 \
      || { cat "$work/zlib.configure.log" >&2; exit 1; }
    make -j "$jobs" libz.a >"$work/zlib.build.log" 2>&1 || { tail -50 "$work/zlib.build.log" >&2; exit 1; }
    make install >"$work/zlib.install.log" 2>&1 || { cat "$work/zlib.install.log" >&2; exit 1; }
  )
  rm -rf "$prefix/share/man"
  stamp zlib "$v"
}

# libcrypto alone, for the tests' cross-checks (digests, HMAC, PBKDF2, base64): no libssl, programs,
# tests or manuals, and none of the old or national ciphers and message formats, which cut the longest
# build here by about a fifth. no-module puts the default provider inside libcrypto, no DLL beside it;
# no-makedepend because this tree is built once.
build_openssl() {
  local v=$1 src=$2
  echo "third-party: openssl $v"
  (
    cd "$src"
    ./Configure mingw64 no-shared no-module no-legacy no-tests no-makedepend no-engine no-dso no-comp \
      no-cms no-ct no-ocsp no-ts no-srp no-cmp no-sm2 no-sm3 no-sm4 no-gost no-aria no-camellia no-seed \
      no-idea no-rc2 no-rc4 no-rc5 no-bf no-cast no-md4 no-mdc2 no-whirlpool no-siv no-ui-console \
      --cross-compile-prefix=$host- CC=gcc-posix --prefix="$prefix" --libdir=lib --openssldir="$prefix/ssl" \
      >"$work/openssl.configure.log" 2>&1 || { cat "$work/openssl.configure.log" >&2; exit 1; }
    { make -j "$jobs" build_generated && make -j "$jobs" libcrypto.a libcrypto.pc; } >"$work/openssl.build.log" 2>&1 \
      || { tail -50 "$work/openssl.build.log" >&2; exit 1; }
    # install_dev would want libssl too.
    mkdir -p "$prefix/include/openssl" "$prefix/lib/pkgconfig"
    cp include/openssl/*.h "$prefix/include/openssl/"
    cp libcrypto.a "$prefix/lib/"
    cp libcrypto.pc "$prefix/lib/pkgconfig/"
  )
  stamp openssl "$v"
}

# Header-only: the host's headers and CMake package, relocated into the prefix (its targets file
# finds the headers relative to itself).
install_nlohmann_json() {
  local v; v=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
  stamp_ok nlohmann_json "$v" && return 0
  echo "third-party: nlohmann-json $v"
  mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/share/pkgconfig"
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  sed "s|^Cflags: .*|Cflags: -I$prefix/include|" /usr/share/pkgconfig/nlohmann_json.pc \
    >"$prefix/share/pkgconfig/nlohmann_json.pc"
  stamp nlohmann_json "$v"
}

"$repo/tools/windows/deb-src.sh"

# Sources first, one apt-get at a time; then the two long builds, libsodium and OpenSSL, run beside the rest.
declare -A version source
for name in libsodium openssl lz4 benchmark zlib; do pick $name; done

pids=()
for name in libsodium openssl; do
  if [ -n "${source[$name]:-}" ]; then
    build_$name "${version[$name]}" "${source[$name]}" &
    pids+=($!)
  fi
done
if [ -n "${source[lz4]:-}" ]; then build_lz4 "${version[lz4]}" "${source[lz4]}"; fi
build_googletest
if [ -n "${source[benchmark]:-}" ]; then build_benchmark "${version[benchmark]}" "${source[benchmark]}"; fi
if [ -n "${source[zlib]:-}" ]; then build_zlib "${version[zlib]}" "${source[zlib]}"; fi
install_nlohmann_json
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
