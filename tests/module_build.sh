#!/usr/bin/env bash
# The platform module as a 5.1 tree builds it: device/Android.mk read by make from the top
# of a tree that holds this folder under vendor/, with stand-ins of our own for the build
# system's my-dir, CLEAR_VARS and BUILD_EXECUTABLE; then its sources, found from its
# LOCAL_PATH, compiled with its own flags after 5.1's default dialect (gcc 4.8/4.9 with no
# -std takes gnu++98) and linked, for each board's log writer; and the writer each release's
# board gets.
#
#   module_build.sh SOURCE_DIR CXX      CXX: the compiler (the ARM cross compiler, where there is one)
set -u
root=$(cd "$1" && pwd) cxx=$2
. "$(dirname "$0")/harness.sh"

tree=$work/tree
mkdir -p "$tree/vendor/maker" "$tree/build/core"
ln -s "$root" "$tree/vendor/maker/sensor_cali_restore"
# my-dir: the folder of the makefile being read, as the build system's own gives it
# (called before any include, its last word is that makefile).
cat >"$tree/Makefile" <<'MAKE'
BUILD_SYSTEM := build/core
CLEAR_VARS := $(BUILD_SYSTEM)/clear_vars.mk
BUILD_EXECUTABLE := $(BUILD_SYSTEM)/executable.mk
my-dir = $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
include vendor/maker/sensor_cali_restore/device/Android.mk
all: ;
MAKE
# CLEAR_VARS clears every LOCAL_ variable but LOCAL_PATH, which the module set before it.
printf '%s\n' '$(foreach v,$(filter-out LOCAL_PATH,$(filter LOCAL_%,$(.VARIABLES))),$(eval $(v) :=))' \
  >"$tree/build/core/clear_vars.mk"
# BUILD_EXECUTABLE: what the build would compile, and how, a line each.
cat >"$tree/build/core/executable.mk" <<'MAKE'
$(info module $(LOCAL_MODULE))
$(info path $(LOCAL_PATH))
$(info sources $(LOCAL_SRC_FILES))
$(info includes $(LOCAL_C_INCLUDES))
$(info cflags $(LOCAL_CFLAGS))
$(info cppflags $(LOCAL_CPPFLAGS))
MAKE

# module BOARD_SETTING: the module as make reads it for that board ("TARGET_USES_LOGD=false").
module() { make -s -C "$tree" "$1"; }
# field NAME: that line's words.
field() { sed -n "s/^$1 //p" "$work/module"; }

# The platform's own flags for every module, set by its build: no exceptions, no RTTI; and no
# C++ library headers here, as bionic gives a module without an STL almost none (the top
# CMakeLists.txt's product flags).
Platform_Flags=(-fno-exceptions -fno-rtti -nostdinc++)
for board in TARGET_USES_LOGD=true TARGET_USES_LOGD=false; do
  module "$board" >"$work/module" 2>"$work/make.err"
  check "$board: make reads Android.mk, one module" '[ "$(grep -c "^module ." "$work/module")" = 1 ] || { sed "s/^/    /" "$work/make.err"; false; }'
  path=$(field path) sources=$(field sources)
  missing() {
    local source
    for source in $sources; do
      [ -f "$tree/$path/$source" ] || echo "    $path/$source: no such file (LOCAL_PATH is $path)"
      [[ $source == *.cpp ]] || echo "    $source: not a C++ source (5.1's LOCAL_CPP_EXTENSION is .cpp)"
    done
  }
  check "$board: every source ($sources) is a file under LOCAL_PATH" '[ -n "$sources" ] && [ -z "$(missing)" ] || { missing; false; }'
  # Compiled from the tree's top, as the build runs: LOCAL_PATH is an implied include folder,
  # then the module's own; its C flags, then its C++ flags, after the default dialect.
  compile() {
    local source object
    read -ra includes <<<"$(field includes)"
    read -ra cflags <<<"$(field cflags)"
    read -ra cppflags <<<"$(field cppflags)"
    rm -rf "$work/obj" && mkdir "$work/obj"
    for source in $sources; do
      object=$work/obj/${source//\//_}.o
      (cd "$tree" && "$cxx" -std=gnu++98 "${Platform_Flags[@]}" -I "$path" "${includes[@]/#/-I}" "${cflags[@]}" "${cppflags[@]}" \
        -c "$path/$source" -o "$object") >"$work/cc.err" 2>&1 ||
        { echo "    $path/$source:"; head -n 12 "$work/cc.err" | sed 's/^/      /'; return 1; }
    done
  }
  compiled=0
  check "$board: each compiles with Android.mk's flags ($(echo $(field cflags) $(field cppflags))) after gnu++98" 'compile && compiled=1'
  link() {
    [ $compiled = 1 ] || { echo "    not linked: a source did not compile"; return 1; }
    "$cxx" -o "$work/module.out" "$work"/obj/*.o 2>"$work/ld.err" || { head -n 12 "$work/ld.err" | sed "s/^/    /"; return 1; }
  }
  check "$board: they link into one program" link
done
# The writer each release's board gets, one of them: the kernel logger's only on a board
# without logd on a release that still has that logger (5.1, 6.0); 7.1's liblog (SDK 25)
# writes logd only and reads no TARGET_USES_LOGD.
for row in "22 false log_kernel" "23 false log_kernel" "25 false log_logd" "22 true log_logd" "25 true log_logd"; do
  read -r sdk logd writer <<<"$row"
  make -s -C "$tree" TARGET_USES_LOGD=$logd PLATFORM_SDK_VERSION=$sdk >"$work/module" 2>/dev/null
  check "SDK $sdk, TARGET_USES_LOGD=$logd: the one writer is trace/$writer.cpp" \
    '[ "$(field sources | tr " " "\n" | grep -E "^trace/log_(kernel|logd)\.cpp$")" = "trace/$writer.cpp" ]'
done
harness_end
