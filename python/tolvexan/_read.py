"""info() and read(): everything in a file, and its samples in numpy arrays."""
import datetime
import math
import numbers
import operator

import numpy as np

from . import errors
from ._file import TYPES, CfsFile, check_path
from ._times import Times

# Physical values are staged in a buffer that stays in the cache, so that
# no second copy of a channel is made: the library reads runs of elements
# that span about RUN bytes (its reads cost less per byte in runs of a MiB
# or two), and each run is made physical in pieces of SMALL elements, whose
# float64 values stay in the core's own cache between the widening and the
# scaling.
RUN = 2 << 20
SMALL = 1 << 15
# An element's time belongs to a window when it lies within a millionth of
# a step of it, and within what the file's single-precision step can drift
# from the intended one over the elements before it (2^-24 of a step each),
# at most a quarter of a step.
TOLERANCE = 1e-6
DRIFT = 2.0 ** -24


def _created(date, time):
    """The creation stamp (date DD/MM/YY, time HH:MM:SS, local) as a
    datetime, or None when it does not parse."""
    try:
        d, m, y = (int(x) for x in date.split('/'))
        hh, mm, ss = (int(x) for x in time.split(':'))
        return datetime.datetime(y + 1900 + 100 * (y < 70), m, d, hh, mm, ss)
    except (ValueError, TypeError):
        return None


def _is_all(chosen):
    return chosen is None or (isinstance(chosen, str) and chosen == ':')


def _numbers(chosen):
    """chosen as a list of whole numbers, or None when it is not one."""
    if isinstance(chosen, (numbers.Integral, np.integer)) and not isinstance(chosen, bool):
        return [int(chosen)]
    try:
        items = list(np.asarray(chosen).ravel()) if isinstance(chosen, np.ndarray) \
            else list(chosen)
    except TypeError:
        return None
    out = []
    for x in items:
        if isinstance(x, (bool, np.bool_)):
            return None
        try:
            out.append(operator.index(x))
        except TypeError:
            return None
    return out


def pick_sections(chosen, count, path):
    """Section numbers (from 1) chosen among count."""
    if _is_all(chosen):
        return list(range(1, count + 1))
    picked = _numbers(chosen)
    if picked is None:
        errors.fail(errors.BadOption, 'read', path, 'sections must be data section numbers (from 1)')
    for s in picked:
        if s < 1 or s > count:
            errors.fail(errors.NoSection, 'read', path, f'it has no data section {s} (it has {count})')
    return picked


def pick_channels(chosen, names, path):
    """The file's channel numbers (from 0) chosen by number or by name."""
    count = len(names)
    if _is_all(chosen):
        return list(range(count))
    if isinstance(chosen, str):
        chosen = [chosen]
    if isinstance(chosen, (list, tuple)) and chosen and all(isinstance(c, str) for c in chosen):
        picked = []
        for name in chosen:
            if name not in names:
                errors.fail(errors.NoChannel, 'read', path, f"it has no channel named '{name}'")
            picked.append(names.index(name))
        return picked
    picked = _numbers(chosen)
    if picked is None:
        errors.fail(errors.BadOption, 'read', path, 'channels must be channel numbers (from 0) or names')
    for c in picked:
        if c < 0 or c >= count:
            errors.fail(errors.NoChannel, 'read', path,
                        f'it has no channel {c} (it has {count}, numbered from 0)')
    return picked


