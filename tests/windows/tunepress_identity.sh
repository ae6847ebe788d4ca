#!/usr/bin/env bash
# Encodes one set of generated music-like WAV files (tests/windows/
# tunepress_corpus.cc: mono and stereo, 22050, 44100 and 48000 Hz, ratios 0
# to 100) with the Linux build's Tunepress and with the Windows build's under
# Wine, on the program's thread and on threads of their own as the encoding
# threads do, with the same SOURCE_DATE_EPOCH (so the same stream serial
# numbers), and fails unless every Ogg file is the same bytes on both, and
# both builds' encoder identities are the same text (the encode cache shares
# encodings between them by it).
#
# The default set, files 340 to 387, holds 375 (ratio 0, 48000 Hz, stereo),
# which Tunepress on the C libraries' maths encoded to other bytes on each
# system (5 bytes differ; 1 of the first 1000 files).
#
#   tunepress_identity.sh LINUX_BUILD WINDOWS_BIN WORK [COUNT [FIRST]]
set -euo pipefail
linux_build=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
work=$3
count=${4:-48}
first=${5:-340}
wine=${WINE:-wine}

if [ ! -x "$linux_build/bin/tunepress_corpus" ]; then
  echo "no Linux build with tunepress_corpus in $linux_build" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH=1700000000
rm -rf "$work"
mkdir -p "$work/wav" "$work/linux" "$work/windows" "$work/windows-threads"
# The WAV files come from the Linux side only: the same bytes for both
# encoders, however the systems' maths differ.
"$linux_build/bin/tunepress_corpus" generate "$work/wav" "$count" 5 "$first"
list=$work/wav/list.txt
# Columns: name, ratio, rate, channels. The set must hold both channel
# counts and all three rates.
for rate in 22050 44100 48000; do
  grep -q " $rate [12]\$" "$list" || { echo "no file at $rate Hz in the set" >&2; exit 1; }
done
for channels in 1 2; do
  grep -q " $channels\$" "$list" || { echo "no file of $channels channels in the set" >&2; exit 1; }
done

"$linux_build/bin/tunepress_corpus" encode "$work/wav" "$work/linux"
(cd "$work" && "$wine" "$windows_bin/tunepress_corpus.exe" encode wav windows </dev/null)
(cd "$work" && "$wine" "$windows_bin/tunepress_corpus.exe" encode wav windows-threads --thread \
  </dev/null)

status=0
linux_identity=$("$linux_build/bin/tunepress_corpus" identity)
windows_identity=$(cd "$work" && "$wine" "$windows_bin/tunepress_corpus.exe" identity </dev/null |
  tr -d '\r')
if [ "$linux_identity" != "$windows_identity" ]; then
  echo "the encoder identities differ: Linux \"$linux_identity\"," \
    "Windows \"$windows_identity\"" >&2
  status=1
fi
for side in windows windows-threads; do
  differ=0
  while read -r name ratio rate channels; do
    ogg=${name%.wav}.ogg
    if [ ! -s "$work/linux/$ogg" ] || [ ! -s "$work/$side/$ogg" ]; then
      echo "$side: $ogg is missing" >&2
      differ=$((differ + 1))
    elif ! cmp -s "$work/linux/$ogg" "$work/$side/$ogg"; then
      echo "$side: $ogg (ratio $ratio, $rate Hz, $channels channels) differs in" \
        "$(cmp -l "$work/linux/$ogg" "$work/$side/$ogg" | wc -l) bytes" >&2
      differ=$((differ + 1))
    fi
  done <"$list"
  echo "$side: $differ of $count Ogg files differ from the Linux build's"
  if [ "$differ" -ne 0 ]; then status=1; fi
done
exit $status
