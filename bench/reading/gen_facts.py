#!/usr/bin/env python3
"""Writes N facts e(i,j). (default one million, about 15 MB) to stdout."""
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
side = 1000
out = sys.stdout
buf = []
for k in range(n):
    buf.append("e(%d,%d).\n" % (k // side, k % side))
    if len(buf) == 10000:
        out.write("".join(buf))
        buf = []
out.write("".join(buf))