def span(window, x_offset, x_scale, points):
    """The elements i (from 0) of a channel whose time x_offset + i *
    x_scale lies in [t0, t1], within the tolerance above: (first, count)."""
    if window is None:
        return 0, points
    t0, t1 = window

    def inside(i):
        x = x_offset + i * x_scale
        tol = abs(x_scale) * min(TOLERANCE + i * DRIFT, 0.25)
        return 0 <= i < points and t0 - tol <= x <= t1 + tol

    if x_scale == 0 or not math.isfinite(x_scale):
        return (0, points) if t0 <= x_offset <= t1 else (0, 0)
    a, b = (t0 - x_offset) / x_scale, (t1 - x_offset) / x_scale
    lo, hi = min(a, b), max(a, b)
    i0 = 0 if lo < 0 else (points if lo >= points else math.ceil(lo))
    i1 = -1 if hi < 0 else (points - 1 if hi >= points else math.floor(hi))
    # The division can land an element off; the stored times decide.
    while i0 > 0 and inside(i0 - 1):
        i0 -= 1
    while i0 < points and not inside(i0) and i0 <= i1:
        i0 += 1
    while i1 + 1 < points and inside(i1 + 1):
        i1 += 1
    while i1 >= i0 and not inside(i1):
        i1 -= 1
    return i0, max(i1 - i0 + 1, 0)


def _info(f, path, sections, channels):
    nch, nfv, ndv, nsec = f.file_info()
    time, date, comment = f.gen_info()
    info = {'file': path, 'comment': comment, 'date': date, 'time': time,
            'created': _created(date, time)}
    info['writer'] = {'description': '', 'units': '', 'value': None}
    if nfv > 0:
        size, vtype, units, desc = f.var_desc(0, 0)
        info['writer'] = {'description': desc, 'units': units,
                          'value': f.var_value(0, 0, 0, vtype, size)}
    described = [f.file_chan(c) for c in range(nch)]
    picked = pick_channels(channels, [d[0] for d in described], path)
    info['channels'] = []
    for c in picked:
        name, yu, xu, dt, dk, sp, ot = described[c]
        info['channels'].append({
            'number': c, 'name': name, 'yUnits': yu, 'xUnits': xu, 'dataType': dt,
            'className': TYPES[dt][1] if dt in TYPES else '', 'dataKind': dk,
            'spacing': sp, 'other': ot})
    info['fileVars'] = []
    for v in range(1, nfv):
        size, vtype, units, desc = f.var_desc(v, 0)
        info['fileVars'].append({'description': desc, 'units': units, 'type': vtype,
                                 'size': size, 'value': f.var_value(v, 0, 0, vtype, size)})
    info['sectionVars'] = []
    for v in range(ndv):
        size, vtype, units, desc = f.var_desc(v, 1)
        info['sectionVars'].append({'description': desc, 'units': units, 'type': vtype,
                                    'size': size})
    info['sections'] = []
    for s in pick_sections(sections, nsec, path):
        flags = f.ds_flags(s)
        vars_ = [f.var_value(v, 1, s, sv['type'], sv['size'])
                 for v, sv in enumerate(info['sectionVars'])]
        chans = []
        for c in picked:
            so, pts, ys, yo, xs, xo = f.ds_chan(c, s)
            chans.append({'points': pts, 'yScale': ys, 'yOffset': yo, 'xScale': xs,
                          'xOffset': xo, 'startOffset': so})
        info['sections'].append({
            'number': s, 'flags': flags,
            'flagNumbers': [n for n in range(16) if flags >> n & 1],
            'bytes': f.ds_size(s), 'vars': vars_, 'channels': chans})
    f.check_record(errors.Read, 'read')
    return info


