"""A Neo reader of tolvexan files: TolvexanRawIO (neo.rawio) and TolvexanIO.

    from tolvexan.neo import TolvexanIO
    block = TolvexanIO('recording.cfs').read_block()

The file is one Block with one Segment per data section (segment 0 is data
section 1). Channels that share their sampling rate, units, start times and
lengths in every section form a stream, which is one AnalogSignal in each
Segment; lengths may differ from section to section. Units come from the
file (y units for the signals; x units, converted to seconds, for the
time). The Block is annotated with the file's comment, date, time, writer
and file variables, each Segment with its section number, flags and
section variables, each signal with its channels' numbers in the file
(from 0, as in tolvexan.read).

Where a channel keeps one scale and offset in every section, the reader
gives Neo its stored values with that gain and offset; where they change
from section to section it gives the values in physical units (float64,
gain 1): the same values tolvexan.read gives. Nothing is read from the
samples until Neo asks for them: read_block(lazy=True) gives proxies that
read when loaded.
"""
import math
import os
import re

import numpy as np
import quantities as pq
from neo.io.basefromrawio import BaseFromRaw
from neo.rawio.baserawio import (BaseRawIO, _event_channel_dtype, _signal_channel_dtype,
                                 _signal_stream_dtype, _spike_channel_dtype)

from . import errors
from ._file import TYPES, CfsFile, check_path
from ._read import _Staging, _info, _samples

_UNIT_TEXT = re.compile(r'^[A-Za-z0-9 /*^.-]*$')


def _units(text):
    """A unit text of the file as quantities knows it, or None."""
    t = text.strip().replace('\u00b5', 'u').replace('\u03bc', 'u')
    if not _UNIT_TEXT.match(t):
        return None
    try:
        pq.Quantity(1.0, t)
    except Exception:
        return None
    return t


def _seconds(x_units):
    """How many seconds one x unit of the file is (1 where the x units are
    not a time, which the signals' x_units annotation then says)."""
    t = _units(x_units)
    if t:
        try:
            return float(pq.Quantity(1.0, t).rescale('s').magnitude)
        except Exception:
            pass
    return 1.0


