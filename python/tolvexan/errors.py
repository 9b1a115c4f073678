"""Errors: one class per ``tolvexan:`` identifier of the Octave functions.

Every class derives from :class:`Error`, whose ``identifier`` is the
identifier that cfsinfo, cfsread and cfswrite raise for the same failure,
so ``except tolvexan.Error`` catches them all and ``e.identifier`` tells
them apart as in Octave. Bad arguments also derive from ``ValueError``,
a file that cannot be opened from ``OSError``.
"""

# The meanings of the library's result codes, as the Octave layer's
# cfs_code_text gives them; a test compares the two.
CODE_TEXT = {
    -1: 'no free handle: 128 files are open',
    -2: 'the file cannot be created or opened',
    -3: 'not a data file of this library, or damaged',
    -4: 'read or write failure of the storage',
    -5: 'the handle names no open file',
    -6: "not allowed in this file's mode",
    -7: 'bad channel number, or number of channels',
    -8: 'no such data section',
    -9: 'bad variable number or kind, or number of variables',
    -10: ('bad argument: a size, offset, count, flag, type '
          'code or text outside what the operation takes'),
    -11: 'out of memory',
    -12: 'stored bytes fail their checksum: the file is damaged there',
}


def code_text(code):
    """The meaning of a negative result code of the CFS library."""
    return CODE_TEXT.get(code, 'an unknown failure of the library')


class Error(Exception):
    """A failure of tolvexan; ``identifier`` is its ``tolvexan:...`` name."""
    identifier = 'tolvexan:error'


class BadArgument(Error, ValueError):
    identifier = 'tolvexan:badArgument'


class BadOption(Error, ValueError):
    identifier = 'tolvexan:badOption'


class BadStruct(Error, ValueError):
    identifier = 'tolvexan:badStruct'


class BadData(Error, ValueError):
    identifier = 'tolvexan:badData'


class Open(Error, OSError):
    identifier = 'tolvexan:open'


class Create(Error, OSError):
    identifier = 'tolvexan:create'


class Read(Error):
    identifier = 'tolvexan:read'


class Write(Error):
    identifier = 'tolvexan:write'


class Mismatch(Error):
    identifier = 'tolvexan:mismatch'


class NoSection(Error, LookupError):
    identifier = 'tolvexan:noSection'


class NoChannel(Error, LookupError):
    identifier = 'tolvexan:noChannel'


class Damaged(Read):
    identifier = 'tolvexan:damaged'


class Library(Error, OSError):
    """The CFS library cannot be loaded or lacks an operation."""
    identifier = 'tolvexan:library'


BY_IDENTIFIER = {c.identifier: c for c in (
    BadArgument, BadOption, BadStruct, BadData, Open, Create, Read, Write, Mismatch,
    NoSection, NoChannel, Damaged, Library)}


def fail(cls, doing, path, what):
    """Raises cls with "cannot <doing> '<path>': <what>", where what is a
    text or a library result code, given with its meaning."""
    if isinstance(what, int):
        what = f'{code_text(what)} ({what})'
        if cls is Read and what.endswith('(-12)'):
            cls = Damaged
    raise cls(f"cannot {doing} '{path}': {what}")
