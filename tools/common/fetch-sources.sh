#!/bin/sh
# Fetches Debian's source packages of SDL2 and libopenmpt for bookworm into <deps>/src, through a
# private apt configuration with one deb-src entry: the machine's own sources stay untouched.
# The archive's address and key are taken from the machine's configured bookworm entry.
#   fetch-sources.sh <deps-dir> [source-package...]
# Prints nothing to stdout but the unpacked directories, one per package, "name dir" per line.
set -eu
deps=$(mkdir -p "$1" && cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- libsdl2 libopenmpt
apt=$deps/apt

# The configured archive for bookworm: deb822 stanzas first, then one-line entries.
uri=""
keyring=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  line=$(awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; uris = ""; suites = ""; signed = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Types:/) types = $i
        if ($i ~ /^URIs:/) uris = $i
        if ($i ~ /^Suites:/) suites = $i
        if ($i ~ /^Signed-By:/) signed = $i
      }
      if (types ~ /[ \t]deb([ \t]|$)/ && (suites " ") ~ /[ \t]bookworm[ \t]/) {
        sub(/^URIs:[ \t]*/, "", uris); split(uris, u, /[ \t]+/)
        sub(/^Signed-By:[ \t]*/, "", signed)
        print u[1] " " signed; exit
      }
    }' "$f")
  if [ -n "$line" ]; then
    uri=${line%% *}
    keyring=${line#* }
    [ "$keyring" = "$uri" ] && keyring=""
    break
  fi
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  line=$(awk '$1 == "deb" {
      i = 2; opts = ""
      if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
      if ($(i + 1) == "bookworm") { print $i " " opts; exit }
    }' /etc/apt/sources.list)
  uri=${line%% *}
  keyring=$(printf '%s\n' "$line" | sed -n 's/.*signed-by=\([^] ]*\).*/\1/p')
fi
[ -n "$uri" ] || { echo "fetch-sources: no bookworm entry in the machine's apt sources" >&2; exit 1; }

mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
if [ -n "$keyring" ]; then
  echo "deb-src [signed-by=$keyring] $uri bookworm main" > "$apt/sources.list"
else
  echo "deb-src $uri bookworm main" > "$apt/sources.list"
fi
# Downloads run as the caller; root would otherwise hand them to a user that cannot write here.
cat > "$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
CONF
export APT_CONFIG="$apt/apt.conf"
apt-get -q update >&2

cd "$deps/src"
for pkg in "$@"; do
  version=$(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2; exit}')
  [ -n "$version" ] || { echo "fetch-sources: no source package $pkg" >&2; exit 1; }
  upstream=${version#*:}
  upstream=${upstream%-*}
  dir="$deps/src/$pkg-$upstream"
  if [ ! -f "$dir/.fetched-$version" ]; then
    rm -rf "$dir"
    apt-get -q source "$pkg=$version" >&2
    [ -d "$dir" ] || { echo "fetch-sources: $pkg did not unpack into $dir" >&2; exit 1; }
    touch "$dir/.fetched-$version"
  fi
  # Only the current version stays unpacked, so later builds find exactly one.
  for old in "$deps/src/$pkg"-*; do
    [ -d "$old" ] && [ "$old" != "$dir" ] && rm -rf "$old"
  done
  echo "$pkg $dir"
done
