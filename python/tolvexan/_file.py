"""An open CFS file: a context manager over the library's handle, with one
method for each operation the package reads through."""
import ctypes
import os

import numpy as np

from . import errors
from ._library import VarDesc, lib

VALUE_AREA = 32768  # large enough for any variable's value (a text of 32767 and its zero)

# Sample type codes: numpy dtype (little-endian, as the file stores them) and
# the class name that Octave's functions use for them.
TYPES = {
    2: ('<i2', 'int16'),
    3: ('<u2', 'uint16'),
    4: ('<i4', 'int32'),
    5: ('<f4', 'single'),
    6: ('<f8', 'double'),
}


def encode(text):
    """A text as the bytes the file stores (UTF-8; any bytes read back as
    they were, through surrogate escapes)."""
    return text.encode('utf-8', 'surrogateescape')


def decode(raw):
    return raw.split(b'\0', 1)[0].decode('utf-8', 'surrogateescape')


def check_path(path, doing):
    try:
        path = os.fspath(path)
    except TypeError:
        raise errors.BadArgument(
            f'cannot {doing} a file: its name must be a text or a path, '
            f'not {type(path).__name__}') from None
    if isinstance(path, bytes):
        path = path.decode('utf-8', 'surrogateescape')
    if not isinstance(path, str):
        raise errors.BadArgument(f'cannot {doing} a file: its name must be a text')
    raw = encode(path)
    if b'\0' in raw:
        raise errors.BadArgument(f"cannot {doing} '{path}': its name holds a zero byte")
    if len(raw) > 1023:
        raise errors.BadArgument(f"cannot {doing} '{path[:40]}...': its name is longer "
                                 f"than 1023 bytes")
    return path


def file_error():
    """Operation 25: (recorded, handle, operation, code), and the record cleared."""
    h, o, e = ctypes.c_int16(), ctypes.c_int16(), ctypes.c_int16()
    r = lib().op(25)(ctypes.byref(h), ctypes.byref(o), ctypes.byref(e))
    return r == 1, h.value, o.value, e.value


class CfsFile:
    """A file opened through the library, closed when the ``with`` ends.

    ``CfsFile(path)`` opens for reading; ``CfsFile.create(...)`` makes a new
    file; ``CfsFile(path, edit=True)`` opens for editing."""

    def __init__(self, path, edit=False, doing='open', cls=errors.Open, handle=None):
        self.path = path
        self.lib = lib()
        if handle is None:
            handle = self.lib.op(13)(encode(path), 1 if edit else 0, 0)
            if handle < 0:
                errors.fail(cls, doing, path, int(handle))
        self.handle = handle
        # The library keeps its first refusal until it is asked for it;
        # asking now means that a later record belongs to this file's work.
        file_error()

    @classmethod
    def create(cls, path, comment, channels, file_vars, section_vars, shown=None):
        """Operation 2 with VarDesc records made of (description, units,
        type, size) tuples; file_vars[0] is the writer's stamp."""
        fv = (VarDesc * max(len(file_vars), 1))()
        sv = (VarDesc * max(len(section_vars), 1))()
        for records, descs in ((fv, file_vars), (sv, section_vars)):
            for i, (description, units, vtype, size) in enumerate(descs):
                records[i].description = encode(description)
                records[i].units = encode(units)
                records[i].varType = vtype
                records[i].varSize = size
        h = lib().op(2)(encode(path), encode(comment), 1024, channels, fv, sv,
                        len(file_vars), len(section_vars))
        if h < 0:
            errors.fail(errors.Create, 'create', shown or path, int(h))
        f = cls(path, handle=h)
        f.path = shown or path
        return f

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        # A file left open by a failure that escaped every path is still let go.
        try:
            self.close()
        except Exception:
            pass

    def close(self):
        """Operation 12; returns its result (0, or a negative code)."""
        h, self.handle = getattr(self, 'handle', None), None
        if h is None:
            return 0
        return int(self.lib.op(12)(h))

    # Reading.
    def file_info(self):
        n = [ctypes.c_int16() for _ in range(4)]
        self.lib.op(15)(self.handle, *[ctypes.byref(x) for x in n])
        return tuple(x.value for x in n)

    def gen_info(self):
        t, d, c = (ctypes.create_string_buffer(10), ctypes.create_string_buffer(10),
                   ctypes.create_string_buffer(74))
        self.lib.op(14)(self.handle, t, d, c)
        return decode(t.raw), decode(d.raw), decode(c.raw)

    def var_desc(self, var_no, kind):
        size, vtype = ctypes.c_int16(), ctypes.c_uint8()
        units, desc = ctypes.create_string_buffer(10), ctypes.create_string_buffer(22)
        self.lib.op(16)(self.handle, var_no, kind, ctypes.byref(size), ctypes.byref(vtype),
                        units, desc)
        return size.value, vtype.value, decode(units.raw), decode(desc.raw)

    def var_value(self, var_no, kind, section, vtype, size, area=None):
        """A variable's value by the type and size the file describes it
        with: int for codes 2-4, float for 5 and 6, str for 7; None for a
        type that holds no value."""
        if vtype == 7:
            area = area if area is not None else ctypes.create_string_buffer(VALUE_AREA)
            ctypes.memset(area, 0, max(size, 0) + 1)
            self.lib.op(17)(self.handle, var_no, kind, section, area)
            return decode(area.raw[:max(size, 0) + 1])
        if vtype not in TYPES:
            return None
        area = area if area is not None else ctypes.create_string_buffer(VALUE_AREA)
        ctypes.memset(area, 0, 8)
        self.lib.op(17)(self.handle, var_no, kind, section, area)
        value = np.frombuffer(area.raw[:8], TYPES[vtype][0], 1)[0]
        return int(value) if vtype <= 4 else float(value)

    def file_chan(self, channel):
        name, yu, xu = (ctypes.create_string_buffer(22), ctypes.create_string_buffer(10),
                        ctypes.create_string_buffer(10))
        dt, dk, sp, ot = ctypes.c_int8(), ctypes.c_int8(), ctypes.c_int16(), ctypes.c_int16()
        self.lib.op(18)(self.handle, channel, name, yu, xu, ctypes.byref(dt), ctypes.byref(dk),
                        ctypes.byref(sp), ctypes.byref(ot))
        return (decode(name.raw), decode(yu.raw), decode(xu.raw), dt.value, dk.value,
                sp.value, ot.value)

    def ds_chan(self, channel, section):
        so, pts = ctypes.c_int32(), ctypes.c_int32()
        f = [ctypes.c_float() for _ in range(4)]
        self.lib.op(19)(self.handle, channel, section, ctypes.byref(so), ctypes.byref(pts),
                        *[ctypes.byref(x) for x in f])
        return (so.value, pts.value) + tuple(float(x.value) for x in f)

    def ds_flags(self, section):
        flags = ctypes.c_uint16()
        self.lib.op(24)(self.handle, section, 0, ctypes.byref(flags))
        return flags.value

    def ds_size(self, section):
        return int(self.lib.op(21)(self.handle, section))

    def read_data(self, section, offset, nbytes, address):
        """Operation 22: nbytes from byte offset of a section to address."""
        return int(self.lib.op(22)(self.handle, section, offset, nbytes, address))

    def check_record(self, cls, doing):
        """Raises the library's recorded refusal, if there is one: the
        getters report nothing themselves, and a refusal would otherwise
        pass for zeros or empty texts."""
        recorded, _, _, code = file_error()
        if recorded:
            errors.fail(cls, doing, self.path, code)
