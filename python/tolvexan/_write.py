"""write(): a file from a dict (as read returns it) or from sweeps.

What cannot be stored exactly as given is refused, never reshaped: the
checks all run before the file is created, and the file is written under a
temporary name beside the target and moved into place only when complete.
"""
import ctypes
import math
import os
import shutil
import struct
import uuid
from collections.abc import Mapping

import numpy as np

from . import errors
from ._file import TYPES, CfsFile, check_path, encode, file_error
from ._read import _info

MAX_CHANNELS = 1024
MAX_FILE_VARS = 99      # file variable 0 is the writer's stamp
MAX_SECTION_VARS = 100
MAX_BYTES = 2 ** 31 - 1
PIECE = 1 << 16
STAMP = ('Written from Python', 'tolvexan', 2, 2)
STAMP_VALUE = 1600

# Class names and numpy dtype names of the sample types; 'char' is a text
# variable (code 7).
TYPE_NAMES = {'int16': 2, 'uint16': 3, 'int32': 4, 'single': 5, 'float32': 5, 'double': 6,
              'float64': 6, 'char': 7, 'str': 7}
INTEGER = {2: (-32768, 32767), 3: (0, 65535), 4: (-2 ** 31, 2 ** 31 - 1)}

TOP_KEYS = {'file', 'comment', 'date', 'time', 'created', 'writer', 'channels', 'fileVars',
            'sectionVars', 'sections', 'raw'}
CHANNEL_KEYS = {'number', 'name', 'yUnits', 'xUnits', 'dataType', 'className', 'dataKind',
                'spacing', 'other'}
SECTION_KEYS = {'number', 'flags', 'flagNumbers', 'bytes', 'vars', 'channels', 'data', 'time'}
SECTION_CHANNEL_KEYS = {'points', 'yScale', 'yOffset', 'xScale', 'xOffset', 'startOffset'}
VAR_KEYS = {'description', 'units', 'type', 'size', 'value'}


def single(x):
    """x rounded to the nearest IEEE single, as a float."""
    return float(np.float32(x))


class _Bad:
    """Raises tolvexan.BadStruct "cannot write '<file>': ..."."""

    def __init__(self, path):
        self.path = path

    def __call__(self, text, cls=errors.BadStruct):
        raise cls(f"cannot write '{self.path}': {text}")


def _keys(d, allowed, what, bad):
    if not isinstance(d, Mapping):
        bad(f'{what} must be a dict')
    unknown = sorted(str(k) for k in d if k not in allowed)
    if unknown:
        bad(f"{what} has the unknown field{'s' if len(unknown) > 1 else ''} "
            f"{', '.join(unknown)} (known: {', '.join(sorted(allowed))})")


def _list(v, what, bad):
    """v as a list (None: empty); anything but a list or tuple is refused."""
    if v is None:
        return []
    if not isinstance(v, (list, tuple)):
        bad(f'{what} must be a list')
    return list(v)


def _given(d, key):
    v = d.get(key)
    if v is None or (isinstance(v, (list, tuple, np.ndarray, str)) and len(v) == 0):
        return None
    return v


def _text(d, key, default, most, what, bad):
    v = _given(d, key)
    if v is None:
        v = default
    if not isinstance(v, str):
        bad(f'{what} must be a text')
    if len(encode(v)) > most:
        bad(f"{what} '{v}' is longer than {most} bytes")
    return v


def _whole(v, lo, hi, what, bad):
    if isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, np.integer, float, np.floating)) \
            or not math.isfinite(v) or v != int(v) or not lo <= v <= hi:
        bad(f'{what} must be a whole number from {lo} to {hi}')
    return int(v)


def _int_field(d, key, default, lo, hi, what, bad):
    v = _given(d, key)
    return default if v is None else _whole(v, lo, hi, what, bad)


def _type_code(v, allowed, what, bad):
    code = 0
    if isinstance(v, str):
        code = TYPE_NAMES.get(v, 0)
    elif isinstance(v, type) or isinstance(v, np.dtype):
        try:
            code = TYPE_NAMES.get(np.dtype(v).name, 0)
        except TypeError:
            code = 0
    elif isinstance(v, (int, np.integer)) and not isinstance(v, (bool, np.bool_)):
        code = int(v)
    if code not in allowed:
        bad(f'{what} has data type {v!r}; it must be one of {list(allowed)} (or its class name)')
    return code


def _real(v, what, bad):
    """One real number (not a complex, text or array)."""
    if isinstance(v, np.ndarray) and v.ndim == 0:
        v = v[()]
    if isinstance(v, (bool, np.bool_)):
        return float(v)
    if not isinstance(v, (int, float, np.integer, np.floating)):
        bad(f'{what} needs one real number, not {type(v).__name__}')
    return float(v)


