#!/usr/bin/env bash
# Starts the CUPS scheduler (when it is not running) and sets up the print queue
# "Lorbeerblatt_PDF", a cups-pdf printer that writes every job as a PDF file below
# /var/spool/cups-pdf/<user>/ (anonymous jobs: /var/spool/cups-pdf/ANONYMOUS/).
# The print queue test prints there. Run as root; running it again changes nothing.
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

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }
if ! scheduler_running; then
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    systemctl start cups || true
  fi
  scheduler_running || service cups start >/dev/null 2>&1 || true
  scheduler_running || cupsd || true
  for _ in $(seq 1 50); do
    scheduler_running && break
    sleep 0.2
  done
fi
if ! scheduler_running; then
  echo "start-print-queue.sh: the CUPS scheduler does not answer" >&2
  exit 1
fi

ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n 1 || true)
if [ -z "$ppd" ]; then
  echo "start-print-queue.sh: no cups-pdf PPD below /usr/share/ppd/cups-pdf/" >&2
  exit 1
fi
# cups-pdf reads PostScript; the pdftocairo renderer keeps the text of Qt's PDF fonts
# readable (ghostscript and pdftops turn it into unreadable glyph codes).
lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$ppd" -o printer-error-policy=abort-job \
  -o pdftops-renderer-default=pdftocairo 2>&1 | grep -v "drivers are deprecated" || true
cupsenable "$QUEUE" 2>/dev/null || /usr/sbin/cupsenable "$QUEUE"
cupsaccept "$QUEUE" 2>/dev/null || /usr/sbin/cupsaccept "$QUEUE"
echo "print queue $QUEUE ready (output below $SPOOL)"
