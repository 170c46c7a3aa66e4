# The SQL reader on a file that opens but cannot be read (reading
# /proc/self/mem at offset 0 fails): the file is named and the line ends.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ln -s /proc/self/mem "$dir/mem.sql"
cd "$dir" && "$VELMOR" -silent -FS mem.sql