def info(path):
    """Everything in a CFS data file but its samples, as cfsinfo returns it.

    Returns a dict with the keys of Octave's ``cfsinfo``:
      file, comment, date, time   as stored (date DD/MM/YY, time HH:MM:SS)
      created       the creation date and time as a ``datetime`` (None if
                    the stamp does not parse)
      writer        the writer's stamp: description, units, value
      channels[k]   number (the file's own, from 0), name, yUnits, xUnits,
                    dataType (the code, 2 to 6), className ('int16',
                    'uint16', 'int32', 'single', 'double'), dataKind,
                    spacing (bytes between elements), other
      fileVars[k]   description, units, type (code 2 to 7), size, value
      sectionVars[k]  description, units, type, size
      sections[i]   number (from 1), flags (the flag word), flagNumbers
                    (the flags set, 0 to 15), bytes, vars (one value per
                    section variable), and channels[k]: points, yScale,
                    yOffset, xScale, xOffset, startOffset

    Lists are indexed from 0 in Python, and each entry carries the number
    that Octave's functions use: ``info['sections'][0]['number']`` is 1,
    and channel numbers start from 0 as in the file. File variable 0 is
    the writer's stamp (``writer``); ``fileVars[0]`` is file variable 1.
    Stored values of a channel become physical as stored * yScale +
    yOffset, at time xOffset + i * xScale (i from 0).

    Raises tolvexan.Open (tolvexan:open) for a file that is missing, not of
    this library or damaged, tolvexan.Read for a refusal while reading.

    Example::

        info = tolvexan.info('recording.cfs')
        print(len(info['channels']), 'channels', len(info['sections']), 'sections')
    """
    path = check_path(path, 'open')
    with CfsFile(path) as f:
        return _info(f, path, None, None)


def _options(sections, channels, window, raw):
    if window is not None:
        try:
            t = [float(x) for x in window]
            if len(t) != 2 or any(math.isnan(x) for x in t) or \
                    any(isinstance(x, (complex, np.complexfloating)) for x in window):
                raise ValueError
        except (TypeError, ValueError):
            raise errors.BadOption('read: range must be (t0, t1), two real numbers') from None
        window = (t[0], t[1])
    if not isinstance(raw, (bool, np.bool_)) and not (
            isinstance(raw, (int, np.integer)) and raw in (0, 1)):
        raise errors.BadOption('read: raw must be True or False')
    return window, bool(raw)


