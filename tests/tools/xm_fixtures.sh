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

# An instrument with one 8-bit sample of VALUES values; PACKING is 0, or 0xAD for ADPCM (whose
# data then takes 16 + VALUES/2 bytes). The data itself is not written.
xm_instrument() {
  local values=$1 packing=${2:-0}
  printf "$(le32 263)%-22s\\x00$(le16 1)$(le32 40)" instrument
  head -c 230 /dev/zero
  printf "$(le32 "$values")$(le32 0)$(le32 0)\\x40\\x00\\x00\\x80\\x00\\x$(printf %02x "$packing")%-22s" sample
}

# make_large_xm FILE VALUES [ADPCM]: one channel, one empty pattern, one 8-bit sample of VALUES
# silent values (ADPCM-packed when the third argument is given).
make_large_xm() {
  local file=$1 values=$2
  {
    xm_header 1 1 1 6 125
    xm_empty_pattern 64
    if [ -n "${3:-}" ]; then
      xm_instrument "$values" 0xad
      head -c $((16 + (values + 1) / 2)) /dev/zero
    else
      xm_instrument "$values"
      head -c "$values" /dev/zero
    fi
  } >"$file"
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
