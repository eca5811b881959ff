"""Medians over the rounds of the compare scripts: each round is one
hyperfine JSON file, one run of each command, found by its command name
(the rounds run the commands in different orders)."""
import glob
import json
import statistics


def medians(pattern, names):
    """Wall and CPU (user + system) medians of each named command over the
    rounds in the files that match pattern, in the order of names; None when
    no file matches."""
    rounds = [{result["command"]: result for result in json.load(open(path))["results"]}
              for path in sorted(glob.glob(pattern))]
    if not rounds:
        return None
    wall = [statistics.median(r[name]["mean"] for r in rounds) for name in names]
    cpu = [statistics.median(r[name]["user"] + r[name]["system"] for r in rounds) for name in names]
    return wall, cpu