def _vector(x, what, bad):
    """x as a 1-D numpy array of real numbers, without a copy where it is one."""
    a = np.asarray(x)
    if a.ndim == 0:
        a = a.reshape(1)
    if a.ndim != 1:
        bad(f'{what} must be a vector (1-D), not of shape {a.shape}')
    if a.dtype.kind == 'c':
        bad(f'{what} holds complex values, which cannot be stored')
    if a.dtype.kind not in 'biuf':
        bad(f'{what} must hold real numbers, not {a.dtype}')
    return a


def _var_plan(v, values, what, bad):
    _keys(v, VAR_KEYS, what, bad)
    p = {'description': _text(v, 'description', '', 20, f'{what} description', bad),
         'units': _text(v, 'units', '', 8, f'{what} units', bad)}
    if _given(v, 'type') is not None:
        p['type'] = _type_code(v['type'], range(2, 8), what, bad)
    elif values and isinstance(values[0], str):
        p['type'] = 7
    else:
        p['type'] = 6
    if _given(v, 'size') is not None:
        p['size'] = _whole(v['size'], -32768, 32767, f'{what} size', bad)
    elif p['type'] == 7:
        p['size'] = max([1] + [len(encode(x)) for x in values if isinstance(x, str)])
    else:
        p['size'] = np.dtype(TYPES[p['type']][0]).itemsize
    return p


def _var_value(value, p, what, bad):
    """The bytes of a value as its description stores it."""
    if p['type'] == 7:
        if not isinstance(value, str):
            bad(f'{what} is of type 7 and needs a text')
        raw = encode(value)
        if len(raw) > max(p['size'], 0):
            bad(f"{what} '{value}' is longer than its size, {p['size']}")
        return raw + b'\0'
    x = _real(value, f'{what} (type {p["type"]})', bad)
    if p['type'] in INTEGER:
        lo, hi = INTEGER[p['type']]
        if not math.isfinite(x) or x != int(x) or not lo <= x <= hi:
            bad(f'{what} is {x:g}, not a whole number in the range of '
                f'{TYPES[p["type"]][1]}')
        x = int(x)
    elif p['type'] == 5 and math.isfinite(x) and not math.isfinite(single(x)):
        bad(f'{what} is {x:g}, outside the range of single')
    return np.array([x], TYPES[p['type']][0]).tobytes()


def _auto_scale(x, code):
    """A scale and offset, each a single as the file keeps them, under which
    the finite values of x fill the range of integer type code: every value
    reads back within half a step. (1, 0) when x has no finite values."""
    lo, hi = INTEGER[code]
    f = x[np.isfinite(x)] if x.dtype.kind == 'f' else x
    if f.size == 0:
        return 1.0, 0.0
    mn, mx = float(f.min()), float(f.max())
    if mn == mx:
        if mn == round(mn) and lo <= mn <= hi:
            return 1.0, 0.0
        return max(1.0, float(np.spacing(np.float32(abs(mn))))), single(mn)
    centre = (mn + mx) / 2
    mid = (lo + hi) / 2
    span = mx - mn
    slack = abs(centre - mid * span / (hi - lo)) * 2.0 ** -24
    want = (span + 2 * slack) / (hi - lo)
    a = single(want)
    if a < want:
        a = single(np.float32(a) + np.spacing(np.float32(a)))
    return a, single(centre - mid * a)


def _round(y):
    """Rounds y (float64) in place half away from zero, as Octave's round:
    the whole part, and one more where the fraction reaches a half (twice
    the fraction, exact, truncated: -1, 0 or 1)."""
    t = np.trunc(y)
    y -= t
    y *= 2
    np.trunc(y, out=y)
    y += t
    return y


def _closest(y, x, a, b, code):
    """(x - b) / a can miss the stored value that reads back as x by the
    rounding of its own steps; the residual and the neighbours mend it."""
    t = np.float32 if code == 5 else np.float64
    miss = np.nonzero((y.astype(np.float64) * a + b != x) & np.isfinite(x))[0]
    for k in (0, 1, -1, 2, -2):
        if miss.size == 0:
            break
        ym = y[miss].astype(np.float64)
        if k == 0:
            c = (ym + (x[miss] - (ym * a + b)) / a).astype(t)
        else:
            c = (y[miss] + k * np.spacing(y[miss])).astype(t)
        hit = c.astype(np.float64) * a + b == x[miss]
        if k == 0:
            y[miss] = c
        else:
            y[miss[hit]] = c[hit]
        miss = miss[~hit]
    return y


def _stored(x, code, a, b, raw, what, bad):
    """The stored values of physical values x (raw: x already stored), in
    the dtype of type code, or a refusal of what cannot be stored."""
    dtype = np.dtype(TYPES[code][0])
    if (raw or (a == 1 and b == 0)) and x.dtype == dtype:
        return x
    # In pieces that stay in the cache: the conversion's temporaries are
    # never the size of the channel. Overflow is looked for in the results,
    # not warned of on the way.
    out = np.empty(x.size, dtype)
    with np.errstate(over='ignore', invalid='ignore'):
        for i in range(0, x.size, PIECE):
            out[i:i + PIECE] = _stored_values(x[i:i + PIECE], code, a, b, raw, what, bad)
    return out


