# shellcheck shell=bash
# What the CI stages share; each sources it after changing to the top of the
# tree (source .ci/lib.sh). Not a stage of its own.

# installed PKG: whether Debian's package PKG is installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# need_packages [--recommends] PKG...: installs Debian's packages PKG (each
# once, however often it is named) in one apt-get run after updating the
# lists; nothing at all when no package is named. Without --recommends the
# packages come without their recommended ones. A package of another
# architecture (name:i386) adds that architecture to dpkg first. On a machine
# shared by several builds, TZM_APT_LOCK names a lock file that serialises
# apt between them (through flock, where it exists).
need_packages() {
  local recommends=(--no-install-recommends)
  if [ "${1:-}" = --recommends ]; then
    recommends=()
    shift
  fi
  [ $# -gt 0 ] || return 0
  local lock=()
  if [ -n "${TZM_APT_LOCK:-}" ] && command -v flock >/dev/null; then lock=(flock "$TZM_APT_LOCK"); fi
  local pkg arch
  for pkg in "$@"; do
    case "$pkg" in
      *:*)
        arch="${pkg#*:}"
        dpkg --print-foreign-architectures | grep -qx "$arch" || "${lock[@]}" dpkg --add-architecture "$arch"
        ;;
    esac
  done
  local unique
  mapfile -t unique < <(printf '%s\n' "$@" | sort -u)
  DEBIAN_FRONTEND=noninteractive "${lock[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${lock[@]}" apt-get install -y -qq "${recommends[@]}" "${unique[@]}"
}
