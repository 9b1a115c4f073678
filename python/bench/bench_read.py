"""The Python package's row of the benchmark: reading N int16 samples in
physical units with tolvexan.read, beside numpy.fromfile of the same
samples converted to float64, medians of repeated runs in one process.

    /usr/bin/python3 python/bench/bench_read.py '[1e6 5e7]'

(scripts/bench runs it with the library of the build.)"""
import gc
import os
import re
import statistics
import sys
import tempfile
import time

import numpy as np

import tolvexan


def timed(reps, fn):
    times = []
    for _ in range(reps):
        gc.collect()
        t0 = time.perf_counter()
        out = fn()
        times.append(time.perf_counter() - t0)
        del out
    return statistics.median(times)


def row(path, n, ours, what, theirs, goal=None):
    ratio = ours / theirs
    mark = '' if goal is None else f'<= {goal:g} ' + ('met' if ratio <= goal else 'MISSED')
    print(f'{path:<44} {n:12d} {ours:12.4f} {what:<36} {theirs:12.4f} {ratio:8.2f}  {mark}')


def main(sizes):
    print(f'\ntolvexan Python benchmark: Python {sys.version.split()[0]}, numpy '
          f'{np.__version__}, medians of repeated runs\n')
    print(f'{"path":<44} {"N":>12} {"ours (s)":>12} {"compared with":<36} {"theirs (s)":>12} '
          f'{"ratio":>8}  goal')
    with tempfile.TemporaryDirectory() as tmp:
        for n in sizes:
            reps = 5 if n > 1e7 else 11
            x = (np.arange(n, dtype=np.int64) % 65536 - 32768).astype(np.int16)
            cfs = os.path.join(tmp, 'read.cfs')
            raw = os.path.join(tmp, 'read.bin')
            tolvexan.write(cfs, {'raw': True, 'channels': [
                {'name': 'v', 'yUnits': 'mV', 'xUnits': 's', 'dataType': 'int16'}],
                'sections': [{'data': [x], 'channels': [{'yScale': 0.5, 'yOffset': 1.0,
                                                          'xScale': 5e-5, 'xOffset': 0}]}]})
            x.tofile(raw)
            del x
            ours = timed(reps, lambda: tolvexan.read(cfs)['sections'][0]['data'][0])
            plain = timed(reps, lambda: np.fromfile(raw, '<i2').astype(np.float64))
            scaled = timed(reps, lambda: np.fromfile(raw, '<i2').astype(np.float64) * 0.5 + 1.0)
            ours_raw = timed(reps, lambda: tolvexan.read(cfs, raw=True)['sections'][0]['data'][0])
            plain_raw = timed(reps, lambda: np.fromfile(raw, '<i2'))
            label = 'tolvexan.read int16 -> physical float64'
            # The goal is set for long channels; a short one mostly measures
            # the opening of the file (about a millisecond).
            row(label, n, ours, 'np.fromfile int16 .astype(float64)', plain,
                1.2 if n >= 5e7 else None)
            row(label, n, ours, 'np.fromfile, astype, * a + b', scaled)
            row('tolvexan.read raw=True int16', n, ours_raw, 'np.fromfile int16', plain_raw)
            print(f'{"":<44} {n:12d} {n * 8 / ours / 1e9:12.1f} GB/s of float64 out')
            os.remove(cfs)
            os.remove(raw)


if __name__ == '__main__':
    arg = sys.argv[1] if len(sys.argv) > 1 else '[1e6 5e7]'
    main([int(float(v)) for v in re.split(r'[\s,\[\]]+', arg) if v])