def _stored_values(x, code, a, b, raw, what, bad):
    dtype = TYPES[code][0]
    scaled = not raw and (a != 1 or b != 0)
    if code in INTEGER:
        lo, hi = INTEGER[code]
        y = np.array(x, np.float64)
        if scaled:
            y -= b
            y /= a
        if math.isnan(y.sum()) and np.isnan(y).any():
            bad(f'{what} holds NaN, which {TYPES[code][1]} storage cannot hold', errors.BadData)
        if raw and (np.any(y != np.trunc(y)) or np.any(y < lo) or np.any(y > hi)):
            bad(f'{what} holds stored values that are not whole numbers in the range of '
                f'{TYPES[code][1]}', errors.BadData)
        # Rounded to the nearest stored value and saturated at the ends.
        return _round(np.clip(y, lo, hi, out=y)).astype(dtype)
    if not scaled:
        if x.dtype == np.dtype(dtype):
            return x
        y = x.astype(dtype)
    else:
        y = ((x.astype(np.float64) - b) / a).astype(dtype)
        y = _closest(y, x.astype(np.float64), a, b, code)
    overflow = ~np.isfinite(y) & np.isfinite(x)
    if overflow.any():
        bad(f'{what} holds {float(x[overflow][0]):g}, which {TYPES[code][1]} storage cannot '
            f'hold' + (f' under yScale {a:g} and yOffset {b:g}' if scaled else ''),
            errors.BadData)
    return y


def _x_axis(t, n, interval, what, bad):
    """The x offset and step, as singles, of evenly spaced times t; every
    time must lie on the axis the file will store, within a millionth of a
    step for each sample (what a single step drifts at most)."""
    t = _vector(t, f'the times of {what}', bad).astype(np.float64)
    if t.size != n:
        bad(f'{what} has {n} samples but {t.size} times')
    if not np.all(np.isfinite(t)):
        bad(f'the times of {what} are not all finite')
    x_offset = single(t[0])
    if n == 1:
        return interval, x_offset
    est = np.float32((t[-1] - t[0]) / (n - 1))
    x_scale = float(est)
    for k in (0, 1, -1, 2, -2):
        c = float(est + np.float32(k) * np.spacing(est))
        if x_offset + (n - 1) * c == t[-1]:
            x_scale = c
            break
    axis = x_offset + np.arange(n) * x_scale
    tol = 1e-6 * abs(x_scale) * n + 4 * np.spacing(np.abs(t).max())
    if not math.isfinite(x_scale) or x_scale == 0 or np.abs(axis - t).max() > tol:
        bad(f'the times of {what} are not evenly spaced')
    return x_scale, x_offset


def _layout(points, starts, sizes, spacing, nbytes, s, bad):
    """Where each channel's elements lie in section s: given offsets for
    every channel are kept, once checked; otherwise one after another."""
    n = len(points)
    extent = [(p > 0) * ((p - 1) * sp + sz) for p, sp, sz in zip(points, spacing, sizes)]
    given = n > 0 and all(x is not None for x in starts)
    if given:
        starts = [_whole(x, 0, MAX_BYTES, f'sections[{s}] startOffset', bad) for x in starts]
    else:
        starts = [int(sum(extent[:k])) for k in range(n)]
    ends = [a + e for a, e in zip(starts, extent)]
    if any(e > MAX_BYTES for e in ends):
        bad(f'data section {s + 1} would pass 2^31 - 1 bytes')
    if nbytes > 0 and any(e > nbytes for e in ends):
        bad(f'data section {s + 1} has {nbytes} bytes, but its channels need {max(ends)}')
    if given:
        for k in range(n):
            for j in range(k + 1, n):
                if not extent[k] or not extent[j] or ends[k] <= starts[j] or ends[j] <= starts[k]:
                    continue
                ok = spacing[k] == spacing[j]
                if ok:
                    rk, rj = starts[k] % spacing[k], starts[j] % spacing[k]
                    ok = (rk + sizes[k] <= rj or rj + sizes[j] <= rk) and \
                        max(rk + sizes[k], rj + sizes[j]) <= spacing[k]
                if not ok:
                    bad(f'channels {k} and {j} overlap in data section {s + 1}')
    return starts


