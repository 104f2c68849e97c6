#!/usr/bin/env bash
# Makes the print queues the print tests use: CUPS PDF printers named YvoPdf and YvoPdfA4 (its paper
# A4), which write each job as a PDF file into the PDF folder of the user who printed it. Starts the
# CUPS scheduler where it is not running. Where the scheduler cannot start (no cups installed, no
# rights) it says so and ends without error: the tests that need the queues then skip.
set -u
# This system's own scheduler, through its socket: over the network port, the scheduler of another
# system sharing the network (the host of a chroot) could answer and print elsewhere.
export CUPS_SERVER=/run/cups/cups.sock
queue=YvoPdf
a4queue=YvoPdfA4
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

if ! command -v cupsd >/dev/null || [ ! -f "$ppd" ]; then
    echo "start-print-queue: cups or printer-driver-cups-pdf is not installed; print queue tests skip"
    exit 0
fi
if ! running; then
    if [ "$(id -u)" -eq 0 ]; then
        cupsd
    else
        sudo -n cupsd 2>/dev/null
    fi
    for _ in $(seq 50); do
        running && break
        sleep 0.1
    done
fi
if ! running; then
    echo "start-print-queue: the CUPS scheduler cannot start here; print queue tests skip"
    exit 0
fi
admin=lpadmin
[ "$(id -u)" -eq 0 ] || admin="sudo -n lpadmin"
# The second queue's paper is A4 whatever the driver's default: the print dialog's test needs a
# queue whose paper is not the report's.
for setup in "$queue" "$a4queue -o PageSize=A4"; do
    read -r name options <<<"$setup"
    if ! lpstat -p "$name" >/dev/null 2>&1; then
        # shellcheck disable=SC2086 # the options are words
        if ! $admin -p "$name" -E -v cups-pdf:/ -P "$ppd" $options 2>/dev/null; then
            echo "start-print-queue: the queue $name cannot be added; print queue tests skip"
            exit 0
        fi
    fi
    echo "start-print-queue: $name is ready"
done
