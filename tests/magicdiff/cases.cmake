# The randomised test of the magic-set rewritings (tests/magicdiff), on the
# fixed seeds 1 .. 600 and on 600 seeds from one taken from the checked-out
# commit when the test runs (so each commit sees new programs), in parts
# of 200 seeds that run side by side:
#   magicdiff.FIRST          the fixed seeds FIRST .. FIRST+199
#   magicdiff.commit.FIRST   the commit's seeds FIRST .. FIRST+199, counted
#                            from the commit's own as 1
# The sanitizer build runs the commit's seeds 601 .. 800 instead
# (magicdiff.commit.601; see velmor_seed_parts).
# Every shape of the generator is on.
velmor_seed_parts(magicdiff ${CMAKE_SOURCE_DIR}/tests/magicdiff/magicdiff.py 600 600 200 200 10)