def _short_form(sweeps, opts, bad):
    """The dict that write writes, made from sweeps: one entry per data
    section, each a 2-D array with one column per channel, a 1-D array (one
    channel), or a list of one vector per channel."""
    data = []
    nch = None
    for s, w in enumerate(sweeps):
        if isinstance(w, np.ndarray):
            if w.ndim == 1:
                cols = [w]
            elif w.ndim == 2:
                cols = [w[:, k] for k in range(w.shape[1])]
            else:
                bad(f'sweep {s} must be a 1-D array (one channel), a 2-D array (one column per '
                    f'channel) or a list of vectors, not of shape {w.shape}')
        elif isinstance(w, (list, tuple)):
            cols = list(w)
        else:
            bad(f'sweep {s} must be an array (one column per channel) or a list of vectors')
        if nch is None:
            nch = len(cols)
        elif len(cols) != nch:
            bad(f'sweep {s} has {len(cols)} channels, sweep 0 has {nch}')
        data.append(cols)

    def spread(v, default, what):
        if v is None:
            return None if default is None else [default] * (nch or 0)
        if isinstance(v, (str, int, np.integer, type, np.dtype)):
            v = [v]
        if not isinstance(v, (list, tuple)):
            bad(f'{what} must be one value for all channels or a list of one per channel',
                errors.BadOption)
        v = list(v)
        if len(v) == 1 and nch is not None:
            v = v * nch
        if nch is not None and len(v) != nch:
            bad(f'{what} needs one entry per channel ({nch}), or one for all')
        return v

    names = opts['names']
    if isinstance(names, str):
        names = [names]
    if names is not None and not (isinstance(names, (list, tuple)) and
                                  all(isinstance(n, str) for n in names)):
        bad('names must be a text or a list of texts, one per channel', errors.BadOption)
    if nch is None:
        nch = len(names) if names is not None else 0
    if names is not None and len(names) != nch:
        bad(f'names needs one entry per channel ({nch})')
    fields = {'name': names, 'yUnits': spread(opts['yUnits'], None, 'yUnits'),
              'xUnits': spread(opts['xUnits'], None, 'xUnits'),
              'dataType': spread(opts['dataType'], None, 'dataType')}
    d = {'sections': [{'data': cols} for cols in data]}
    if opts['comment'] is not None:
        d['comment'] = opts['comment']
    # Only what the options give: the rest comes from the file appended
    # to, or from the defaults of a new file.
    given = {k: v for k, v in fields.items() if v is not None}
    d['_short'] = (nch, given)
    return d


def _short_channels(nch, given):
    defaults = {'name': [f'Channel {k + 1}' for k in range(nch)], 'yUnits': [''] * nch,
                'xUnits': ['s'] * nch, 'dataType': ['double'] * nch}
    defaults.update(given)
    return [{k: defaults[k][i] for k in defaults} for i in range(nch)]


def _fit_existing(d, have, bad):
    """Checks that d's sections can be appended to the file described by
    have, and takes the file's channels, section variables and x steps
    where d gives none. What d gives and the file differs in is
    tolvexan.Mismatch."""
    def mismatch(text):
        raise errors.Mismatch(f"cannot append to '{bad.path}': {text}")

    nch = len(have['channels'])
    short = d.pop('_short', None)
    if short is not None:
        n, given = short
        if d['sections'] and n != nch:
            mismatch(f'it has {nch} channels, the sweeps {n}')
        chans = [{} for _ in range(nch)]
        for key, values in given.items():
            for k in range(nch):
                chans[k][key] = values[k]
    elif d.get('channels') is not None:
        chans = _list(d['channels'], 'channels', bad)
        if len(chans) != nch:
            mismatch(f'it has {nch} channels, the data {len(chans)}')
    else:
        chans = [{} for _ in range(nch)]
    fitted = []
    for k, (c, h) in enumerate(zip(chans, have['channels'])):
        _keys(c, CHANNEL_KEYS, f'channels[{k}]', bad)
        for key, most in (('name', 20), ('yUnits', 8), ('xUnits', 8)):
            if key in c and _text(c, key, '', most, f'channel {k} {key}', bad) != h[key]:
                mismatch(f"its channel {k} has {key} '{h[key]}', the data's '{c[key]}'")
        if 'dataType' in c and _type_code(c['dataType'], range(2, 7), f'channels[{k}]', bad) \
                != h['dataType']:
            mismatch(f"its channel {k} ({h['name']}) holds data type {h['dataType']}, the "
                     f"data's another")
        for key in ('spacing', 'dataKind', 'other'):
            if _int_field(c, key, h[key], -32768, 32767, f'channel {k} {key}', bad) != h[key]:
                mismatch(f"its channel {k} ({h['name']}) has {key} {h[key]}, the data's {c[key]}")
        fitted.append({key: h[key] for key in ('name', 'yUnits', 'xUnits', 'dataType',
                                               'dataKind', 'spacing', 'other')})
    d['channels'] = fitted
    want = have['sectionVars']
    given = d.get('sectionVars')
    if given is not None:
        given = _list(given, 'sectionVars', bad)
        if len(given) != len(want):
            mismatch(f'it has {len(want)} section variables, the data {len(given)}')
        for v, (g, w) in enumerate(zip(given, want)):
            _keys(g, VAR_KEYS - {'value'}, f'sectionVars[{v}]', bad)
            if _text(g, 'description', '', 20, f'sectionVars[{v}] description', bad) != \
                    w['description'] or \
                    ('type' in g and _type_code(g['type'], range(2, 8), 'a section variable',
                                                bad) != w['type']):
                mismatch(f"its section variable {v} is '{w['description']}' of type "
                         f"{w['type']}, the data's differs")
    d['sectionVars'] = [dict(w) for w in want]
    if _given(d, 'comment') is not None and \
            _text(d, 'comment', '', 72, 'the comment', bad) != have['comment']:
        mismatch('the data has another comment; an append keeps the file\'s')
    fv = _list(d.pop('fileVars', None), 'fileVars', bad)
    if fv:
        for v, g in enumerate(fv):
            _keys(g, VAR_KEYS, f'fileVars[{v}]', bad)
        same = len(fv) == len(have['fileVars']) and all(
            isinstance(g.get('value'), (str, int, float)) and
            g.get('description', '') == w['description'] and g.get('value') == w['value']
            for g, w in zip(fv, have['fileVars']))
        if not same:
            mismatch('the data has other file variables; an append keeps the file\'s')
    d.pop('comment', None)
    d['fileVars'] = []
    # The file's own x steps, where the data gives neither times nor steps.
    steps = [1.0] * nch
    if have['sections']:
        steps = [c['xScale'] for c in have['sections'][-1]['channels']]
    return d, steps


