# Sourced by the scripts that build a library for Windows from Debian's source packages.
#
#   begin_windows_build <install-prefix> <toolchain-file>
#       sets prefix, toolchain, stamp and a temporary work directory (removed on exit); ends
#       the script at once when the stamp says the library is already built
#   finish_windows_build <message>   writes the stamp and says what was installed
#   fetch_debian_source <source-package> <work-dir>   prints the unpacked source's directory
#
# The deb-src entry is passed on apt's command line, with its own lists directory, so the
# machine's apt configuration stays as it is.
begin_windows_build() {
  prefix=$(realpath -m "$1")
  toolchain=$(realpath "$2")
  stamp="$prefix/.built"
  [ -f "$stamp" ] && exit 0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

finish_windows_build() {
  touch "$stamp"
  echo "$1"
}

fetch_debian_source() {
  local package=$1 work=$2
  local suite mirror
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
  mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/src"
  echo "deb-src $mirror $suite main" > "$work/sources.list"
  local apt_opts=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=-"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache::Archives=$work/archives"
    -o "APT::Sandbox::User=root"
    -o "DPkg::Lock::Timeout=600"
  )
  [ -f "$work/lists/.updated" ] || { apt-get "${apt_opts[@]}" -qq update && touch "$work/lists/.updated"; }
  (cd "$work/src" && apt-get "${apt_opts[@]}" -qq source "$package" >/dev/null)
  local dir
  dir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d | sort | tail -n 1)
  [ -n "$dir" ] || { echo "$package source not found" >&2; return 1; }
  # One package per work directory call: move it aside so the next fetch finds its own.
  mv "$dir" "$work/$package-source"
  echo "$work/$package-source"
}
