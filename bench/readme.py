"""The README's figures, as bench/report writes them between its two marks, and the check that
they have that shape.
Usage: readme.py write README FACTS COMPARE ENGINE_JSON: FACTS holds lines "KEY VALUE" (date,
       cores, processor, system, filesystem, load-before, load-after, batch-one, batch-many in
       KiB), COMPARE is what bench/compare printed, ENGINE_JSON Google Benchmark's JSON.
       readme.py check README: fails, saying where, where the figures between the marks do not
       have the shape this writes."""
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from summarize import PEERS, header  # noqa: E402

BEGIN = "<!-- bench/report: begin; the figures up to its end are written by bench/report -->"
END = "<!-- bench/report: end -->"

MEASURED = ("Measured by `bench/report` on {date}: {cores} cores of {processor}, {system}, files "
            "on {filesystem}; the load {load-before} before, {load-after} after.")
MEASURED_SHAPE = (r"Measured by `bench/report` on \d{4}-\d\d-\d\d \d\d:\d\d UTC: \d+ cores of .+, "
                  r".+, files on \S+; the load [\d.]+ [\d.]+ [\d.]+ before, [\d.]+ [\d.]+ [\d.]+ "
                  r"after\.")
COMPARE_LEAD = ("Whole conversions of one 64 KiB image (`bench/compare`, {rounds} rounds on one "
                "core, each command once a round in shuffled order, each run replacing the file "
                "its run of the round before wrote): median wall times, the median of the rounds' "
                "own ratios of ours to the floor program and to each peer (for the diff, "
                "`srec_cmp`), and median peak memory:")
COMPARE_LEAD_SHAPE = (r"Whole conversions of one 64 KiB image \(`bench/compare`, \d+ rounds on one "
                      r"core, .*")
BATCH = ("The batch (`bench/batch`, {rounds} rounds), 1000 binary files of 4 KiB into Intel HEX: "
         "{empty}; {replacing}.")
BATCH_SHAPE = (r"The batch \(`bench/batch`, \d+ rounds\), 1000 binary files of 4 KiB into Intel "
               r"HEX: into an empty directory: .* times faster; replacing the files: .* times "
               r"faster\.")
MEMORY = ("A batch's peak memory: {one} KiB for one input of 4 KiB, {many} KiB for 10,000 of them "
          "in one call ({more} KiB more).")
MEMORY_SHAPE = (r"A batch's peak memory: \d+ KiB for one input of 4 KiB, \d+ KiB for 10,000 of "
                r"them in one call \(-?\d+ KiB more\)\.")
ENGINE_LEAD = ("The engine (`build/bench/engine_bench`, on one core): each reader and writer on a "
               "full 64 KiB image, as one part and as 64, in GiB of its file a second, and the "
               "content detection of each format's file, whole and with a damaged record:")
ENGINE_HEADER = ("| Format | read, one part | read, 64 parts | write, one part | write, 64 parts "
                 "| detect | detect, damaged |\n|---|---|---|---|---|---|---|")
FIGURE = r"(–|[\d.]+( ms| µs)?)"


def facts(path):
    return dict(line.rstrip("\n").split(" ", 1) for line in open(path) if " " in line)


def engine_table(path):
    rows = {}
    for bench in json.load(open(path))["benchmarks"]:
        if bench.get("error_occurred"):
            continue
        kind, key, *rest = bench["name"].split("/")
        row = rows.setdefault(key, {})
        if kind == "detect":
            unit = {"ns": 1e-3, "us": 1, "ms": 1e3}[bench["time_unit"]]
            row["detect, damaged" if rest == ["damaged"] else "detect"] = (
                f"{bench['real_time'] * unit:.2f} µs")
        else:
            part = "one part" if rest == ["one_part"] else "64 parts"
            row[f"{kind}, {part}"] = f"{bench['bytes_per_second'] / 2**30:.1f}"
    columns = [c.strip() for c in ENGINE_HEADER.split("\n")[0].strip("|").split("|")][1:]
    lines = [ENGINE_HEADER]
    for key, row in rows.items():
        lines.append(f"| {key} | " + " | ".join(row.get(c, "–") for c in columns) + " |")
    return "\n".join(lines)


def section(fact, compare, engine):
    lines = open(compare).read().splitlines()
    rounds = re.search(r"^(\d+) rounds", "\n".join(lines), re.M)[1]
    table = "\n".join(line for line in lines if line.startswith("|"))
    batch = [line.strip() for line in lines if line.startswith("  into") or
             line.startswith("  replacing")]
    batch_rounds = re.search(r"bin to ihex, (\d+) rounds", "\n".join(lines))[1]
    one, many = int(fact["batch-one"]), int(fact["batch-many"])
    return "\n\n".join([
        BEGIN,
        MEASURED.format(**fact),
        COMPARE_LEAD.format(rounds=rounds),
        table,
        BATCH.format(rounds=batch_rounds, empty=batch[0], replacing=batch[1]),
        MEMORY.format(one=one, many=many, more=many - one),
        ENGINE_LEAD,
        engine_table(engine),
        END,
    ])


def write(readme, fact, compare, engine):
    text = Path(readme).read_text()
    start, end = text.index(BEGIN), text.index(END) + len(END)
    Path(readme).write_text(text[:start] + section(facts(fact), compare, engine) + text[end:])


def check(readme):
    text = Path(readme).read_text()
    if BEGIN not in text or END not in text:
        sys.exit(f"{readme}: the bench/report marks are missing")
    body = text[text.index(BEGIN) + len(BEGIN):text.index(END)].strip("\n")
    blocks = body.split("\n\n")
    shapes = [MEASURED_SHAPE, COMPARE_LEAD_SHAPE, "compare table", BATCH_SHAPE, MEMORY_SHAPE,
              re.escape(ENGINE_LEAD), "engine table"]
    if len(blocks) != len(shapes):
        sys.exit(f"{readme}: bench/report's section has {len(blocks)} paragraphs, not "
                 f"{len(shapes)}")
    for block, shape in zip(blocks, shapes):
        if shape.endswith("table"):
            head = header(PEERS) if shape == "compare table" else ENGINE_HEADER
            lines = block.split("\n")
            cells = head.split("\n")[0].count("|")
            if "\n".join(lines[:2]) != head or len(lines) < 3:
                sys.exit(f"{readme}: the {shape} does not start as bench/report writes it")
            for line in lines[2:]:
                fields = [f.strip() for f in line.strip("|").split("|")]
                if line.count("|") != cells or not all(re.fullmatch(FIGURE, f) for f in fields[1:]):
                    sys.exit(f"{readme}: a row of the {shape} is not as bench/report writes it: "
                             f"{line}")
        elif not re.fullmatch(shape, block.replace("\n", " "), re.S):
            sys.exit(f"{readme}: not as bench/report writes it: {block[:80]}")


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(*sys.argv[2:6])
    else:
        check(sys.argv[2])
