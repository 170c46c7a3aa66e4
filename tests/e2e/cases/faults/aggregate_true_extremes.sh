# A #max or #min whose extreme is already settled by a fact: the elements
# the facts make true are folded into the bounds, and the search must still
# count them when it forces the undecided elements of an aggregate that
# must hold or must fail.  Every program runs under each search setting;
# the answer sets follow it, the same under every setting.
settings=("" "-OH-" "--pospts --nocomplpt" "--heuristic=6" "-OMm=0" "-OMm=9")
while IFS= read -r program; do
  echo "$program"
  # the answer sets in a fixed order; a setting that finds others adds a
  # block of its own, named after it
  first=
  for s in "${settings[@]}"; do
    out=$(echo "$program" | "$VELMOR" -silent $s -- 2>&1)
    code=$?
    out="$(echo "$out" | sort)
exit $code"
    if [ -z "$first" ]; then
      first=$out
      echo "$out"
    elif [ "$out" != "$first" ]; then
      echo "with $s:"
      echo "$out"
    fi
  done
done <<'PROGRAMS'
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- not 1 <= #max{X : r(X)} <= 2.
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- not 1 <= #max{X : r(X)} <= 2. :~ r(1). [1:1]
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). ok :- 1 <= #max{X : r(X)} <= 2. :- not ok.
#maxint=2. d(0..2). r(X) v nr(X) :- d(X). r(1). :- not #max{X : r(X)} <= 1.
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- 2 <= #max{X : r(X)} <= 2.
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- not 2 <= #min{X : r(X)} <= 3.
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- not 2 <= #min{X : r(X)} <= 3. :~ r(3). [1:1]
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). ok :- 2 <= #min{X : r(X)} <= 3. :- not ok.
d(1). d(2). d(3). r(X) v nr(X) :- d(X). r(2). :- 1 <= #min{X : r(X)} <= 2.
PROGRAMS
