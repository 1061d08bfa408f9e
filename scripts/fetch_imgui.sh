#!/usr/bin/env bash
# fetch_imgui.sh DEST
# Fetches Dear ImGui 1.92.x from Debian's source package "imgui" (unstable suite)
# into DEST and prints the unpacked source folder. The machine's apt
# configuration is not touched: a private sources list and state folder live in
# DEST. A second call finds the unpacked source and fetches nothing.
set -euo pipefail

preferred="1.92.2b+ds-1"
dest=$(mkdir -p "$1" && cd "$1" && pwd)

found=$(ls -d "$dest"/imgui-1.92*/ 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -n $found && -f $found/imgui.h ]]; then
  echo "${found%/}"
  exit 0
fi

# Same archive as the machine's own Debian entries (a local mirror stays in use).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
archive=${KELB2_DEBIAN_ARCHIVE:-$(apt-cache policy 2>/dev/null |
  awk -v s="$codename/main" '$3 == s && $2 ~ /^https?:/ { print $2; exit }')}
if [[ -z $archive ]]; then
  echo "Impossible de trouver l'archive Debian de cette machine (apt-cache policy)." >&2
  echo "Indiquez-la avec KELB2_DEBIAN_ARCHIVE=<adresse de l'archive>." >&2
  exit 1
fi

apt_dir=$dest/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive unstable main" \
  >"$apt_dir/sources.list"
apt_opts=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$apt_dir/lists"
)
((EUID == 0)) && apt_opts+=(-o "APT::Sandbox::User=root")

echo "Téléchargement de la liste des sources Debian (unstable)…" >&2
apt-get -q "${apt_opts[@]}" update >&2

versions=$(apt-cache "${apt_opts[@]}" showsrc imgui 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -uV)
if grep -qxF "$preferred" <<<"$versions"; then
  version=$preferred
else
  version=$(grep -E '^1\.92([.+~]|$)' <<<"$versions" | tail -n 1 || true)
  if [[ -z $version ]]; then
    echo "Aucune version 1.92 de Dear ImGui dans Debian unstable (trouvé : ${versions:-rien})." >&2
    exit 1
  fi
  echo "La version $preferred n'est plus disponible ; utilisation de $version." >&2
fi

cd "$apt_dir/download"
apt-get -q "${apt_opts[@]}" source --download-only "imgui=$version" >&2
upstream=${version%-*}
tarball=$(ls imgui_"${upstream#*:}".orig.tar.* | head -n 1)
tar -xf "$tarball" -C "$dest"
found=$(ls -d "$dest"/imgui-1.92*/ | sort -V | tail -n 1)
[[ -f $found/imgui.h ]] || { echo "Source Dear ImGui inattendue dans $tarball." >&2; exit 1; }
echo "Dear ImGui $version : ${found%/}" >&2
echo "${found%/}"
