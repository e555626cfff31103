#!/usr/bin/env bash
# zltdb from a shell: codec round trips, new/dump, exit codes.
# usage: zltdb_test.sh PATH_TO_ZLTDB
set -u
zltdb=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

# Codec: random, text and empty inputs survive encode | decode.
head -c 300000 /dev/urandom > "$tmp/random"
for i in $(seq 1 4000); do echo "Программа передач, канал $i: новости, погода, кино"; done > "$tmp/text"
: > "$tmp/empty"
for f in random text empty; do
  size=$(stat -c %s "$tmp/$f")
  "$zltdb" codec shrink-encode < "$tmp/$f" > "$tmp/$f.shr"
  "$zltdb" codec shrink-decode --size "$size" < "$tmp/$f.shr" > "$tmp/$f.out"
  check "shrink round trip ($f)" cmp -s "$tmp/$f" "$tmp/$f.out"
done
text_size=$(stat -c %s "$tmp/text"); shr_size=$(stat -c %s "$tmp/text.shr")
check "text compresses" test "$shr_size" -lt $((text_size / 3))
check "crc32 check value" test "$(printf 123456789 | "$zltdb" codec crc32)" = cbf43926
printf '\xff\xff\xff\xff\xff\xff' > "$tmp/garbage"
"$zltdb" codec shrink-decode --size 100 < "$tmp/garbage" > /dev/null 2> "$tmp/err"
check "garbage stream exits 1" test $? -eq 1
check "garbage stream says why" grep -q 'Shrink' "$tmp/err"

# new and dump.
"$zltdb" new "$tmp/db.qdb" --pages 3 --word слово > /dev/null
check "new makes 3 pages" test "$(stat -c %s "$tmp/db.qdb")" -eq $((3 * 32768))
"$zltdb" dump "$tmp/db.qdb" > "$tmp/dump"
check "dump shows pages" grep -q '^pages: *3$' "$tmp/dump"
check "dump shows version" grep -q '^version: *9$' "$tmp/dump"
check "dump shows enciphered" grep -q 'enciphered: yes' "$tmp/dump"
"$zltdb" dump "$tmp/db.qdb" '(1,2)' > "$tmp/stats"
check "dump element" grep -q 'type 17 (statistics record), class 0, 12 payload bytes' "$tmp/stats"
check "dump leaves no undo file" test ! -e "$tmp/db.qdb.und"

# The object layer's views of a fresh database.
"$zltdb" schema "$tmp/db.qdb" --word слово > "$tmp/schema"
check "schema of a fresh database" grep -q 'no project description' "$tmp/schema"
"$zltdb" roots "$tmp/db.qdb" --word слово > "$tmp/roots"
check "a fresh database has no roots" test ! -s "$tmp/roots"
check "schema and roots leave no undo file" test ! -e "$tmp/db.qdb.und"

# Damaged file: refused with the engine's message, exit 1.
head -c 32769 /dev/zero > "$tmp/odd.qdb"
"$zltdb" dump "$tmp/odd.qdb" > /dev/null 2> "$tmp/err"
check "damaged file exits 1" test $? -eq 1
check "damaged file error text" grep -q "qdb_Error 84 at (0,0)" "$tmp/err"

# The TV database: the template written, shown and checked.
tv="$tmp/tvbase.zlt"
"$zltdb" create "$tv" > /dev/null
check "create writes the template" test -s "$tv"
"$zltdb" create "$tv" > /dev/null 2> "$tmp/err"
check "create refuses to overwrite" test $? -eq 1
check "create says the file exists" grep -q 'file exists' "$tmp/err"
"$zltdb" create "$tv" --force > /dev/null
check "create --force overwrites" test $? -eq 0
"$zltdb" info "$tv" > "$tmp/info"
for line in 'version *9' 'enciphered *yes' 'channels *2' 'groups *1' 'entries *2' 'weeks *1' \
            'programmes *378' 'reminders *0' 'root *lSysInfo'; do
  check "info: $line" grep -q "^$line" "$tmp/info"
