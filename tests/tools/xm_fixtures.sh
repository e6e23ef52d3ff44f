# shellcheck shell=bash
# XM files made on the spot for the fault tests (sourced): small ones built byte by byte, large
# ones whose sample data is zeros.

# Little-endian fields as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# The song header: xm_header CHANNELS PATTERNS INSTRUMENTS SPEED TEMPO (one order, pattern 0).
xm_header() {
  printf 'Extended Module: %-20s\x1a%-20s' fixture fixture
  printf "$(le16 0x0104)$(le32 276)$(le16 1)$(le16 0)$(le16 "$1")$(le16 "$2")$(le16 "$3")$(le16 1)$(le16 "$4")$(le16 "$5")"
  head -c 256 /dev/zero
}

# One pattern of ROWS empty rows (no packed data).
xm_empty_pattern() { printf "$(le32 9)\\x00$(le16 "$1")$(le16 0)"; }

# An instrument with one sample of BYTES bytes of TYPE (0 8-bit, 0x10 16-bit) and PACKING (0, or
# 0xAD for ADPCM). The data itself is not written.
xm_instrument() {
  local bytes=$1 type=$2 packing=$3
  printf "$(le32 263)%-22s\\x00$(le16 1)$(le32 40)" instrument
  head -c 230 /dev/zero
  printf "$(le32 "$bytes")$(le32 0)$(le32 0)\\x40\\x00\\x$(printf %02x "$type")\\x80\\x00\\x$(printf %02x "$packing")%-22s" sample
}

# make_large_xm FILE KIND BYTES: one channel, one empty pattern and one silent sample of BYTES
# bytes as played, KIND 8, 16 or adpcm (an 8-bit sample stored in half its bytes). The data is a
# hole in a sparse file: it reads as zeros and takes no room.
make_large_xm() {
  local file=$1 kind=$2 bytes=$3 stored=$3
  {
    xm_header 1 1 1 6 125
    xm_empty_pattern 64
    case $kind in
    8) xm_instrument "$bytes" 0 0 ;;
    16) xm_instrument "$bytes" 0x10 0 ;;
    adpcm) xm_instrument "$bytes" 0 0xad; stored=$((16 + (bytes + 1) / 2)) ;;
    esac
  } >"$file"
  truncate -s $(($(stat -c %s "$file") + stored)) "$file"
}

# make_loops_xm FILE: 32 channels at speed 1 and the fastest tempo, each looping back to row 0
# fifteen times from its own row: loops inside loops that never come back to the song's start
# before the hour's measurement cut.
make_loops_xm() {
  local file=$1 rows=33 packed="" row channel
  for ((row = 0; row < rows; row++)); do
    for ((channel = 0; channel < 32; channel++)); do
      if [ $row = 0 ]; then packed+='\x98\x0e\x60'
      elif [ $row = $((channel + 1)) ]; then packed+='\x98\x0e\x6f'
      else packed+='\x80'
      fi
    done
  done
  local bytes
  bytes=$(printf "$packed" | wc -c)
  {
    xm_header 32 1 0 1 255
    printf "$(le32 9)\\x00$(le16 $rows)$(le16 "$bytes")"
    printf "$packed"
  } >"$file"
}
