#!/usr/bin/env bash
# Writes the guide's screenshots into docs/screens/ (or the folder given):
# the first start on the compiled-in template (the zone question, then the
# main window on each page at a fixed clock), and a start without a
# database (the database-not-found dialog and the closing message); the
# week page in each shipped skin (skin_<file>.png, chosen by the "Skin"
# setting), the main window and two update wizard pages in English
# (english_*.png, --language english.zltlang) and the skin editor's four
# pages.
# Needs a built tree (build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screens}
bin=build/bin
work=$(mktemp -d)
# The database-not-found dialog shows its folder: a fixed one, so that the
# picture is the same on every run.
empty=/tmp/Zeltravia-no-database
trap 'rm -rf "$work" "$empty"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"

rm -rf "$empty"
mkdir -p "$out" "$work/guide" "$empty"
"$bin/zltdb" create "$work/guide/tvbase.zlt" >/dev/null
"$bin/Zeltravia_VEDE" --folder "$work/guide" --now "16.12.2026 20:15" --screenshots "$out" 2>/dev/null
"$bin/Zeltravia_VEDE" --folder "$empty" --screenshots "$work/shots" 2>/dev/null || true
cp "$work/shots/TBaseForm.png" "$out/"
cp "$work/shots/MessageBox.png" "$out/MessageBox-NoDatabase.png"
for skin in "$bin"/Skins/*.zltskin; do
  file=$(basename "$skin" .zltskin)
  file=${file#*-}
  name=$("$bin/zlt_skin_maker" --name "$skin")
  mkdir -p "$work/skin-$file"
  cp "$work/guide/tvbase.zlt" "$work/skin-$file/"
  printf '[Setup]\r\nSkin=%s\r\n' "$name" >"$work/skin-$file/Zeltravia.ini"
  "$bin/Zeltravia_VEDE" --folder "$work/skin-$file" --now "16.12.2026 20:15" --screenshots "$work/skin-shots-$file" 2>/dev/null
  cp "$work/skin-shots-$file/ZeltraviaVEDE-PanelTV.png" "$out/skin_$file.png"
done
mkdir -p "$work/english"
cp "$work/guide/tvbase.zlt" "$work/english/"
"$bin/Zeltravia_VEDE" --folder "$work/english" --now "16.12.2026 20:15" --language english.zltlang \
  --screenshots "$work/english-shots" 2>/dev/null
cp "$work/english-shots/ZeltraviaVEDE-PanelTV.png" "$out/english_main.png"
cp "$work/english-shots/TUpdateForm_Main.png" "$out/english_update_main.png"
cp "$work/english-shots/TUpdateForm_Chanels.png" "$out/english_update_channels.png"
"$bin/RaziDoridor/ZLTRaziDoridor" --screenshots "$out" 2>/dev/null
# The language editor on the shipped English file, and its close query.
"$bin/Editors/ZLTRiveRovazez" --screenshots "$work/lang" 2>/dev/null
cp "$work/lang/lang_editor_Main.png" "$out/lang_editor_main.png"
cp "$work/lang/QueryClose.png" "$out/lang_editor_close_query.png"
ls -1 "$out"
