#!/usr/bin/env python3
"""Writes the release's table of geographic coordinate systems.

Usage: gcs_table.py <proj.db> <gcs.csv>

One line per EPSG geographic 2D system that is not deprecated, ordered by
code: code, name, datum code, datum name, after a header line. The fields
are not quoted, so a name holding a comma or a quotation mark is refused.
Lines end in a carriage return and a line feed: the reader drops the
character before each line feed.
"""
import os
import sqlite3
import sys

QUERY = """
SELECT g.code, g.name, g.datum_code, d.name
  FROM geodetic_crs AS g
  JOIN geodetic_datum AS d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code
 WHERE g.auth_name = 'EPSG' AND g.type = 'geographic 2D' AND g.deprecated = 0
 ORDER BY CAST(g.code AS INTEGER)
"""


def main(database, output):
    connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
    rows = connection.execute(QUERY).fetchall()
    connection.close()
    if not rows:
        sys.exit("gcs_table: no geographic systems in %s" % database)
    lines = ["COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,DATUM_NAME"]
    for row in rows:
        fields = [str(field) for field in row]
        for field in fields:
            if "," in field or '"' in field:
                sys.exit("gcs_table: %r cannot be written unquoted" % field)
        lines.append(",".join(fields))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".new"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write("".join(line + "\r\n" for line in lines))
    os.replace(temporary, output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
