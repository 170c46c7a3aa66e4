# The randomised test of the subset-minimal diagnoses (tests/diagdiff), on
# the fixed seeds 1 .. 300 and on 150 seeds from one taken from the
# checked-out commit when the test runs (so each commit sees new
# problems), in parts of 50 seeds that run side by side; each seed gives
# one problem per family:
#   diagdiff.FIRST          the fixed seeds FIRST .. FIRST+49
#   diagdiff.commit.FIRST   the commit's seeds FIRST .. FIRST+49, counted
#                           from the commit's own as 1
# The sanitizer build runs the commit's seeds 151 .. 200 instead
# (diagdiff.commit.151; see velmor_seed_parts).
# Every feature of the generator is on.
velmor_seed_parts(diagdiff ${CMAKE_SOURCE_DIR}/tests/diagdiff/diagdiff.py 300 150 50 50 20)
