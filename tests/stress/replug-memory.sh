#!/bin/sh
# replug-memory.sh SIM [CYCLES]: the peak memory of a session in which the
# surface and then a loopback cable (the DAW's ports) are each unplugged and
# plugged in again CYCLES times (200 by default), with traffic both ways
# before every unplug; prints the peak resident size in KB. What a gone
# device keeps until exit shows here, cycle after cycle.
set -e
sim=$1
cycles=${2:-200}
scenario=$(mktemp --suffix=.tvx)
trap 'rm -f "$scenario"' EXIT
lcd="F0 00 00 66 14 12 00 54 72 61 63 6B 31 20 54 72 61 63 6B 32 F7"
{
  echo 'file "TVX.xml"'
  echo '<names></names>'
  echo 'end'
  echo 'midi-in "Loop"'
  echo 'midi-in "MCU"'
  echo 'midi-out "Loop"'
  echo 'midi-out "MCU"'
  echo 'registry "DAW MIDI In" 0'
  echo 'registry "DAW MIDI Out" 0'
  echo 'registry "Mackie MIDI In" 1'
  echo 'registry "Mackie MIDI Out" 1'
  echo 'setting Devices "DAW MIDI In" "Loop"'
  echo 'setting Devices "DAW MIDI Out" "Loop"'
  echo 'setting Devices "Mackie MIDI In" "MCU"'
  echo 'setting Devices "Mackie MIDI Out" "MCU"'
  echo 'start'
  for device in MCU Loop; do
    i=0
    while [ "$i" -lt "$cycles" ]; do
      echo "burst daw 20 100 $lcd"
      echo "burst surface 20 100 B1 10 01"
      echo "burst surface 5 100 F0 00 00 66 14 01 F7"
      echo "unplug \"$device\""
      echo "plug \"$device\""
      i=$((i + 1))
    done
  done
} >"$scenario"
/usr/bin/time -f "%M" "$sim" "$scenario" 2>&1 >/dev/null | tail -n 1
