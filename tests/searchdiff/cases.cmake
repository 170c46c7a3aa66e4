# The differential test of the two searches (tests/searchdiff), on the
# fixed seeds 1 .. 400 and on 200 seeds from one taken from the checked-out
# commit when the test runs (so each commit sees new programs), in parts
# of 50 seeds that run side by side (short enough for the sanitizer build
# on a loaded machine); each seed gives six programs:
#   searchdiff.FIRST          the fixed seeds FIRST .. FIRST+49
#   searchdiff.commit.FIRST   the commit's seeds FIRST .. FIRST+49, counted
#                             from the commit's own as 1
# The sanitizer build runs the commit's seeds 201 .. 300 instead
# (searchdiff.commit.201, .251; see velmor_seed_parts).
# Every feature of the generators is on.
velmor_seed_parts(searchdiff ${CMAKE_SOURCE_DIR}/tests/searchdiff/searchdiff.py 400 200 100 50 20)
