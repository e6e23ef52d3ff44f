# Sourced by play.sh and test.sh: installs the Debian packages named in scripts/deps/*.list.
# Each list file holds package names, one per line; '#' starts a comment.

plonk_packages() {
  local pattern="$1" file
  for file in scripts/deps/$pattern.list; do
    [ -f "$file" ] && sed -e 's/#.*//' "$file"
  done | tr -s ' \t\n' '\n' | sed '/^$/d' | sort -u
}

# Names that installed packages provide (nodejs from other sources provides npm, for instance).
plonk_provided() {
  dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null | grep '^install ok installed' |
    cut -f2 | tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | sed '/^$/d' | sort -u
}

plonk_install() {
  local missing=() pkg provided
  provided=$(plonk_provided)
  for pkg in $(plonk_packages "$1"); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' &&
       ! grep -qx -- "$pkg" <<<"$provided"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo "Installing: ${missing[*]}"
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# Parallel build jobs: PLONK_JOBS when set, else one a processor.
plonk_jobs() {
  if [ -n "${PLONK_JOBS:-}" ]; then echo "$PLONK_JOBS"; else nproc 2>/dev/null || echo 2; fi
}
