#!/usr/bin/env bash
# Remakes the screenshots in docs/shots/ from the shipped scenes: the main menu, the hall by
# torchlight, the cellar's lamps and the spider attic. Drawn headless with `gloam run --render`
# (no display needed); each picture is a `shot` line of an input script written here.
#   bash tools/screenshots.sh [SIZE]     (SIZE defaults to 480x270; build first with `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-480x270}
gloam=build/app/gloam
[ -x "$gloam" ] || { echo "screenshots: build first (make build)" >&2; exit 1; }
out=docs/shots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

# The menu, as a player who chose English sees it after the first run.
"$gloam" store set NewLeng 2 --data "$work/data" >/dev/null
"$gloam" store set LengSett 1 --data "$work/data" >/dev/null
cat > "$work/menu.txt" <<EOT
3 shot $PWD/$out/menu.png
EOT
"$gloam" run --start MainMenu --data "$work/data" --render "$size" --input "$work/menu.txt" >/dev/null

# The level after the intro's hand-over (37 s): the hall by torchlight, the cellar's flickering
# lamps, the attic where the spiders live.
cat > "$work/level.txt" <<EOT
37.5 place 0 0 -3
37.6 look 20 0
38   key F
38.5 shot $PWD/$out/hall-torch.png
39   key F
39.1 place 0 0 47
39.2 look 180 5
40   shot $PWD/$out/cellar-lamps.png
40.5 place -36 0 38
40.6 look -90 5
41   key F
41.5 shot $PWD/$out/attic.png
EOT
"$gloam" run --start Level1d --data "$work/data" --render "$size" --input "$work/level.txt" --seconds 42 >/dev/null
ls -l "$out"
