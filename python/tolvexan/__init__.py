"""tolvexan: CFS data files in Python, with numpy.

The same three calls as the Octave functions, with the same field names,
defaults, numbering and errors:

    info = tolvexan.info(path)                      # cfsinfo
    d = tolvexan.read(path, sections=..., channels=..., range=(t0, t1), raw=False)
    tolvexan.write(path, d, append=False)           # cfswrite

Data sections are numbered from 1 and channels from 0, as in Octave and in
the file, so that a script reads the same in both languages. Samples come
as numpy arrays. Every failure is a tolvexan.Error whose ``identifier`` is
the one Octave gives (tolvexan:open, tolvexan:noSection, ...).

A Neo reader is in tolvexan.neo (TolvexanRawIO, TolvexanIO).
"""
from .errors import (Error, BadArgument, BadOption, BadStruct, BadData, Open, Create, Read,
                     Write, Mismatch, NoSection, NoChannel, Damaged, Library)
from ._read import info, read
from ._write import write
from ._times import Times



def _version():
    try:
        from importlib.metadata import version
        return version('tolvexan')
    except Exception:
        # Run from the source tree: the project's VERSION.
        import os
        try:
            with open(os.path.join(os.path.dirname(__file__), '..', '..', 'VERSION')) as f:
                return f.readline().strip()
        except OSError:
            return None


__version__ = _version()

__all__ = ['info', 'read', 'write', 'Error', 'BadArgument', 'BadOption', 'BadStruct', 'BadData',
           'Open', 'Create', 'Read', 'Write', 'Mismatch', 'NoSection', 'NoChannel', 'Damaged',
           'Library', 'Times']
