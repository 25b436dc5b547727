# Sourced by the scripts that build a library for Windows: fetches a Debian source package
# into a directory. The deb-src entry is passed on apt's command line, with its own lists
# directory, so the machine's apt configuration stays as it is.
#
#   fetch_debian_source <source-package> <work-dir>   prints the unpacked source's directory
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
