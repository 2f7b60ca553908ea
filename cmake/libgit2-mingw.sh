#!/usr/bin/env bash
# Builds libgit2 for Windows (x86_64, mingw-w64) from Debian's source
# package, with http-parser and PCRE2 from their Debian sources and zlib from
# libz-mingw-w64-dev (Debian's libgit2 source has its bundled copies
# removed), into PREFIX: libgit2 as one PREFIX/bin/libgit2.dll that needs
# only the system's own libraries (the others linked into it statically),
# for prg2zarvo.exe to load on its first merge, and its headers in
# PREFIX/include. Only what a local merge needs: no HTTPS, no SSH. A second
# run finds PREFIX/.built-dll and does nothing (a PREFIX from the time
# libgit2 was built as a static library is built again).
#
# usage: cmake/libgit2-mingw.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/.built-dll" ] && exit 0
source_dir=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$source_dir/cmake/mingw-w64-x86_64.cmake"
jobs=$(nproc)

# apt-get source needs a deb-src entry beside each deb one, and dpkg-dev;
# tools/install-dependencies windows sees to both.
if ! command -v dpkg-source >/dev/null ||
   ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "libgit2-mingw.sh: apt-get source needs dpkg-dev and deb-src entries:" \
       "run tools/install-dependencies windows" >&2
  exit 1
fi

sources="$prefix/sources"
mkdir -p "$sources" "$prefix/include" "$prefix/lib"
cd "$sources"
# The newest version whose source can be fetched (a mirror may lack the
# security suite's sources).
fetch_source() {
  local version
  for version in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    apt-get source -qq "$1=$version" >/dev/null 2>&1 && return 0
  done
  echo "no source of $1 could be fetched" >&2
  return 1
}
for package in http-parser pcre2 libgit2; do
  ls -d "$package"-*/ >/dev/null 2>&1 || fetch_source "$package"
done

cc=x86_64-w64-mingw32-gcc-posix
# http-parser: one C file.
http_parser=$(ls -d http-parser-*/ | head -1)
"$cc" -O2 -c "$http_parser/http_parser.c" -o http_parser.o
x86_64-w64-mingw32-ar rcs "$prefix/lib/libhttp_parser.a" http_parser.o
cp "$http_parser/http_parser.h" "$prefix/include/"

cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)
pcre2=$(ls -d pcre2-*/ | head -1)
cmake -S "$pcre2" -B build-pcre2 "${cross[@]}" -DPCRE2_BUILD_PCRE2GREP=OFF \
  -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF >/dev/null
cmake --build build-pcre2 -j "$jobs" >/dev/null
cmake --install build-pcre2 >/dev/null

libgit2=$(ls -d libgit2-*/ | head -1)
cmake -S "$libgit2" -B build-libgit2 "${cross[@]}" -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc -static" -DBUILD_TESTS=OFF -DBUILD_CLI=OFF \
  -DUSE_HTTPS=OFF -DUSE_WINHTTP=OFF -DUSE_SSH=OFF -DUSE_NTLMCLIENT=OFF -DUSE_GSSAPI=OFF \
  -DUSE_HTTP_PARSER=system -DHTTP_PARSER_INCLUDE_DIR="$prefix/include" \
  -DHTTP_PARSER_LIBRARY="$prefix/lib/libhttp_parser.a" \
  -DREGEX_BACKEND=pcre2 -DPCRE2_INCLUDE_DIR="$prefix/include" \
  -DPCRE2_LIBRARIES="$prefix/lib/libpcre2-8.a" -DCMAKE_C_FLAGS=-DPCRE2_STATIC \
  -DUSE_BUNDLED_ZLIB=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DUSE_SHA1=CollisionDetection -DUSE_SHA256=Builtin >/dev/null
cmake --build build-libgit2 -j "$jobs" >/dev/null
cmake --install build-libgit2 >/dev/null
touch "$prefix/.built-dll"
echo "libgit2 for Windows in $prefix"
