#!/bin/sh
# The peer a device maker would otherwise write: the same four copies in POSIX shell,
# at most 39 bytes each and no truncation of the node, one log command per step (on a
# phone `log -p d -t Velmo_Sensor_Cali`; here logger, to the same socket). Its trace texts
# are copies of restore/'s; its transfers the tool's table's, which bench/run appends.
log() { logger -u /dev/socket/logdw --socket-errors=off -t Velmo_Sensor_Cali -p user.debug -- "$1"; echo "$1"; }

# Sets count and v1 v2 v3 to the leading integers of $1, as far as three.
scan() {
  count=0 v1=0 v2=0 v3=0
  for word in $1; do
    case $word in ''|*[!0-9+-]*) break ;; esac
    count=$((count + 1))
    eval "v$count=\$word"
    [ $count = 3 ] && break
  done
  [ -z "$1" ] && count=-1
}

transfer() {
  log "Read_Sensor_Calibration [in]"
  log "File_Str = $1"
  log "Sys_Str = $2"
  if [ ! -r "$1" ]; then
    log "open file error, File_Str = $1"
  else
    text=$(head -c 39 "$1")
    log "read $(head -c 39 "$1" | wc -c) bytes"
    log "String_TMP = \"$text\""
    scan "$text"
    log "sscanf $count numbers"
    log "($v1, $v2, $v3)"
    if [ ! -w "$2" ]; then
      log "open file error, Sys_Str = $2"
    elif head -c 39 "$1" | dd of="$2" conv=notrunc status=none 2>/dev/null; then
      log "write $(head -c 39 "$1" | wc -c) bytes"
    else
      log "write -1 bytes"
    fi
  fi
  log "Read_Sensor_Calibration [out]"
}

# bench/run appends a "transfer SOURCE NODE" line a row of the tool's table, then "exit 0".
