"""Reads the lines of bench/rounds (round, name, microseconds, KiB) and prints, for each row, the
median wall time of each of its commands, the median of the per-round ratios of ours to each of
the others, and the median peak memory. A command is named ROW/WHO; WHO "ours" is the one the
others are set against. Usage: summarize.py TIMES [WHO...], the columns in that order."""
import statistics
import sys
from collections import defaultdict

times = defaultdict(dict)  # (row, who) -> {round: micros}
memory = defaultdict(list)
rows = []
with open(sys.argv[1]) as lines:
    for line in lines:
        round_, name, micros, kib = line.rstrip("\n").split("\t")
        row, who = name.rsplit("/", 1)
        if row not in rows:
            rows.append(row)
        times[row, who][int(round_)] = float(micros)
        memory[row, who].append(int(kib))
peers = sys.argv[2:]


def median_ms(row, who):
    runs = times.get((row, who))
    return f"{statistics.median(runs.values()) / 1000:.3f} ms" if runs else "–"


def ratio(row, who):
    ours, theirs = times.get((row, "ours")), times.get((row, who))
    if not ours or not theirs:
        return "–"
    return f"{statistics.median(ours[r] / theirs[r] for r in ours if r in theirs):.2f}"


def kib(row, who):
    runs = memory.get((row, who))
    return str(int(statistics.median(runs))) if runs else "–"


print("| Conversion | zanthery-cli | " + " | ".join(peers) + " | " +
      " | ".join("ours / " + p for p in peers) + " | KiB ours | " +
      " | ".join("KiB " + p for p in peers) + " |")
print("|---" * (2 + 3 * len(peers) + 1) + "|")
for row in rows:
    print(f"| {row} | {median_ms(row, 'ours')} | " +
          " | ".join(median_ms(row, p) for p in peers) + " | " +
          " | ".join(ratio(row, p) for p in peers) + f" | {kib(row, 'ours')} | " +
          " | ".join(kib(row, p) for p in peers) + " |")
