#!/usr/bin/env bash
# Starts the CUPS scheduler (when it is not running) and sets up the print queue
# "Lorbeerblatt_PDF", a cups-pdf printer that writes every job as a PDF file below
# /var/spool/cups-pdf/<user>/ (anonymous jobs: /var/spool/cups-pdf/ANONYMOUS/).
# The print queue test prints there. Run as root. It waits (bounded) until the scheduler
# answers and ends with an error when it does not; running it again changes nothing.
set -euo pipefail

QUEUE=Lorbeerblatt_PDF
CONF=/etc/cups/cups-pdf.conf
SPOOL=/var/spool/cups-pdf

if [ "$(id -u)" -ne 0 ]; then
  echo "start-print-queue.sh: needs root (sudo $0)" >&2
  exit 1
fi
for tool in cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || {
    echo "start-print-queue.sh: $tool is missing (packages cups, cups-client, printer-driver-cups-pdf)" >&2
    exit 1
  }
done
export PATH="$PATH:/usr/sbin"

# cups-pdf: a fixed output folder per user, and one file per job (job number in the name).
set_option() {   # name value
  if grep -qE "^#?[[:space:]]*$1[[:space:]]" "$CONF"; then
    sed -i -E "s|^#?[[:space:]]*$1[[:space:]].*|$1 $2|" "$CONF"
  else
    printf '%s %s\n' "$1" "$2" >>"$CONF"
  fi
}
if [ -f "$CONF" ]; then
  set_option Out "$SPOOL/\${USER}"
  set_option AnonDirName "$SPOOL/ANONYMOUS"
  set_option Label 2
fi
mkdir -p "$SPOOL/ANONYMOUS"

scheduler_running() { [[ "$(timeout 10 lpstat -r 2>/dev/null || true)" == *"scheduler is running"* ]]; }
cupsd_process() { grep -qx cupsd /proc/[0-9]*/comm 2>/dev/null; }
wait_for_scheduler() {   # seconds
  local tries=$(($1 * 5))
  for _ in $(seq 1 "$tries"); do
    scheduler_running && return 0
    sleep 0.2
  done
  return 1
}
# On a fresh machine (a CI container) nothing has started cupsd yet: start it through the
# service manager where there is one, else directly, and wait until it answers.
if ! scheduler_running; then
  started=""
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    systemctl start cups >/dev/null 2>&1 && started=yes
  elif command -v service >/dev/null 2>&1 && [ -x /etc/init.d/cups ]; then
    service cups start >/dev/null 2>&1 && started=yes
  fi
  if [ -n "$started" ] && wait_for_scheduler 20; then
    :
  elif ! cupsd_process; then
    cupsd || true
  fi
  if ! wait_for_scheduler 30; then
    echo "start-print-queue.sh: the CUPS scheduler does not answer (see /var/log/cups/error_log)" >&2
    exit 1
  fi
fi

ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n 1 || true)
if [ -z "$ppd" ]; then
  echo "start-print-queue.sh: no cups-pdf PPD below /usr/share/ppd/cups-pdf/" >&2
  exit 1
fi
# cups-pdf reads PostScript; the pdftocairo renderer keeps the text of Qt's PDF fonts
# readable (ghostscript and pdftops turn it into unreadable glyph codes). A scheduler that
# has just started may refuse the first request for a moment, so it is tried a few times.
added=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
  if out=$(lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$ppd" -o printer-error-policy=abort-job \
             -o pdftops-renderer-default=pdftocairo 2>&1); then
    added=yes
    break
  fi
  sleep 1
done
printf '%s\n' "$out" | grep -v "drivers are deprecated" | grep . >&2 || true
if [ -z "$added" ]; then
  echo "start-print-queue.sh: the print queue $QUEUE cannot be set up" >&2
  exit 1
fi
cupsenable "$QUEUE"
cupsaccept "$QUEUE"
echo "print queue $QUEUE ready (output below $SPOOL)"
