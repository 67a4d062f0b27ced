"""Reads the lines of bench/rounds (round, name, microseconds, KiB) and prints, for each row, the
median wall time of each of its commands, the median of the per-round ratios of ours to each of
the others, and the median peak memory. A command is named ROW/WHO; WHO "ours" is the one the
others are set against. Usage: summarize.py TIMES [WHO...], the columns in that order (by default
PEERS)."""
import statistics
import sys
from collections import defaultdict

PEERS = ["floor", "objcopy", "srec_cat", "srec_cmp"]


def header(peers):
    """The table's first two lines, as bench/report holds the README to them."""
    return ("| Conversion | zanthery-cli | " + " | ".join(peers) + " | " +
            " | ".join("ours / " + p for p in peers) + " | KiB ours | " +
            " | ".join("KiB " + p for p in peers) + " |\n" + "|---" * (2 + 3 * len(peers) + 1) + "|")


def main():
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
    peers = sys.argv[2:] or PEERS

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

    print(header(peers))
    for row in rows:
        print(f"| {row} | {median_ms(row, 'ours')} | " +
              " | ".join(median_ms(row, p) for p in peers) + " | " +
              " | ".join(ratio(row, p) for p in peers) + f" | {kib(row, 'ours')} | " +
              " | ".join(kib(row, p) for p in peers) + " |")


if __name__ == "__main__":
    main()