def _plan(d, interval, steps, bad):
    """Checks d and fills in every default, so that writing only hands
    values to the library. Nothing is written before this returns."""
    _keys(d, TOP_KEYS | {'_short'}, 'the data', bad)
    short = d.pop('_short', None)
    if short is not None:
        d['channels'] = _short_channels(*short)
    plan = {'comment': _text(d, 'comment', '', 72, 'the comment', bad)}
    raw = d.get('raw', False)
    if not isinstance(raw, (bool, np.bool_)):
        bad('raw must be True or False')
    plan['raw'] = raw = bool(raw)
    chans = d.get('channels')
    if chans is None:
        bad('it needs channels[k] with name, yUnits, xUnits and dataType')
    chans = _list(chans, 'channels', bad)
    nch = len(chans)
    if nch > MAX_CHANNELS:
        bad(f'it has {nch} channels; at most {MAX_CHANNELS} can be written')
    plan['channels'] = []
    for k, c in enumerate(chans):
        what = f'channel {k}'
        _keys(c, CHANNEL_KEYS, f'channels[{k}]', bad)
        for key in ('name', 'yUnits', 'xUnits', 'dataType'):
            if key not in c:
                bad(f'channels[{k}] needs the field {key}')
        code = _type_code(c['dataType'], range(2, 7), what, bad)
        size = np.dtype(TYPES[code][0]).itemsize
        plan['channels'].append({
            'name': _text(c, 'name', '', 20, f'{what} name', bad),
            'yUnits': _text(c, 'yUnits', '', 8, f'{what} yUnits', bad),
            'xUnits': _text(c, 'xUnits', '', 8, f'{what} xUnits', bad),
            'dataType': code,
            'dataKind': _int_field(c, 'dataKind', 0, -128, 127, f'{what} dataKind', bad),
            'spacing': _int_field(c, 'spacing', size, size, 32767, f'{what} spacing', bad),
            'other': _int_field(c, 'other', 0, -32768, 32767, f'{what} other', bad),
            'size': size})

    fv = _list(d.get('fileVars'), 'fileVars', bad)
    if len(fv) > MAX_FILE_VARS:
        bad(f'at most {MAX_FILE_VARS} file variables can be written')
    plan['fileVars'] = []
    for v, var in enumerate(fv):
        what = f'file variable {v + 1}'
        if not isinstance(var, Mapping) or 'value' not in var:
            bad(f'fileVars[{v}] needs the field value')
        p = _var_plan(var, [var['value']], what, bad)
        p['value'] = _var_value(var['value'], p, what, bad)
        plan['fileVars'].append(p)

    secs = _list(d.get('sections'), 'sections', bad)
    sv = _list(d.get('sectionVars'), 'sectionVars', bad)
    for v, var in enumerate(sv):
        _keys(var, VAR_KEYS - {'value'}, f'sectionVars[{v}]', bad)
    if len(sv) > MAX_SECTION_VARS:
        bad(f'at most {MAX_SECTION_VARS} section variables can be written')
    for s, sec in enumerate(secs):
        _keys(sec, SECTION_KEYS, f'sections[{s}]', bad)
        vars_ = sec.get('vars')
        if vars_ is not None:
            vars_ = _list(vars_, f'sections[{s}].vars', bad)
        if vars_ is None or (len(vars_) == 0 and not sv):
            if sv:
                bad(f'sections[{s}] needs the field vars, one value for each section variable')
        elif not sv:
            bad(f'sections[{s}].vars holds values, but there are no sectionVars to describe them')
        elif len(vars_) != len(sv):
            bad(f'sections[{s}].vars must be a list of {len(sv)} values')
    plan['sectionVars'] = [
        _var_plan(var, [sec['vars'][v] for sec in secs], f'section variable {v}', bad)
        for v, var in enumerate(sv)]

    if interval is not None:
        try:
            iv = np.asarray(interval)
            if iv.dtype.kind not in 'iuf':
                raise TypeError
            iv = iv.astype(np.float64).ravel()
        except (TypeError, ValueError):
            iv = np.array([np.nan])
        if iv.size not in (1, nch) or not np.all(np.isfinite(iv)):
            bad('the sample interval must be one finite number, or one per channel',
                errors.BadOption)
        steps = [single(x) for x in np.broadcast_to(iv, (nch,))]
    else:
        steps = [single(x) for x in (steps if steps is not None else [1.0] * nch)]
    plan['sections'] = []
    for s, sec in enumerate(secs):
        p = {'flags': 0, 'bytes': 0}
        flags, numbers_ = _given(sec, 'flags'), sec.get('flagNumbers')
        if flags is not None:
            p['flags'] = _whole(flags, 0, 65535, f'sections[{s}].flags', bad)
        if numbers_ is not None and len(numbers_) > 0:
            ns = [_whole(n, 0, 15, f'sections[{s}].flagNumbers', bad) for n in numbers_]
            word = sum(1 << n for n in set(ns))
            if flags is not None and word != p['flags']:
                bad(f'sections[{s}].flags ({p["flags"]}) and flagNumbers {ns} differ')
            p['flags'] = word
        p['vars'] = [_var_value(sec['vars'][v], q, f'section {s + 1} variable {v}', bad)
                     for v, q in enumerate(plan['sectionVars'])]
        data = sec.get('data')
        if nch > 0 and data is None:
            bad(f'sections[{s}] needs the field data, a list of one vector per channel')
        data = _list(data, f'sections[{s}].data', bad)
        if len(data) != nch:
            bad(f'sections[{s}].data must be a list of {nch} vectors, one per channel')
        times = _list(sec.get('time'), f'sections[{s}].time', bad) or None
        if times is not None and len(times) != nch:
            bad(f'sections[{s}].time must be a list of {nch} vectors, one per channel')
        given = _list(sec.get('channels'), f'sections[{s}].channels', bad)
        if given and len(given) != nch:
            bad(f'sections[{s}].channels must have {nch} entries, one per channel')
        chan = []
        for k in range(nch):
            what = f'channel {k} of sections[{s}]'
            c = plan['channels'][k]
            x = _vector(data[k], what, bad)
            g = given[k] if given else {}
            _keys(g, SECTION_CHANNEL_KEYS, f'sections[{s}].channels[{k}]', bad)
            if _given(g, 'points') is not None and g['points'] != x.size:
                bad(f'{what} has {x.size} samples, but its points say {g["points"]}')
            q = {'data': x, 'points': int(x.size), 'startOffset': g.get('startOffset')}
            if _given(g, 'yScale') is not None and _given(g, 'yOffset') is not None:
                q['yScale'] = single(_real(g['yScale'], f'{what} yScale', bad))
                q['yOffset'] = single(_real(g['yOffset'], f'{what} yOffset', bad))
            elif c['dataType'] in INTEGER and not raw:
                q['yScale'], q['yOffset'] = _auto_scale(x, c['dataType'])
            else:
                q['yScale'], q['yOffset'] = 1.0, 0.0
            if not raw and not (math.isfinite(q['yScale']) and q['yScale'] != 0 and
                                math.isfinite(q['yOffset'])):
                bad(f'{what} needs a finite yScale other than 0 and a finite yOffset')
            if _given(g, 'xScale') is not None and _given(g, 'xOffset') is not None:
                q['xScale'] = single(_real(g['xScale'], f'{what} xScale', bad))
                q['xOffset'] = single(_real(g['xOffset'], f'{what} xOffset', bad))
            elif times is not None and times[k] is not None and np.size(times[k]) > 0:
                q['xScale'], q['xOffset'] = _x_axis(times[k], x.size, steps[k], what, bad)
            else:
                q['xScale'], q['xOffset'] = steps[k], 0.0
            # Converted here, so that a value that cannot be stored is
            # refused before the file is created.
            q['stored'] = _stored(x, c['dataType'], q['yScale'], q['yOffset'], raw, what, bad)
            chan.append(q)
        if _given(sec, 'bytes') is not None:
            p['bytes'] = _whole(sec['bytes'], 0, MAX_BYTES, f'sections[{s}].bytes', bad)
        starts = _layout([q['points'] for q in chan], [q['startOffset'] for q in chan],
                         [c['size'] for c in plan['channels']],
                         [c['spacing'] for c in plan['channels']], p['bytes'], s, bad)
        for q, start in zip(chan, starts):
            q['startOffset'] = start
        p['chan'] = chan
        plan['sections'].append(p)
    return plan