done
"$zltdb" channels "$tv" > "$tmp/channels"
check "channels lists both" test "$(grep -c 'GMT +03:00	189	14.12.2026' "$tmp/channels")" -eq 2
"$zltdb" groups "$tv" > "$tmp/groups"
check "groups shows the entries" test "$(grep -c -- '->' "$tmp/groups")" -eq 2
"$zltdb" weeks "$tv" > "$tmp/weeks"
check "weeks shows the week" grep -q '^14.12.2026 - 20.12.2026	2 channels' "$tmp/weeks"
"$zltdb" alarms "$tv" > "$tmp/alarms"
check "no reminders" test ! -s "$tmp/alarms"
check "check passes the template" test "$("$zltdb" check "$tv")" = ok
check "reading leaves no undo file" test ! -e "$tv.und"

# The TV database's names read without --word, in the guide's word; a wrong
# word is refused with a hint, never shown as scrambled names, and leaves
# the file alone.
"$zltdb" schema "$tv" > "$tmp/schema"
check "schema of the template without --word" grep -q '^class 1 tChanel  (record 32 bytes)$' "$tmp/schema"
check "schema names its roots" grep -q '^root lChanel (variable lChanel, code 19)$' "$tmp/schema"
check "roots of the template without --word" grep -q '^lChanel  *(1,209)  *type 7 (d_List)$' <("$zltdb" roots "$tv")
cp "$tv" "$tmp/word.zlt"
wrong=0
for word in wrongword zeltravib zeltravi; do
  for cmd in schema roots compact backup info channels groups weeks alarms check "week Северный mon" reminders \
             "oql lChanel select_X_from_THIS.X;" "sql select_tChanel_from_lChanel"; do
    set -- $cmd
    name=$1; shift
    "$zltdb" "$name" "$tmp/word.zlt" "${@//_/ }" --word $word > /dev/null 2> "$tmp/err"
    rc=$?
    if [ $rc -ne 1 ] || ! grep -q 'the names do not decipher: wrong access word?' "$tmp/err"; then
      echo "  $name with the word $word: exit $rc, $(head -1 "$tmp/err")"
      wrong=1
    fi
  done
done
check "a wrong word is refused with a hint" test $wrong -eq 0
check "a wrong word leaves the file alone" cmp -s "$tv" "$tmp/word.zlt"
check "a wrong word makes no copy" test ! -e "$tmp/word.1" -a ! -e "$tmp/word.bak"

# Not a TV database: another signature is error 81; damage is reported.
"$zltdb" info "$tmp/db.qdb" --word слово > /dev/null 2> "$tmp/err"
check "foreign database exits 1" test $? -eq 1
check "foreign database is error 81" grep -q 'Error number: 81' "$tmp/err"
cp "$tv" "$tmp/bad.zlt"
printf '\x07\x07\x07\x07\x07\x07\x07\x07' | dd of="$tmp/bad.zlt" bs=1 seek=$((32768 + 18 + 25 * 300)) conv=notrunc 2> /dev/null
"$zltdb" check "$tmp/bad.zlt" > "$tmp/problems" 2> /dev/null
check "check fails a damaged file" test $? -eq 1
check "check names the damage" grep -q '^([0-9]*,[0-9]*)' "$tmp/problems"
crashed=0
for seed in 1 2 3 4 5 6 7 8; do
  cp "$tv" "$tmp/rnd.zlt"
  for k in 1 2 3 4 5 6; do
    off=$(( (seed * 7919 + k * 104729) % (32768 * 2) + 18 ))
    head -c 3 /dev/urandom | dd of="$tmp/rnd.zlt" bs=1 seek=$off conv=notrunc 2> /dev/null
  done
  for cmd in info channels groups weeks alarms check; do
    "$zltdb" "$cmd" "$tmp/rnd.zlt" > /dev/null 2>&1
    rc=$?
    [ $rc -le 2 ] || { echo "  $cmd crashed (exit $rc) on damage round $seed"; crashed=1; }
  done
done
check "damaged TV files never crash a command" test $crashed -eq 0

