"""Windows of a matrix as numpy cuts them, for the matrix filter tests.

Arguments: rows columns, then the values row by row. Each line of standard
input is "row_start row_end column_start column_end"; each line of output is
"rows columns v1 v2 ..." of a.reshape(rows, columns)[rs:re, cs:ce].
"""
import sys

import numpy

rows, columns = int(sys.argv[1]), int(sys.argv[2])
a = numpy.array([float(v) for v in sys.argv[3:]]).reshape(rows, columns)
for line in sys.stdin:
    rs, re, cs, ce = (int(v) for v in line.split())
    window = a[rs:re, cs:ce]
    print(window.shape[0], window.shape[1], *(repr(float(v)) for v in window.ravel()))