def _samples(f, path, number, chan, desc, first, count, raw, staging):
    """One channel's samples in one section: a numpy array of count
    elements, stored values (raw) or physical ones (float64)."""
    code = desc['dataType']
    dtype = np.dtype(TYPES[code][0])
    size = dtype.itemsize
    spacing = desc['spacing']
    a, b = chan['yScale'], chan['yOffset']
    scaled = not raw and (a != 1 or b != 0)
    out = np.empty(count, dtype if raw else np.float64)
    start = chan['startOffset'] + first * spacing
    need = start + (count - 1) * spacing + size
    where = f'read channel {desc["number"]} of'
    if need > f.ds_size(number):
        errors.fail(errors.Read, where, path,
                    'the library delivered fewer of its samples than the file describes')

    def fetch(i, n, into):
        """Stored elements i .. i + n - 1 (of this read) into array into."""
        at = start + i * spacing
        if spacing == size:
            r = f.read_data(number, at, n * size, into.ctypes.data)
        else:
            span_ = (n - 1) * spacing + size
            buf = staging.bytes(span_)
            r = f.read_data(number, at, span_, buf.ctypes.data)
            np.copyto(into, np.ndarray((n,), dtype, buf, 0, (spacing,)))
        if r < 0:
            errors.fail(errors.Read, where, path, r)

    if raw or (dtype == np.float64 and not scaled):
        # Straight into the result: no copy at all.
        for i in range(0, count, 1 << 24):
            n = min(1 << 24, count - i)
            fetch(i, n, out[i:i + n])
        return out
    run = staging.typed(dtype, max(1, RUN // max(spacing, size)))
    for i in range(0, count, run.size):
        n = min(run.size, count - i)
        fetch(i, n, run[:n])
        for j in range(0, n, SMALL):
            o = out[i + j:i + min(j + SMALL, n)]
            np.copyto(o, run[j:j + o.size])
            if scaled:
                o *= a
                o += b
    return out


class _Staging:
    """The small buffers one read stages its pieces through."""

    def __init__(self):
        self._typed = {}
        self._bytes = np.empty(0, np.uint8)

    def typed(self, dtype, n):
        """A buffer of n elements of dtype (the same one on every call)."""
        key = (dtype, n)
        if key not in self._typed:
            self._typed[key] = np.empty(n, dtype)
        return self._typed[key]

    def bytes(self, n):
        if self._bytes.size < n:
            self._bytes = np.empty(n, np.uint8)
        return self._bytes[:n]


def read(path, sections=None, channels=None, range=None, raw=False):
    """Read a CFS data file: its description and its samples, as cfsread.

    d = tolvexan.read(path, sections=None, channels=None, range=None, raw=False)

    d holds everything that ``info`` returns, and in each data section
    ``d['sections'][i]`` two lists with one entry per channel of
    ``d['channels']``:
      data[k]  a numpy array of the samples in physical units, float64,
               stored value * yScale + yOffset
      time[k]  their times, xOffset + i * xScale for element i (from 0):
               a tolvexan.Times, which keeps only the first time and the
               step, as Octave's range does, and acts as a numpy array
               (np.asarray(time[k]) makes one)
    and ``d['raw']`` says whether data holds stored values.

    Options, numbered as in Octave's cfsread so that a script reads the
    same in both languages:
      sections  data section numbers, from 1, in the order wanted (None:
                all). ``d['sections'][0]`` is the first one chosen.
      channels  the file's channel numbers, from 0, or channel names (a
                text or a list of texts); None: all. ``d['channels'][k]``
                says which.
      range     (t0, t1): only the elements whose time lies in t0 <= t <=
                t1. The file keeps the step as a single, so element i may
                lie up to i * 2^-24 steps from where the intended step puts
                it: that much (at most a quarter step), and a millionth of
                a step, is allowed at either end, so that at 20 kHz
                (0.010, 0.030) gives the 401 samples from 0.010. A window
                past the end gives the elements up to the end, or none.
      raw       True: data[k] holds the stored values in their own dtype
                (int16, uint16, int32, float32 or float64), unscaled, read
                into the array with no copy: a quarter of the memory for
                int16.
    Only what is asked for is read.

    Raises (each a tolvexan.Error, its identifier as in Octave):
    tolvexan.Open (missing, foreign or damaged file), tolvexan.BadOption,
    tolvexan.NoSection, tolvexan.NoChannel, tolvexan.Read (a refusal while
    reading, and samples that the file describes but does not hold). The
    file is closed on every path.

    Example::

        d = tolvexan.read('recording.cfs', channels='Voltage', sections=2)
        s = d['sections'][0]          # data section 2
        plt.plot(s['time'][0], s['data'][0])
    """
    window, raw = _options(sections, channels, range, raw)
    path = check_path(path, 'open')
    with CfsFile(path) as f:
        d = _info(f, path, sections, channels)
        d['raw'] = raw
        # A channel of a type that is not a sample type (a file from
        # elsewhere) is refused before any of its reads.
        for k, desc in enumerate(d['channels']):
            if desc['dataType'] not in TYPES and any(
                    s['channels'][k]['points'] > 0 for s in d['sections']):
                errors.fail(errors.Read, f'read channel {desc["number"]} of', path,
                            f'its data type code {desc["dataType"]} is not one of the '
                            f'sample types (2 to 6)')
        staging = _Staging()
        for sec in d['sections']:
            sec['data'], sec['time'] = [], []
            for desc, chan in zip(d['channels'], sec['channels']):
                first, count = span(window, chan['xOffset'], chan['xScale'], chan['points'])
                if count == 0:
                    dtype = np.dtype(TYPES[desc['dataType']][0]) if raw and \
                        desc['dataType'] in TYPES else np.float64
                    sec['data'].append(np.empty(0, dtype))
                else:
                    sec['data'].append(_samples(f, path, sec['number'], chan, desc, first,
                                                count, raw, staging))
                sec['time'].append(Times(chan['xOffset'], chan['xScale'], first, count))
        f.check_record(errors.Read, 'read')
    return d
