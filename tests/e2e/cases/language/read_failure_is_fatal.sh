# A file that opens but cannot be read (reading /proc/self/mem at offset 0
# fails) ends the run at once with the scanner's fatal error.
"$VELMOR" -silent /proc/self/mem
