# Checks what an optimisation stopped by a signal left (phases.sh):
#   phases.py KIND PHASE SIGNAL OPTIMUM OUT ERR
# KIND models, diagnosis or plan; OPTIMUM the output of the run that proved
# the optimum. Every result printed is whole and an answer of the problem,
# its cost is its own; in the listing phase they are optimal and printed as
# the search prints them, before it one result marked not known optimal.
# Exit code 3: the optimum was proven before the signal came, 4: it was not
# yet while the listing was asked for (nothing is printed then).
import re
import sys

kind, phase, sig, optimum_file, out, err = sys.argv[1:]


def facts(name, pattern):
    return [tuple(map(int, m)) for m in re.findall(pattern, open(name).read())]


if kind == 'models':
    weight = dict(facts('vertex-cover.dl', r'weight\((\d+),(\d+)\)'))
    edges = facts('vertex-cover.dl', r'edge\((\d+),(\d+)\)')
    proven, unproven = 'Best model: ', 'Current model [maybe not optimal]: '
elif kind == 'diagnosis':
    weight = dict(facts('cover-diagnosis.hyp', r'in\((\d+)\)\. \[(\d+)\]'))
    edges = facts('cover-diagnosis.dl', r'edge\((\d+),(\d+)\)')
    proven, unproven = 'Diagnosis:', 'Diagnosis [maybe not optimal]:'
else:
    weight = dict(facts('set-cover.dl', r'w\((\d+),(\d+)\)'))
    members = facts('set-cover.dl', r'in\((\d+),(\d+)\)')
    elements = {e for e, _ in members}
    proven, unproven = 'PLAN: ', 'PLAN [maybe not optimal]: '


# The heading, the result's cost and what is wrong with it, of one result
# (a line and, for models, its cost line), or None for another line.
def result(lines):
    line = lines[0]
    heading = next((h for h in (unproven, proven) if line.startswith(h)), None)
    if heading is None:
        return None
    problems = []
    if kind == 'models':
        m = re.fullmatch(r'\{(.*)\}', line[len(heading):])
        chosen = {int(x) for x in re.findall(r'\bin\((\d+)\)', m.group(1))} if m else set()
        if not m or len(re.findall(r'\bnode\(', m.group(1))) != len(weight):
            problems.append('not a whole model: %r' % line[:60])
        cost = sum(weight[n] for n in chosen)
        own = 'Cost ([Weight:Level]): <[%d:1],[%d:2]>' % (len(chosen), cost)
        if len(lines) < 2 or lines[1] != own:
            problems.append('no cost line of its own: %r' % lines[1:2])
    elif kind == 'diagnosis':
        words = line[len(heading):].split()
        chosen = set()
        for w in words:
            m = re.fullmatch(r'in\((\d+)\)', w)
            if not m:
                problems.append('not a whole diagnosis: %r' % line[-60:])
                break
            chosen.add(int(m.group(1)))
        cost = sum(weight[n] for n in chosen)
    else:
        m = re.fullmatch(r'(.*)  COST: (\d+)', line[len(heading):])
        picks = re.findall(r'pick\((\d+)\):(\d+)', m.group(1)) if m else []
        chosen = {int(s) for s, _ in picks}
        cost = sum(weight[s] for s in chosen)
        if not m or int(m.group(2)) != cost or any(weight[int(s)] != int(c) for s, c in picks):
            problems.append('not a whole plan with its own cost: %r' % line[-60:])
    if kind == 'plan':
        if elements - {e for e, s in members if s in chosen}:
            problems.append('not a plan: an element is not covered')
    elif any(a not in chosen and b not in chosen for a, b in edges):
        problems.append('not an answer: an edge without an end in the cover')
    return heading, cost, problems


def results(text):
    lines = text.split('\n')[:-1]
    found = []
    for i in range(len(lines)):
        r = result(lines[i:])
        if r is not None:
            found.append(r)
    return found


best = min(cost for _, cost, _ in results(open(optimum_file).read()))
text = open(out).read()
problems = []
if text and not text.endswith('\n'):
    problems.append('the output ends inside a line: ...%r' % text[-40:])
found = results(text)
if not found:
    problems.append('no result printed')
for heading, cost, wrong in found:
    problems += wrong
    if heading == proven and cost != best:
        problems.append('an optimal result that is not optimal: %d, not %d' % (cost, best))
headings = [h for h, _, _ in found]
if phase == 'listing':
    want = 'optimal results, as the search prints them'
    if headings == [unproven] and not problems:
        sys.exit(4)  # still proving: the caller tries later
    if unproven in headings:
        problems.append('printed as not known optimal: %r' % headings)
else:
    want = 'the best result so far, not known optimal'
    if headings and unproven not in headings and not problems:
        sys.exit(3)  # the optimum was proven: the caller tries earlier
    if headings and headings != [unproven]:
        problems.append('printed %r' % headings)
errors = open(err).read()
if errors != 'The run was interrupted by %s.\n' % sig:
    problems.append('standard error: %r' % errors[-200:])
for p in problems[:5]:
    print('  ' + p)
if not problems:
    print('  ' + want + ', each with its cost')
