"""The CFS library, bound by export ordinal through ctypes.

The library exports one C function, ``cfs32_export(ordinal)``, which returns
the operation with that ordinal (or null). Each operation is given its C
signature here once; the rest of the package calls ``lib().op(ordinal)``.
"""
import ctypes
import os
import threading

from . import errors

i16 = ctypes.c_int16
u16 = ctypes.c_uint16
i32 = ctypes.c_int32
u8 = ctypes.c_uint8
i8 = ctypes.c_int8
f32 = ctypes.c_float
P = ctypes.c_void_p
S = ctypes.c_char_p


class VarDesc(ctypes.Structure):
    """The 36-byte variable description record, packed."""
    _pack_ = 1
    _fields_ = [('description', ctypes.c_char * 22), ('varType', u8), ('reserved', u8),
                ('units', ctypes.c_char * 10), ('varSize', i16)]


assert ctypes.sizeof(VarDesc) == 36

VD = ctypes.POINTER(VarDesc)
pi16 = ctypes.POINTER(i16)
pi32 = ctypes.POINTER(i32)
pu16 = ctypes.POINTER(u16)
pu8 = ctypes.POINTER(u8)
pi8 = ctypes.POINTER(i8)
pf32 = ctypes.POINTER(f32)

# ordinal: (result, argument types)
SIGNATURES = {
    2: (i16, [S, S, i32, i32, VD, VD, i32, i32]),       # create file
    3: (i16, [i32, i32, S, S, S, i32, i32, i32, i32]),  # set file channel
    4: (i16, [i32, i32, i32, i32, i32, f32, f32, f32, f32]),  # set data-section channel
    5: (i16, [i32, i32, i32, i32, P]),                  # write data
    6: (i16, [i32]),                                    # clear data section
    8: (i16, [i32, i32, i32]),                          # insert data section
    9: (i16, [i32, i32]),                               # remove data section
    10: (i16, [i32, S]),                                # set comment
    11: (i16, [i32, i32, i32, i32, P]),                 # set variable value
    12: (i16, [i32]),                                   # close file
    13: (i16, [S, i32, i32]),                           # open file
    14: (i16, [i32, P, P, P]),                          # get general info
    15: (i16, [i32, pi16, pi16, pi16, pi16]),           # get file info
    16: (i16, [i32, i32, i32, pi16, pu8, P, P]),        # get variable description
    17: (i16, [i32, i32, i32, i32, P]),                 # get variable value
    18: (i16, [i32, i32, P, P, P, pi8, pi8, pi16, pi16]),  # get file channel
    19: (i16, [i32, i32, i32, pi32, pi32, pf32, pf32, pf32, pf32]),  # get data-section channel
    20: (i16, [i32, i32, i32, i32, i32, P, i32]),       # get channel data
    21: (i32, [i32, i32]),                              # get data-section size
    22: (i16, [i32, i32, i32, i32, P]),                 # read data
    23: (u16, [i16]),                                   # flag value
    24: (i16, [i32, i32, i32, pu16]),                   # data-section flags
    25: (i16, [pi16, pi16, pi16]),                      # file error
    26: (i16, [i32]),                                   # commit file
    27: (i32, [i32]),                                   # file size
    28: (i16, [i32, i32, i32]),                         # append data section
    # Optional: sections' sizes and flags, one channel's descriptions in
    # many sections, one variable's values in many sections.
    101: (i16, [i32, i32, i32, pi32, pu16]),
    102: (i16, [i32, i32, i32, i32, pi32, pi32, pf32]),
    103: (i16, [i32, i32, i32, i32, P, i32]),
}

OPTIONAL = (101, 102, 103)


class Library:
    """A loaded libcfs32 and its operations, bound on first use."""

    def __init__(self, path):
        self.path = path
        try:
            self.dll = ctypes.CDLL(path)
            export = self.dll.cfs32_export
        except (OSError, AttributeError) as e:
            raise errors.Library(f"cannot load the CFS library '{path}': {e}") from None
        export.restype = P
        export.argtypes = [ctypes.c_int]
        self._export = export
        self._ops = {}

    def has(self, ordinal):
        return self._bind(ordinal) is not None

    def _bind(self, ordinal):
        if ordinal not in self._ops:
            address = self._export(ordinal)
            fn = None
            if address:
                restype, argtypes = SIGNATURES[ordinal]
                fn = ctypes.CFUNCTYPE(restype, *argtypes)(address)
            self._ops[ordinal] = fn
        return self._ops[ordinal]

    def op(self, ordinal):
        fn = self._bind(ordinal)
        if fn is None:
            raise errors.Library(f"the CFS library '{self.path}' lacks operation {ordinal}")
        return fn


_lock = threading.Lock()
_library = None


def library_path():
    """Where the library is taken from: $TOLVEXAN_LIBCFS, else the copy
    installed beside this package, else libcfs32.so on the search path."""
    given = os.environ.get('TOLVEXAN_LIBCFS')
    if given:
        return given
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'libcfs32.so')
    if os.path.exists(here):
        return here
    return 'libcfs32.so'


def lib():
    global _library
    with _lock:
        if _library is None:
            _library = Library(library_path())
        return _library
