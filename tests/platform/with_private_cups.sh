#!/usr/bin/env bash
# with_private_cups.sh COMMAND...: runs COMMAND with a CUPS scheduler of its
# own that has a default printer, a cups-pdf queue named "PDF", as a user's
# machine may have. The scheduler listens on a socket in a temporary folder
# (CUPS_SERVER names it), so the machine's own printers are neither seen nor
# touched. Exits 77 (a skip) when CUPS cannot run here; else COMMAND's status.
set -u
for tool in cupsd lpadmin lpstat; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: CUPS cannot run: $tool is missing (Debian: cups, printer-driver-cups-pdf)"
    exit 77
  fi
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ ! -r "$ppd" ]; then
  echo "SKIPPED: CUPS cannot run: $ppd is missing (Debian: printer-driver-cups-pdf)"
  exit 77
fi

dir=$(mktemp -d /tmp/plotix-cups-XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir"/{spool,cache,state,log,tmp}
cat > "$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
# Its output goes to a file: a scheduler that held ours would hold the caller.
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 </dev/null &
pid=$!
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 100); do
  lpstat -r >/dev/null 2>&1 && break
  if ! kill -0 "$pid" 2>/dev/null; then pid=; break; fi
  sleep 0.1
done
if [ -z "$pid" ] || ! lpstat -r >/dev/null 2>&1; then
  echo "SKIPPED: CUPS cannot run: the scheduler did not start:"
  cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null
  exit 77
fi
if ! lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" || ! lpadmin -d PDF; then
  echo "SKIPPED: CUPS cannot run: the queue could not be added"
  exit 77
fi
lpstat -d
"$@"
