"""What the differential tests (tests/*diff) share: their command line and
the run of the program under test.

    ap = campaign.parser(count=10)      # VELMOR, --seed, --seed-from, --count
    ap.add_argument("--family")         # a test's own options
    a = campaign.parse(ap)              # --seed-from decides a.seed

The fixed seeds run from 1; --seed-from takes the first seed from a text,
above their range: "commit" takes the checked-out commit (without git,
the day), so each commit sees programs no run saw before, and TEXT+N the
seed N after that of TEXT (one campaign split into parts).
"""
import argparse
import hashlib
import os
import subprocess
import time

SEED_FROM_HELP = ("take the first seed from this text; \"commit\": from the checked-out commit (without git, "
                  "from the day), so each commit sees new programs; TEXT+N: N seeds after that")


def seed_from(text):
    """A seed above the fixed seeds' range, from a text or the commit;
    TEXT+N is the seed N after that of TEXT (a run split into parts)."""
    base, plus, skip = text.rpartition("+")
    if plus and skip.isdigit():
        return seed_from(base) + int(skip)
    if text == "commit":
        try:
            text = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "HEAD"],
                                  capture_output=True, text=True, timeout=10, check=True).stdout.strip()
        except (OSError, subprocess.SubprocessError):
            text = ""
        if not text:
            text = time.strftime("%Y-%m-%d", time.gmtime())
    return 1000000 + int(hashlib.sha1(text.encode()).hexdigest()[:7], 16)


def parser(count, velmor=True):
    """The options every campaign takes: the program (unless it comes from
    the environment), the first seed and the number of seeds."""
    ap = argparse.ArgumentParser()
    if velmor:
        ap.add_argument("velmor")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seed-from", help=SEED_FROM_HELP)
    ap.add_argument("--count", type=int, default=count)
    return ap


def parse(ap):
    """The parsed command line, a.seed taken from --seed-from when given."""
    a = ap.parse_args()
    if a.seed_from:
        a.seed = seed_from(a.seed_from)
    return a


def run(velmor, args, timeout):
    """One run of VELMOR ARGS (its CompletedProcess, output as text), or
    None when it passed the time limit."""
    try:
        return subprocess.run([velmor] + args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def summary(count, seed, bad):
    """Prints the campaign's last line; the exit code: 1 after a difference."""
    print("%d programs from seed %d, %d differences" % (count, seed, bad))
    return 1 if bad else 0