def _value_area(raw):
    area = ctypes.create_string_buffer(32768)
    ctypes.memmove(area, raw, len(raw))
    return area


def _write_sections(f, plan, path):
    op = f.lib.op
    h = f.handle
    chans = plan['channels']
    for s, sec in enumerate(plan['sections']):
        def put(offset, data):
            data = np.ascontiguousarray(data)
            r = op(5)(h, 0, offset, data.nbytes, data.ctypes.data)
            if r < 0:
                errors.fail(errors.Write, f'write data section {s + 1} into', path, int(r))

        strided = [k for k, q in enumerate(sec['chan'])
                   if chans[k]['spacing'] > chans[k]['size'] and q['points'] > 1]
        if strided:
            # Elements that lie apart go through one image of the bytes they
            # span, written before the channels that lie one after another.
            first = min(sec['chan'][k]['startOffset'] for k in strided)
            last = max(sec['chan'][k]['startOffset'] + (sec['chan'][k]['points'] - 1) *
                       chans[k]['spacing'] + chans[k]['size'] for k in strided)
            image = np.zeros(last - first, np.uint8)
            for k in strided:
                q = sec['chan'][k]
                y = q['stored']
                view = np.ndarray((y.size,), y.dtype, image, q['startOffset'] - first,
                                  (chans[k]['spacing'],))
                view[...] = y
            put(first, image)
        for k, q in enumerate(sec['chan']):
            if k not in strided and q['points'] > 0:
                y = q['stored']
                for i in range(0, y.size, 1 << 24):
                    put(q['startOffset'] + i * y.itemsize, y[i:i + (1 << 24)])
        for k, q in enumerate(sec['chan']):
            op(4)(h, k, 0, q['startOffset'], q['points'], q['yScale'], q['yOffset'],
                  q['xScale'], q['xOffset'])
        for v, value in enumerate(sec['vars']):
            op(11)(h, v, 1, 0, _value_area(value))
        r = op(28)(h, sec['bytes'], sec['flags'])
        if r < 0:
            errors.fail(errors.Write, f'add data section {s + 1} to', path, int(r))
        recorded, _, _, code = file_error()
        if recorded:
            errors.fail(errors.Write, f'write data section {s + 1} of', path, code)


