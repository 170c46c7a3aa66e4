# The randomised test of brave and cautious reasoning under weak constraints
# (tests/querydiff), on the fixed seeds 1 .. 200 and on 200 seeds from one
# taken from the checked-out commit when the test runs (so each commit sees
# new programs), in parts of 50 seeds that run side by side:
#   querydiff.FIRST          the fixed seeds FIRST .. FIRST+49
#   querydiff.commit.FIRST   the commit's seeds FIRST .. FIRST+49, counted
#                            from the commit's own as 1
# The sanitizer build runs the commit's seeds 201 .. 250 instead
# (querydiff.commit.201; see velmor_seed_parts).
velmor_seed_parts(querydiff ${CMAKE_SOURCE_DIR}/tests/querydiff/querydiff.py 200 200 50 50 20)
