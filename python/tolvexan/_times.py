"""The times of a channel's elements, kept as their first time and step."""
import numbers
from collections.abc import Sequence

import numpy as np
from numpy.lib.mixins import NDArrayOperatorsMixin


class Times(NDArrayOperatorsMixin, Sequence):
    """The times x_offset + i * x_scale of elements i = first .. first +
    count - 1 of a channel, as Octave's range: three numbers, however long
    the channel. It acts as a 1-D float64 array (``np.asarray(t)``,
    arithmetic, ufuncs, indexing and slicing), made only when asked for.

    Attributes: x_offset and x_scale (the file's, as doubles), first and
    count."""

    __slots__ = ('x_offset', 'x_scale', 'first', 'count')

    def __init__(self, x_offset, x_scale, first, count):
        self.x_offset = float(x_offset)
        self.x_scale = float(x_scale)
        self.first = int(first)
        self.count = int(count)

    ndim = 1
    dtype = np.dtype(np.float64)

    @property
    def shape(self):
        return (self.count,)

    @property
    def size(self):
        return self.count

    def __len__(self):
        return self.count

    def _at(self, elements):
        return self.x_offset + elements * self.x_scale

    def __array__(self, dtype=None):
        a = self._at(np.arange(self.first, self.first + self.count, dtype=np.float64))
        return a if dtype is None else a.astype(dtype)

    def __getitem__(self, key):
        if isinstance(key, (numbers.Integral, np.integer)) and not isinstance(key, bool):
            i = int(key)
            if i < 0:
                i += self.count
            if not 0 <= i < self.count:
                raise IndexError(f'index {key} is out of bounds for {self.count} times')
            return float(self._at(np.float64(self.first + i)))
        if isinstance(key, slice):
            r = range(self.first, self.first + self.count)[key]
            return self._at(np.arange(r.start, r.stop, r.step, dtype=np.float64))
        return np.asarray(self)[key]

    def __array_ufunc__(self, ufunc, method, *inputs, **kwargs):
        inputs = [np.asarray(x) if isinstance(x, Times) else x for x in inputs]
        if 'out' in kwargs:
            kwargs['out'] = tuple(np.asarray(x) if isinstance(x, Times) else x
                                  for x in kwargs['out'])
        return getattr(ufunc, method)(*inputs, **kwargs)

    def __repr__(self):
        return (f'Times(x_offset={self.x_offset!r}, x_scale={self.x_scale!r}, '
                f'first={self.first}, count={self.count})')