# Update data: generated, scanned, imported; a server reply twice; JSON.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
"$zltdb" create "$tmp/u.zlt" > /dev/null
"$zltdb" gen "$tmp/week.zlt_l" --week 21.12.2026 --channels 3 --seed 7 > /dev/null
"$zltdb" gen "$tmp/week2.zlt_l" --week 21.12.2026 --channels 3 --seed 7 > /dev/null
check "gen is deterministic" cmp -s "$tmp/week.zlt_l" "$tmp/week2.zlt_l"
"$zltdb" scan "$tmp/week.zlt_l" --db "$tmp/u.zlt" > "$tmp/scan"
check "scan shows the week" grep -q '^week 21.12.2026 - 27.12.2026$' "$tmp/scan"
check "scan marks known channels" test "$(grep -c '^\[x\]' "$tmp/scan")" -eq 2
check "scan lists the new one" test "$(grep -c '^\[ \]' "$tmp/scan")" -eq 1
"$zltdb" import "$tmp/u.zlt" "$tmp/week.zlt_l" --only "Кругозор" --zone 4 > "$tmp/import"
check "import reports the end" grep -q 'Добавление выбранных каналов закончено.' "$tmp/import"
check "import --only takes one channel" test "$(grep -c 'Добавляется программа передач' "$tmp/import")" -eq 1
"$zltdb" channels "$tmp/u.zlt" > "$tmp/channels"
check "imported channel has the given zone" grep -q '^3	Кругозор		GMT +02:00	[0-9]*	21.12.2026$' "$tmp/channels"
"$zltdb" import "$tmp/u.zlt" "$tmp/week.zlt_l" > "$tmp/import"
check "the rest imports once" test "$(grep -c 'Добавляется программа передач' "$tmp/import")" -eq 2
check "database sound after imports" test "$("$zltdb" check "$tmp/u.zlt")" = ok
cat > "$tmp/reply.json" << 'JSON'
{"channels": [{"name": "Ответ", "site": "http://reply.example/", "info": "Канал из ответа сервера",
  "programmes": [{"begin": "27.12.2026 23:30", "end": "28.12.2026 00:30", "genre": 1, "desc": "Ночное кино"},
                 {"begin": "28.12.2026 00:30", "end": "28.12.2026 01:00", "genre": 0, "desc": "Новости"}]}]}
JSON
"$zltdb" mkupdate "$tmp/reply.bin" --reply "$tmp/reply.json" > /dev/null
"$zltdb" import "$tmp/u.zlt" --reply "$tmp/reply.bin" > /dev/null
"$zltdb" import "$tmp/u.zlt" --reply "$tmp/reply.bin" > /dev/null
check "a reply twice doubles its programmes" grep -q '	Ответ		GMT +03:00	4	21.12.2026$' <("$zltdb" channels "$tmp/u.zlt")
check "sound after the replies" test "$("$zltdb" check "$tmp/u.zlt")" = ok
: > "$tmp/empty.bin"
yes 'no schedule here' | head -c 3000 > "$tmp/random.bin"
for r in empty random; do
  "$zltdb" import "$tmp/u.zlt" --reply "$tmp/$r.bin" > /dev/null 2> "$tmp/err"
  check "an $r reply is no success" test $? -eq 1
  check "an $r reply says so" grep -q 'holds no schedule data' "$tmp/err"