def _sync_dir(folder):
    try:
        fd = os.open(folder or '.', os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def write(path, recording, append=False, *, interval=None, names=None, yUnits=None,
          xUnits=None, dataType=None, comment=None):
    """Write a CFS data file from a dict, or from sweeps, as cfswrite.

    tolvexan.write(path, d)
    tolvexan.write(path, d, append=True)
    tolvexan.write(path, sweeps, names=..., yUnits=..., interval=dt, dataType=...)

    d has the shape that tolvexan.read returns, and read then returns it
    again: after write(f2, read(f1)), read(f2) equals read(f1) in every
    field but the creation date, time and writer. Only these keys are
    needed:
      channels[k]       name, yUnits, xUnits, dataType (a code, 2 to 6, or
                        'int16', 'uint16', 'int32', 'single'/'float32',
                        'double'/'float64', or a numpy dtype)
      sections[i]['data']  a list with one 1-D array per channel, in
                        physical units; channels and sections may differ
                        in length
    and for each channel's time axis sections[i]['time'] (a list of evenly
    spaced times: the first gives xOffset, the step xScale) or the sample
    interval (interval=; 1 when neither is given, the file's own step when
    appending). Every other key takes the default of cfswrite: comment '',
    dataKind 0, spacing the element size, other 0, flags 0 (or
    flagNumbers), fileVars[k] and sectionVars[k] (description, units, type
    2 to 7, size) with fileVars[k]['value'] and sections[i]['vars'][k]; a
    variable's type defaults to 7 for a text and 6 for a number. The keys
    that read returns are kept: sections[i]['channels'][k] with yScale,
    yOffset, xScale, xOffset and startOffset, sections[i]['bytes'], and
    d['raw'] (True: data holds stored values). Data sections are numbered
    from 1 and channels from 0 in messages, as in Octave.

    For integer storage (int16, uint16, int32) values are rounded to the
    nearest stored value and saturated at the ends of its range. Where a
    section's channel gives no yScale and yOffset they are chosen from the
    data, so that every value reads back within half a step. Scales,
    offsets and x steps are kept as single-precision values, as the file
    stores them.

    Refused, never reshaped (tolvexan.BadStruct, or tolvexan.BadData for
    values): a key that is not one of the known ones, data that is not a
    1-D real vector (a 2-D or 3-D array, complex values), times that are
    not evenly spaced, section values without sectionVars to describe
    them, NaN for integer storage, values that overflow their type under
    the given scale, texts over their limits (names 20 bytes, units 8,
    comment 72, variable descriptions 20), more than 1024 channels, 99 file
    variables or 100 section variables.

    The file is written under a temporary name beside the target and moved
    into place only when complete: after an error nothing half-written is
    left and an existing file at the target is unchanged. A target open
    for writing or editing elsewhere is not replaced (tolvexan.Create).

    append=True adds the sections to the existing file, taking its
    channels, section variables and x steps where none are given; those
    given must be the file's (else tolvexan.Mismatch). Its file variables
    and comment stay as they are.

    Short form: sweeps is a list with one entry per section, each a 2-D
    array with one column per channel, a 1-D array (one channel) or a list
    of one vector per channel. Options: names (default 'Channel 1', ...),
    yUnits and xUnits (a text for all or one per channel; xUnits default
    's'), interval, dataType (default 'double') and comment.

    Example::

        t = np.arange(1000) / 1e4
        sweeps = [np.column_stack([np.sin(2e2 * t), np.cos(2e2 * t)]), ...]
        tolvexan.write('two.cfs', sweeps, names=['Voltage', 'Current'],
                       yUnits=['mV', 'pA'], interval=1e-4, dataType='int16')
    """
    path = check_path(path, 'write')
    bad = _Bad(path)
    if not isinstance(append, (bool, np.bool_)):
        raise errors.BadOption('write: append must be True or False')
    opts = {'names': names, 'yUnits': yUnits, 'xUnits': xUnits, 'dataType': dataType,
            'comment': comment}
    if isinstance(recording, (list, tuple)):
        d = _short_form(recording, opts, bad)
    elif isinstance(recording, Mapping):
        extra = [k for k, v in opts.items() if v is not None]
        if extra:
            raise errors.BadOption(f"write: {', '.join(extra)} apply to sweeps; a dict "
                                   f"carries its own")
        d = dict(recording)
    else:
        bad('the data must be a dict (as read returns) or a list of sweeps')

    folder, name = os.path.split(path)
    temp = os.path.join(folder, f'.{name}.{uuid.uuid4().hex[:12]}.part')
    lock = None
    f = None
    placed = False
    try:
        steps = None
        if append:
            # Held from before it is read until its copy is in its place.
            lock = CfsFile(path, edit=True, doing='append to')
            have = _info(lock, path, None, None)
            d, steps = _fit_existing(d, have, bad)
        plan = _plan(d, interval, steps, bad)
        if append:
            try:
                shutil.copyfile(path, temp)
            except OSError as e:
                errors.fail(errors.Write, 'append to', path, f'it could not be copied ({e})')
            f = CfsFile(temp, edit=True, doing='append to')
            f.path = path
        else:
            descs = [STAMP] + [(p['description'], p['units'], p['type'], p['size'])
                               for p in plan['fileVars']]
            f = CfsFile.create(temp, plan['comment'], len(plan['channels']), descs,
                               [(p['description'], p['units'], p['type'], p['size'])
                                for p in plan['sectionVars']], shown=path)
            op, h = f.lib.op, f.handle
            op(11)(h, 0, 0, 0, _value_area(struct.pack('<i', STAMP_VALUE)))
            for k, c in enumerate(plan['channels']):
                op(3)(h, k, encode(c['name']), encode(c['yUnits']), encode(c['xUnits']),
                      c['dataType'], c['dataKind'], c['spacing'], c['other'])
            for v, p in enumerate(plan['fileVars']):
                op(11)(h, v + 1, 0, 0, _value_area(p['value']))
            f.check_record(errors.Write, 'describe the channels and variables of')
        _write_sections(f, plan, path)
        r = f.close()
        if r < 0:
            errors.fail(errors.Write, 'write', path, r)
        if lock is None and os.path.exists(path):
            # The target is held for editing while it is replaced, so that no
            # writer or editor of it loses its work to the file put in its
            # place; a file not of this library (-3) is replaced.
            h = f.lib.op(13)(encode(path), 1, 0)
            if h >= 0:
                lock = CfsFile(path, handle=h)
            elif h != -3:
                errors.fail(errors.Create, 'replace', path, int(h))
            file_error()
        try:
            os.replace(temp, path)
        except OSError as e:
            errors.fail(errors.Write, 'write', path,
                        f'the finished file could not be moved into place ({e})')
        placed = True
        _sync_dir(folder)
    finally:
        if f is not None:
            f.close()
        if not placed:
            for leftover in (temp, temp + '-journal'):
                try:
                    os.remove(leftover)
                except FileNotFoundError:
                    pass
        if lock is not None:
            lock.close()
