# file_calls.awk: what the tool did to the factory files and the nodes, from strace's lines,
# held to what it promises. Each source opened read-only and read once, 39 bytes asked; each
# node opened write-only, never created, truncated or appended to, and written once;
# nothing else under /factory or /sys opened; as many source opens, reads, node opens and
# writes as WANT says. O_CLOEXEC and O_LARGEFILE (an emulator's or a 32-bit libc's) change
# nothing here. Prints each fault on a line; exits 1 if there was one.
#
#   awk -v sources="PATH..." -v nodes="PATH..." -v want="OPENS READS OPENS WRITES" -f file_calls.awk STRACE
function bad(why) { print "    " why; failed = 1 }
function result(line) {
  match(line, /\) += -?[0-9]+( [A-Z0-9]+ \(.*\))?$/)
  line = substr(line, RSTART, RLENGTH); sub(/^\) += /, "", line); sub(/ .*/, "", line)
  return line + 0
}
function fd_of(line) { sub(/^[a-z]+\(/, "", line); sub(/[,)].*/, "", line); return line }
function closed(fd) {
  if (kind[fd] == "source" && done[fd] != 1) bad("source " path[fd] " read " done[fd] + 0 " times, not once")
  if (kind[fd] == "node" && done[fd] != 1) bad("node " path[fd] " written " done[fd] + 0 " times, not once")
  delete kind[fd]; delete done[fd]
}
BEGIN {
  n = split(sources, s, " "); for (i = 1; i <= n; i++) is_source[s[i]] = 1
  n = split(nodes, s, " "); for (i = 1; i <= n; i++) is_node[s[i]] = 1
}
{ sub(/^\[pid +[0-9]+\] /, "") }
/^open(at)?\(/ {
  p = $0; sub(/^[a-z]+\((AT_FDCWD, )?"/, "", p); name = substr(p, 1, index(p, "\"") - 1)
  if (name !~ /^\/(factory|sys)(\/|$)/) next
  flags = substr(p, index(p, "\"") + 3); sub(/[,)].*/, "", flags)
  gsub(/\|O_(CLOEXEC|LARGEFILE)|O_(CLOEXEC|LARGEFILE)\|/, "", flags)
  fd = result($0)
  if (is_source[name]) {
    opened_sources++
    if (flags != "O_RDONLY") bad("source " name " opened " flags ", not O_RDONLY")
    if (fd >= 0) { kind[fd] = "source"; path[fd] = name }
  } else if (is_node[name]) {
    if (flags != "O_WRONLY") bad("node " name " opened " flags ", not O_WRONLY")
    if (fd >= 0) { kind[fd] = "node"; path[fd] = name }
    opened_nodes++
  } else
    bad("opened " name ", which is not the tool's")
  next
}
/^read\(/ {
  fd = fd_of($0)
  if (kind[fd] == "node") bad("read from node " path[fd])
  if (kind[fd] != "source") next
  reads++; done[fd]++
  asked = $0; match(asked, /, [0-9]+\) += /); asked = substr(asked, RSTART + 2, RLENGTH); sub(/\).*/, "", asked)
  if (asked != 39) bad("read of " asked " bytes from " path[fd] ", not 39")
  next
}
/^write\(/ {
  fd = fd_of($0)
  if (kind[fd] == "source") bad("wrote to source " path[fd])
  if (kind[fd] == "node") { writes++; done[fd]++ }
  next
}
/^close\(/ { closed(fd_of($0)) }
END {
  for (fd in kind) closed(fd)
  got = (opened_sources + 0) " " (reads + 0) " " (opened_nodes + 0) " " (writes + 0)
  if (got != want) bad("source opens, reads, node opens, writes: " got ", not " want)
  exit failed
}
