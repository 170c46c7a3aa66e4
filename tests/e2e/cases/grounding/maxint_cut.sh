# The warning of a sum or product above #maxint, once per run; the option
# -nomaxintwarning silences it; the answer set is the same either way.
"$VELMOR" -silent maxint_cut.dl
"$VELMOR" -silent -nomaxintwarning maxint_cut.dl
