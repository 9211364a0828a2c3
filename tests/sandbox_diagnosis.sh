#!/usr/bin/env bash
# A machine that cannot hold the sandbox is told what it lacks. Each row is a plain chroot
# mounted as a reader may get it wrong (a mount missing, or one hidden under the root's late
# bind onto itself), made in a private mount namespace; sandbox.sh is sourced in it, as
# scripts/test and scripts/sample-device source it, and must name what is missing.
#
#   sandbox_diagnosis.sh SOURCE_DIR
set -u
root=$1
. "$root/tests/harness.sh"
if [ "$(id -u)" != 0 ]; then
  echo "not run: not root: each case mounts and chroots"
  exit 77
fi

chroot_root=$work/root
mkdir -p "$chroot_root"/{usr,src,proc,sys,dev,tmp}
ln -s usr/bin "$chroot_root/bin"
ln -s usr/lib "$chroot_root/lib"
[ -d /usr/lib64 ] && ln -s usr/lib64 "$chroot_root/lib64"

# diagnose MOUNTS: sandbox_unavailable's words in the chroot after MOUNTS (shell, on $r), then
# /usr and this tree bound in; nothing of it outlives the namespace.
diagnose() {
  unshare -m --propagation private bash -c '
    set -e
    r=$1 tree=$2
    '"$1"'
    mount --bind -o ro /usr "$r/usr"
    mount --bind -o ro "$tree" "$r/src"
    chroot "$r" /usr/bin/bash -c "set -euo pipefail; . /src/tests/sandbox.sh; sandbox_unavailable"
  ' diagnose "$chroot_root" "$root" 2>&1
}

# name | mounts | the first line it must print (a pattern); empty: none, the sandbox can be made
cases=(
  "mounted in the order that works|mount --bind \$r \$r; mount -t proc proc \$r/proc; mount --rbind /dev \$r/dev|"
  "/proc and /dev mounted before the bind, so hidden under it|mount -t proc proc \$r/proc; mount --rbind /dev \$r/dev; mount --bind \$r \$r|*: no /proc *"
  "/dev an empty folder of the root's own|mount --bind \$r \$r; mount -t proc proc \$r/proc; mount -t tmpfs tmpfs \$r/dev|*: no /dev/fd *"
  "/ no mount point (no bind)|mount -t proc proc \$r/proc; mount --rbind /dev \$r/dev|*root filesystem propagation*"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name mounts expected <<<"$row"
  said=$(diagnose "$mounts")
  first=${said%%$'\n'*}
  # shellcheck disable=SC2053
  if [ -z "$expected" ]; then ok=$([ -z "$said" ] && echo 1 || echo 0); else
    ok=$([[ $first == $expected ]] && [[ $said == *"mount --bind ROOT ROOT; mount -t proc"* ]] && echo 1 || echo 0)
  fi
  verdict "$name: ${first:-nothing to say}" "$ok"
  [ "$ok" = 1 ] || sed 's/^/    /' <<<"$said"
done
harness_end
