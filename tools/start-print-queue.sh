#!/usr/bin/env bash
# Makes the print queue the print tests use: a CUPS PDF printer named YvoPdf, which writes each job
# as a PDF file into the PDF folder of the user who printed it. Starts the CUPS scheduler where it
# is not running. Where the scheduler cannot start (no cups installed, no rights) it says so and
# ends without error: the tests that need the queue then skip.
set -u
# This system's own scheduler, through its socket: over the network port, the scheduler of another
# system sharing the network (the host of a chroot) could answer and print elsewhere.
export CUPS_SERVER=/run/cups/cups.sock
queue=YvoPdf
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
if ! lpstat -p "$queue" >/dev/null 2>&1; then
    admin=lpadmin
    [ "$(id -u)" -eq 0 ] || admin="sudo -n lpadmin"
    if ! $admin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null; then
        echo "start-print-queue: the queue $queue cannot be added; print queue tests skip"
        exit 0
    fi
fi
echo "start-print-queue: $queue is ready"
