#!/usr/bin/python3
"""Audits every landblock of a world and writes one CSV row per landblock: its key, the
surfaces found, decoded and failed, the dominant category, the mean colour and a count per
category. Prints the world's totals and histogram.

    world_summary.py PORTAL_DAT CELL_DAT OUT_CSV [--jobs N]

The same rows load into pandas with pandas.DataFrame(audit.to_records()).
"""

from __future__ import annotations

import argparse
import csv
import sys

import quillfen


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("portal_dat")
    parser.add_argument("cell_dat")
    parser.add_argument("out_csv")
    parser.add_argument("--jobs", type=int, default=None, help="threads (default: the number of cores)")
    args = parser.parse_args()

    try:
        portal = quillfen.open_dat(args.portal_dat)
        cell = quillfen.open_dat(args.cell_dat)
        audit = quillfen.audit_world(portal, cell, jobs=args.jobs)
    except quillfen.Error as error:
        print(f"world_summary: {error}", file=sys.stderr)
        return 1

    rows = audit.to_records("landblocks")
    with open(args.out_csv, "w", newline="", encoding="utf-8") as out:
        writer = csv.DictWriter(out, fieldnames=list(rows[0]) if rows else ["landblock"])
        writer.writeheader()
        for row in rows:
            writer.writerow({**row, "landblock": f"0x{row['landblock']:04X}"})

    print(f"{len(rows)} landblocks, {audit.unique_surfaces} unique surfaces: "
          f"{audit.decoded} decoded, {audit.failed} failed")
    for category, count in audit.category_counts.items():
        print(f"{count:10} {category.value}")
    for warning in audit.warnings:
        print(f"  warn: surface 0x{warning.id:08X}: {warning.reason}")
    print(f"Wrote {args.out_csv}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