done
printf 'not an update file at all, but long enough for a header...........' > "$tmp/bad.zlt_l"
"$zltdb" scan "$tmp/bad.zlt_l" > /dev/null 2> "$tmp/err"
check "scan refuses a foreign file" test $? -eq 1
check "scan says why" grep -q 'Неверный формат данных' "$tmp/err"
"$zltdb" codec lzhuf-encode < "$tmp/text" > "$tmp/text.lzh"
"$zltdb" codec lzhuf-decode --size "$text_size" < "$tmp/text.lzh" > "$tmp/text.out"
check "lzhuf round trip" cmp -s "$tmp/text" "$tmp/text.out"
lzh_size=$(stat -c %s "$tmp/text.lzh")
crc=$((16#$("$zltdb" codec crc32 < "$tmp/text")))
{ printf "$(le32 "$lzh_size")$(le32 "$text_size")$(le32 "$crc")"; cat "$tmp/text.lzh"; } > "$tmp/box"
"$zltdb" unpack "$tmp/box" > "$tmp/box.out"
check "unpack a container" cmp -s "$tmp/text" "$tmp/box.out"
{ printf "$(le32 "$lzh_size")$(le32 "$text_size")$(le32 $((crc ^ 1)))"; cat "$tmp/text.lzh"; } > "$tmp/badbox"
"$zltdb" unpack "$tmp/badbox" > /dev/null 2> "$tmp/err"
check "unpack checks the CRC" grep -q 'CRC Decompression Error !' "$tmp/err"
{ printf "$(le32 "$lzh_size")$(le32 4000000000)$(le32 "$crc")"; cat "$tmp/text.lzh"; } > "$tmp/hugebox"
"$zltdb" unpack "$tmp/hugebox" > /dev/null 2> "$tmp/err"
check "unpack refuses an impossible size" grep -q 'Size Mismatch' "$tmp/err"

# Maintenance: removing a week, compacting, backups.
cp "$tmp/u.zlt" "$tmp/m.zlt"
before=$(stat -c %s "$tmp/m.zlt")
"$zltdb" delete-weeks "$tmp/m.zlt" 14.12.2026 > "$tmp/out"
check "delete-weeks compacts" grep -q 'bytes before' "$tmp/out"
check "delete-weeks leaves one week" grep -q '^weeks *1$' <("$zltdb" info "$tmp/m.zlt")
check "the file shrank" test "$(stat -c %s "$tmp/m.zlt")" -lt "$before"
check "the old file kept as .bak" test "$(stat -c %s "$tmp/m.bak")" -eq "$before"
check "sound after removal and compaction" test "$("$zltdb" check "$tmp/m.zlt")" = ok
"$zltdb" compact "$tmp/m.zlt" > /dev/null
check "compact again keeps the data" grep -q '^weeks *1$' <("$zltdb" info "$tmp/m.zlt")
check "no scratch copy left" test -z "$(find "$tmp" -maxdepth 1 -name 'm.zlt.compact-*')"
"$zltdb" backup "$tmp/m.zlt" > /dev/null && "$zltdb" backup "$tmp/m.zlt" > /dev/null
check "backups rotate" test -e "$tmp/m.1" -a -e "$tmp/m.2" -a ! -e "$tmp/m.3"
check "a backup is a sound copy" test "$("$zltdb" check "$tmp/m.1")" = ok
"$zltdb" delete-weeks "$tmp/m.zlt" 15.12.2026 > /dev/null 2>&1
check "delete-weeks wants Mondays" test $? -eq 2
cp "$tmp/m.zlt" "$tmp/m-before.zlt"
"$zltdb" delete-weeks "$tmp/m.zlt" 04.01.2027 > /dev/null 2> "$tmp/err"
check "delete-weeks of a week that is not there fails" test $? -eq 1
check "and says which" grep -q 'has no week 04.01.2027' "$tmp/err"
check "and changes nothing" cmp -s "$tmp/m.zlt" "$tmp/m-before.zlt"
"$zltdb" create "$tmp/d.zlt" > /dev/null && mkdir -p "$tmp/d.bak/taken"
"$zltdb" delete-weeks "$tmp/d.zlt" 14.12.2026 > /dev/null 2> "$tmp/err"
check "delete-weeks whose compaction fails fails" test $? -eq 1
check "and says the weeks were deleted" grep -q 'the weeks were deleted; the compaction that follows failed' "$tmp/err"
check "the weeks are gone all the same" grep -q '^weeks *0$' <("$zltdb" info "$tmp/d.zlt")

# Queries on the template.
ctx=$("$zltdb" oql "$tv" lChanel 'select X from THIS.X;' | head -1 | cut -d' ' -f1)
check "oql on a root list" test "$("$zltdb" oql "$tv" lChanel 'select X from THIS.X;' | grep -c ' tChanel name=')" -eq 2
"$zltdb" oql "$tv" "$ctx" "select X from List.X where (X.dEnd>datetime'14.12.2026 12:00:00')and(X.dBegin<=datetime'14.12.2026 14:00:00')" > "$tmp/window"
check "oql day window on a channel" test "$(grep -c ' tPer dBegin=14.12.2026 1[1-4]:' "$tmp/window")" -ge 2
check "oql window ends after its start" test "$(grep -c 'dBegin=14.12.2026 14:[0-5][1-9]' "$tmp/window")" -eq 0
check "sql with a condition" test "$("$zltdb" sql "$tv" "select tChanel from lChanel where name='Панорама'" | grep -c 'Панорама')" -eq 1
"$zltdb" oql "$tv" lChanel 'select X from THIS.X where X.zone/0=1' > /dev/null 2> "$tmp/err"
check "oql division by zero exits 1" test $? -eq 1
check "oql says why" grep -q 'Division by zero' "$tmp/err"
"$zltdb" oql "$tv" lChanel 'select from' > /dev/null 2> "$tmp/err"
check "oql syntax error exits 1" test $? -eq 1

# The guide's lists on a fresh template (its week begins Monday 14.12.2026).
views="$tmp/views.zlt"
"$zltdb" create "$views" > /dev/null
"$zltdb" week "$views" Северный week --now "16.12.2026 12:00" > "$tmp/week"
check "week: seven day separators" test "$(grep -c ', [0-9][0-9]\.12\.2026$' "$tmp/week")" -eq 7
check "week: opens with Monday" test "$(head -1 "$tmp/week")" = "ПОНЕДЕЛЬНИК, 14.12.2026"
"$zltdb" week "$views" Северный week --now "16.12.2026 12:00" --no-past > "$tmp/week-left"
check "week: --no-past starts on Wednesday" test "$(head -1 "$tmp/week-left")" = "СРЕДА, 16.12.2026"
"$zltdb" week "$views" "Все каналы" mon --now "14.12.2026 20:00" --by-channel > "$tmp/all"
check "week: a channel separator per channel" test "$(grep -c '^== ' "$tmp/all")" -eq 2
"$zltdb" week "$views" "Избранное/Панорама" tue --now "14.12.2026 20:00" --hide-types 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14 > "$tmp/none"
check "week: every type hidden leaves the empty message" test "$(cat "$tmp/none")" = "НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ"
"$zltdb" now "$views" --now "15.12.2026 20:10" --plus 0 > "$tmp/now"
check "now: one running programme per channel" test "$(wc -l < "$tmp/now")" -eq 2
"$zltdb" search "$views" "вести региона" --now "15.12.2026 20:10" > "$tmp/found"
check "search: finds the words in order" grep -q '| Вести региона' "$tmp/found"
"$zltdb" search "$views" "региона вести" --now "15.12.2026 20:10" > "$tmp/found"
check "search: not in the other order" test "$(cat "$tmp/found")" = "ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО"
"$zltdb" week "$views" Нет mon > /dev/null 2>&1; check "week: unknown channel exits 1" test $? -eq 1
"$zltdb" week "$views" Северный someday > /dev/null 2>&1; check "week: bad day exits 2" test $? -eq 2
"$zltdb" reminders "$views" --now "15.12.2026 20:10" > "$tmp/reminders"; check "reminders: runs on a database without any" test $? -eq 0

# Each command takes its own options only: with an option of another command
# it exits 2 and names that option on its first line; without it the same
# command line works.
foreign=0
refuses() {  # refuses OPTION [VALUE] -- COMMAND ARGS...
  local option=() rc
  while [ "$1" != -- ]; do option+=("$1"); shift; done
  shift
  "$zltdb" "$@" "${option[@]}" < /dev/null > /dev/null 2> "$tmp/err"
  rc=$?
  if [ $rc -ne 2 ] || ! head -1 "$tmp/err" | grep -q -- "${option[0]}"; then
    echo "  $1 took ${option[*]} (exit $rc: $(head -1 "$tmp/err"))"
    foreign=1
  fi
  if ! "$zltdb" "$@" < /dev/null > /dev/null 2>&1; then
    echo "  $1 fails even without ${option[*]}"
    foreign=1
  fi
}
for f in import compact delete backup; do cp "$tv" "$tmp/fo-$f.zlt"; done
list_now=(--now "15.12.2026 20:10")
refuses --size 5 -- codec crc32
refuses --plus 3 -- new "$tmp/fo-new.qdb"
refuses --word zeltravia -- dump "$tv"
refuses --now "15.12.2026 20:10" -- schema "$tv"
refuses --by-channel -- roots "$tv"
refuses --word zeltravia -- create "$tmp/fo-create.zlt"
refuses --plus 3 -- info "$tv"
refuses --week 14.12.2026 -- channels "$tv"
refuses --force -- groups "$tv"
refuses --no-past -- weeks "$tv"
refuses --show 5 -- alarms "$tv"
refuses --purge -- check "$tv"
for option in "--plus 3" --alarms "--show 5" --purge "--zone 4"; do
  refuses $option -- week "$views" Северный mon "${list_now[@]}"
done
for option in "--hide-types 1" "--week 14.12.2026" --no-past "--day-start 5" --alarms "--show 5"; do
  refuses $option -- now "$views" "${list_now[@]}"
done
for option in "--hide-types 1" "--plus 2" --no-past "--show 5" --purge; do
  refuses $option -- search "$views" вести "${list_now[@]}"
done
for option in --by-channel "--week 14.12.2026" "--hide 5" "--day-start 5" "--plus 1" --alarms; do
  refuses $option -- reminders "$views" "${list_now[@]}"
done
refuses --zone 4 -- gen "$tmp/fo.zlt_l" --week 21.12.2026 --channels 1
refuses --only Кругозор -- mkupdate "$tmp/fo-reply.bin" --reply "$tmp/reply.json"
refuses --word zeltravia -- scan "$tmp/week.zlt_l"
refuses --seed 3 -- import "$tmp/fo-import.zlt" "$tmp/week.zlt_l"
refuses --size 5 -- unpack "$tmp/box"
refuses --now "15.12.2026 20:10" -- oql "$tv" lChanel 'select X from THIS.X;'
refuses --by-channel -- oql "$tv" lChanel 'select X from THIS.X;'
refuses --plus 3 -- sql "$tv" 'select tChanel from lChanel'
refuses --force -- compact "$tmp/fo-compact.zlt"
refuses --word zeltravia -- delete-weeks "$tmp/fo-delete.zlt" 14.12.2026
refuses --pages 3 -- backup "$tmp/fo-backup.zlt"
check "every command refuses the options of the others" test $foreign -eq 0
# An option where an argument belongs is refused too, never taken for one.
"$zltdb" oql "$tv" lChanel --by-channel > /dev/null 2>&1; check "oql: an option is no query" test $? -eq 2
"$zltdb" unpack --size > /dev/null 2>&1; check "unpack: an option is no file" test $? -eq 2
"$zltdb" delete-weeks --force "$tmp/fo-delete.zlt" 14.12.2026 > /dev/null 2>&1
check "delete-weeks: an option is no file" test $? -eq 2

# Usage errors exit 2.
"$zltdb" > /dev/null 2>&1; check "no arguments exits 2" test $? -eq 2
"$zltdb" new > /dev/null 2>&1; check "new without file exits 2" test $? -eq 2
"$zltdb" new "$tmp/x" --pages 0 > /dev/null 2>&1; check "bad page count exits 2" test $? -eq 2
"$zltdb" dump "$tmp/db.qdb" '(1,x)' > /dev/null 2>&1; check "bad OID exits 2" test $? -eq 2
"$zltdb" codec shrink-decode > /dev/null 2>&1; check "decode without size exits 2" test $? -eq 2
"$zltdb" create > /dev/null 2>&1; check "create without file exits 2" test $? -eq 2
"$zltdb" check "$tv" extra > /dev/null 2>&1; check "check with two files exits 2" test $? -eq 2
"$zltdb" gen "$tmp/x" --week 22.12.2026 --channels 1 > /dev/null 2>&1; check "gen wants a Monday" test $? -eq 2
"$zltdb" import "$tv" > /dev/null 2>&1; check "import without file exits 2" test $? -eq 2

# A failure the command reports exits 1, with its message on stderr.
"$zltdb" dump "$tv" '(1,5000)' > /dev/null 2> "$tmp/err"
check "dump of no element exits 1" test $? -eq 1
check "dump of no element says so" grep -q '^zltdb: .* has no element (1,5000)$' "$tmp/err"
if [ -w /dev/full ]; then
  "$zltdb" info "$tv" > /dev/full 2> "$tmp/err"
  check "output that cannot be written exits 1" test $? -eq 1
  check "output that cannot be written says so" grep -q '^zltdb: cannot write the output' "$tmp/err"
else
  echo "skip output that cannot be written (no /dev/full)"
fi

# XMLTV: listings into update files the other commands read, imported
# (gzip too), exported and read back the same; notes and errors name lines.
xml="$tmp/listings.xml"
cat > "$xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="one.example"><display-name>Первый тест</display-name></channel>
  <programme start="20261221060000 +0300" stop="20261221070000 +0300" channel="one.example"><title>Утро</title><category>News</category></programme>
  <programme start="20261228060000 +0300" stop="20261228050000 +0300" channel="one.example"><title>Bad</title></programme>
  <programme start="20261228060000 +0300" stop="20261228070000 +0300" channel="one.example"><title>Next week</title></programme>
</tv>
XML
"$zltdb" xmltv-convert "$xml" "$tmp/xmltv_weeks" > "$tmp/out" 2> "$tmp/err"
check "xmltv-convert exits 0" test $? -eq 0
check "xmltv-convert writes a file per week" test "$(ls "$tmp/xmltv_weeks" | tr '\n' ' ')" = "listings_20261221.zlt_l listings_20261228.zlt_l "
check "xmltv-convert notes the bad programme's line" grep -q '^zltdb: .*listings.xml: line 5: the stop .* is before the start' "$tmp/err"
check "a converted week scans" grep -q '^\[ \] Первый тест$' <("$zltdb" scan "$tmp/xmltv_weeks/listings_20261221.zlt_l" --db "$tv")
xtv="$tmp/xmltv.zlt"
"$zltdb" create "$xtv" > /dev/null
"$zltdb" import "$xtv" "$tmp/xmltv_weeks/listings_20261221.zlt_l" > /dev/null
check "a converted week imports" grep -q '^06:00-07:00 Утро$' <("$zltdb" week "$xtv" "Первый тест" mon --week 21.12.2026)
gzip -c "$xml" > "$xml.gz"
"$zltdb" xmltv-import "$xml.gz" "$xtv" > "$tmp/out" 2> /dev/null
check "xmltv-import of .gz replaces, never duplicates" grep -q '^1 channels, 2 programmes in 2 weeks; 1 replaced' "$tmp/out"
check "xmltv-import keeps the database sound" test "$("$zltdb" check "$xtv")" = ok
"$zltdb" xmltv-export "$xtv" "$tmp/e1.xml" > /dev/null
"$zltdb" create "$tmp/fresh.zlt" > /dev/null
"$zltdb" xmltv-import "$tmp/e1.xml" "$tmp/fresh.zlt" > /dev/null
"$zltdb" xmltv-export "$tmp/fresh.zlt" "$tmp/e2.xml" > /dev/null
check "xmltv export, import, export: the same file" cmp -s "$tmp/e1.xml" "$tmp/e2.xml"
check "the export names the channel by its id" grep -q '<channel id="one.example">' "$tmp/e1.xml"
if command -v tv_validate_file > /dev/null; then
  valid_xmltv() { XMLTV_SUPPLEMENT=/usr/share/xmltv tv_validate_file "$1" > /dev/null 2>&1; }
  for e in e1 e2; do check "the export is valid XMLTV ($e)" valid_xmltv "$tmp/$e.xml"; done
else
  echo "skip XMLTV validation: tv_validate_file is not installed (Debian package xmltv-util)"
fi
printf '<tv>\n<programme start="20261221" channel="a">\n</tv>\n' > "$tmp/broken.xml"
"$zltdb" xmltv-import "$tmp/broken.xml" "$xtv" > /dev/null 2> "$tmp/err"
check "malformed XMLTV exits 1" test $? -eq 1
check "malformed XMLTV names the line" grep -q '^zltdb: .*broken.xml: line 3: malformed XML: .*; nothing was written$' "$tmp/err"
"$zltdb" xmltv-convert "$xml" > /dev/null 2>&1; check "xmltv-convert without DIR exits 2" test $? -eq 2
"$zltdb" xmltv-import "$xml" "$xtv" --word x > /dev/null 2>&1; check "xmltv-import refuses --word" test $? -eq 2

[ "$failures" -eq 0 ] && exit 0 || exit 1
