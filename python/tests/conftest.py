"""Shared fixtures: Octave with the module and the user layer, for the tests
that check files across the two languages.

CTest sets TOLVEXAN_BUILD (the build with the module and libcfs32.so),
TOLVEXAN_SOURCE and TOLVEXAN_LIBCFS; run by hand, the tests that need
Octave are skipped when there is no build to take it from."""
import json
import os
import shutil
import subprocess

import numpy as np
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get('TOLVEXAN_SOURCE', os.path.dirname(os.path.dirname(HERE)))
BUILD = os.environ.get('TOLVEXAN_BUILD', os.path.join(SOURCE, 'build'))


def as_list(v):
    """jsonencode writes a 1x1 struct array as an object and a scalar as a
    number: back to lists."""
    if v is None:
        return []
    return v if isinstance(v, list) else [v]


class Octave:
    def __init__(self, exe):
        self.exe = exe

    def run(self, code):
        setup = (f"addpath('{BUILD}', '{os.path.join(SOURCE, 'inst')}', "
                 f"'{os.path.join(HERE, 'octave')}');")
        r = subprocess.run([self.exe, '--no-gui', '--norc', '--no-history', '-q', '--eval',
                            setup + code], capture_output=True, text=True, timeout=300)
        if r.returncode != 0:
            raise AssertionError(f'Octave failed ({r.returncode}):\n{code}\n{r.stdout}\n{r.stderr}')
        return r.stdout

    def read(self, path, out, options=''):
        """cfsread(path, options...) as (everything but samples, [(data,
        time) for each section and channel])."""
        self.run(f"dump_read('{path}', '{out}'{', ' + options if options else ''});")
        with open(out + '.json') as f:
            d = json.load(f)
        flat = np.fromfile(out + '.bin', np.float64)
        pieces, at = [], 0
        counts = d['counts']
        if counts and not isinstance(counts[0], list):
            counts = [counts]
        for n, m in counts:
            n, m = int(n), int(m)
            pieces.append((flat[at:at + n], flat[at + n:at + n + m]))
            at += n + m
        return d, pieces


@pytest.fixture(scope='session')
def octave():
    exe = shutil.which(os.environ.get('OCTAVE', 'octave-cli'))
    if exe is None or not os.path.exists(os.path.join(BUILD, 'tolvexan.mex')):
        pytest.skip('needs octave-cli and a build with the module (TOLVEXAN_BUILD)')
    return Octave(exe)