class TolvexanRawIO(BaseRawIO):
    """neo.rawio reader of a tolvexan CFS file (see the module's help)."""

    extensions = ['cfs']
    rawmode = 'one-file'

    def __init__(self, filename=''):
        BaseRawIO.__init__(self)
        self.filename = check_path(filename, 'open')

    def _source_name(self):
        return self.filename

    def _parse_header(self):
        with CfsFile(self.filename) as f:
            d = _info(f, self.filename, None, None)
        self._file = d
        channels, sections = d['channels'], d['sections']
        ns = len(sections)
        # One view of each channel for each x step it is recorded at: its
        # elements in the sections of that step (none elsewhere).
        views = []
        for k, c in enumerate(channels):
            if c['dataType'] not in TYPES:
                continue
            per = [s['channels'][k] for s in sections]
            steps = sorted({p['xScale'] for p in per if p['points'] > 0})
            for step in steps:
                if not (math.isfinite(step) and step > 0):
                    errors.fail(errors.Read, f'read channel {c["number"]} of', self.filename,
                                f'its x step {step:g} is not a sampling interval')
                inside = [p['points'] > 0 and p['xScale'] == step for p in per]
                scales = {(p['yScale'], p['yOffset']) for p, i in zip(per, inside) if i}
                stored = len(scales) == 1
                gain, offset = scales.pop() if stored else (1.0, 0.0)
                seconds = _seconds(c['xUnits'])
                units = _units(c['yUnits'])
                views.append({
                    'k': k, 'channel': c, 'rate': 1.0 / (step * seconds), 'seconds': seconds,
                    'units': units if units is not None else 'dimensionless',
                    'dtype': np.dtype(TYPES[c['dataType']][0]).name if stored else 'float64',
                    'stored': stored, 'gain': gain, 'offset': offset,
                    'sizes': tuple(p['points'] if i else 0 for p, i in zip(per, inside)),
                    'starts': tuple(p['xOffset'] * seconds if i else 0.0
                                    for p, i in zip(per, inside))})
        keys, streams = [], []
        for v in views:
            key = (v['rate'], v['units'], v['dtype'], v['sizes'], v['starts'])
            if key not in keys:
                keys.append(key)
                streams.append([])
            streams[keys.index(key)].append(v)
        self._streams = streams

        signal_streams = np.array(
            [(f'{1e-3 * s[0]["rate"]:g} kHz {s[0]["units"]}: ' +
              ', '.join(v['channel']['name'] or str(v['channel']['number']) for v in s), str(i))
             for i, s in enumerate(streams)], dtype=_signal_stream_dtype)
        signal_channels = np.array(
            [(v['channel']['name'], str(v['channel']['number']), v['rate'], v['dtype'],
              v['units'], v['gain'], v['offset'], str(i))
             for i, s in enumerate(streams) for v in s], dtype=_signal_channel_dtype)

        # A segment spans its signals; a section without samples spans one
        # step from its earliest start, so that it still has a duration.
        self._spans = []
        for i in range(ns):
            parts = [(s[0]['starts'][i], s[0]['starts'][i] + s[0]['sizes'][i] / s[0]['rate'])
                     for s in streams if s[0]['sizes'][i] > 0]
            if parts:
                self._spans.append((min(p[0] for p in parts), max(p[1] for p in parts)))
            else:
                t0 = min([s[0]['starts'][i] for s in streams], default=0.0)
                self._spans.append((t0, t0 + 1.0 / max([s[0]['rate'] for s in streams],
                                                       default=1.0)))

        self.header = {
            'nb_block': 1, 'nb_segment': [ns], 'signal_streams': signal_streams,
            'signal_channels': signal_channels,
            'spike_channels': np.array([], dtype=_spike_channel_dtype),
            'event_channels': np.array([], dtype=_event_channel_dtype)}
        self._generate_minimal_annotations()
        self._annotate()

    def _annotate(self):
        d = self._file
        block = self.raw_annotations['blocks'][0]
        block['name'] = os.path.basename(self.filename)
        block['comment'] = d['comment']
        block['date'] = d['date']
        block['time'] = d['time']
        if d['created'] is not None:
            block['rec_datetime'] = d['created']
        block['writer'] = {k: v for k, v in d['writer'].items() if v is not None}
        block['file_variables'] = [
            {k: v[k] for k in ('description', 'units', 'type', 'value') if v[k] is not None}
            for v in d['fileVars']]
        for i, sec in enumerate(d['sections']):
            seg = block['segments'][i]
            seg['name'] = f'Section {sec["number"]}'
            seg['section'] = sec['number']
            seg['flags'] = sec['flags']
            seg['flag_numbers'] = list(sec['flagNumbers'])
            seg['section_variables'] = [
                {'description': v['description'], 'units': v['units'], 'value': value}
                for v, value in zip(d['sectionVars'], sec['vars']) if value is not None]
            # The list of stream annotations is shared between segments:
            # each segment gets dicts of its own.
            signals = []
            for j, stream in enumerate(self._streams):
                a = dict(seg['signals'][j])
                a['__array_annotations__'] = dict(a['__array_annotations__'])
                a['x_units'] = stream[0]['channel']['xUnits']
                a['__array_annotations__']['channel_numbers'] = np.array(
                    [v['channel']['number'] for v in stream])
                a['__array_annotations__']['file_units'] = np.array(
                    [v['channel']['yUnits'] for v in stream])
                signals.append(a)
            seg['signals'] = signals

    def _segment_t_start(self, block_index, seg_index):
        return self._spans[seg_index][0]

    def _segment_t_stop(self, block_index, seg_index):
        return self._spans[seg_index][1]

    def _get_signal_size(self, block_index, seg_index, stream_index):
        return self._streams[stream_index][0]['sizes'][seg_index]

    def _get_signal_t_start(self, block_index, seg_index, stream_index):
        return self._streams[stream_index][0]['starts'][seg_index]

    def _get_analogsignal_chunk(self, block_index, seg_index, i_start, i_stop, stream_index,
                                channel_indexes):
        stream = self._streams[stream_index]
        size = stream[0]['sizes'][seg_index]
        i_start = 0 if i_start is None else int(i_start)
        i_stop = size if i_stop is None else int(i_stop)
        if not 0 <= i_start <= i_stop <= size:
            raise IndexError(f'samples {i_start} to {i_stop} are not within the {size} of '
                             f'stream {stream_index} in segment {seg_index}')
        chosen = np.arange(len(stream))
        if channel_indexes is not None:
            chosen = chosen[channel_indexes]
        chosen = np.atleast_1d(chosen)
        out = np.empty((i_stop - i_start, chosen.size), stream[0]['dtype'])
        if out.size == 0:
            return out
        sec = self._file['sections'][seg_index]
        staging = _Staging()
        with CfsFile(self.filename) as f:
            for j, at in enumerate(chosen):
                v = stream[at]
                out[:, j] = _samples(f, self.filename, sec['number'], sec['channels'][v['k']],
                                     v['channel'], i_start, i_stop - i_start, v['stored'],
                                     staging)
        return out

    # A CFS file holds no spikes, events or epochs.
    def _spike_count(self, block_index, seg_index, spike_channel_index):
        return 0

    def _get_spike_timestamps(self, block_index, seg_index, spike_channel_index, t_start,
                              t_stop):
        return None

    def _rescale_spike_timestamp(self, spike_timestamps, dtype):
        return None

    def _get_spike_raw_waveforms(self, block_index, seg_index, spike_channel_index, t_start,
                                 t_stop):
        return None

    def _event_count(self, block_index, seg_index, event_channel_index):
        return 0

    def _get_event_timestamps(self, block_index, seg_index, event_channel_index, t_start,
                              t_stop):
        return None, None, None

    def _rescale_event_timestamp(self, event_timestamps, dtype, event_channel_index):
        return None

    def _rescale_epoch_duration(self, raw_duration, dtype, event_channel_index):
        return None


class TolvexanIO(TolvexanRawIO, BaseFromRaw):
    """neo.io reader of a tolvexan CFS file: ``TolvexanIO(path).read_block()``
    (see the module's help)."""

    name = 'tolvexan'
    description = 'CFS data files written by tolvexan'
    extensions = ['cfs']
    mode = 'file'
    # One AnalogSignal per stream: the channels of a stream share units.
    _prefered_signal_group_mode = 'group-by-same-units'

    def __init__(self, filename):
        TolvexanRawIO.__init__(self, filename=filename)
        BaseFromRaw.__init__(self, self.filename)
