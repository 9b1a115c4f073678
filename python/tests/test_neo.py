"""The Neo reader: Neo's own compliance checks, the shape of the Block, its
values against tolvexan.read, and lazy reading."""
import numpy as np
import pytest

neo = pytest.importorskip('neo')
import quantities as pq  # noqa: E402
from neo.test.rawiotest import rawio_compliance  # noqa: E402

import tolvexan  # noqa: E402
import tolvexan._file  # noqa: E402
from tolvexan.neo import TolvexanIO, TolvexanRawIO  # noqa: E402

# The checks Neo's BaseTestRawIO runs on a reader after parse_header().
CHECKS = ['header_is_total', 'count_element', 'read_analogsignals', 'read_spike_times',
          'read_spike_waveforms', 'read_events', 'has_annotations']


def recording(path):
    """Three int16 channels of one scale that share everything (one stream,
    enough channels for the checks' channel slices), a double channel in
    volts, a channel whose scale changes between sections (values in
    physical units) and one recorded at another rate in section 3;
    sections of three lengths, one longer than the checks' half second."""
    lengths = [12000, 700, 35]
    d = {'comment': 'neo fixture',
         'channels': [{'name': n, 'yUnits': u, 'xUnits': 's', 'dataType': t}
                      for n, u, t in [('a', 'mV', 'int16'), ('b', 'mV', 'int16'),
                                      ('c', 'mV', 'int16'), ('cmd', 'V', 'double'),
                                      ('I', 'pA', 'int16'), ('slow', 'uV', 'single')]],
         'fileVars': [{'description': 'Cell', 'value': 'CA1'}],
         'sectionVars': [{'description': 'Holding', 'units': 'mV'}],
         'sections': []}
    for s, n in enumerate(lengths):
        t = 0.5 * s + np.arange(n) / 1e4
        x = np.sin(t * 40 + s)
        slow = np.arange(n // 2 if s == 2 else n, dtype=np.float32)
        d['sections'].append({
            'data': [x, -x, 2 * x, t, x * (s + 1), slow],
            'time': [t, t, t, t, t, None],
            'channels': [{'yScale': 0.01, 'yOffset': 0}] * 3 + [{}, {}, {
                'xScale': 2e-4 if s == 2 else 1e-4, 'xOffset': float(t[0])}],
            'vars': [-70.0 - s], 'flagNumbers': [s]})
    tolvexan.write(path, d)
    return lengths


@pytest.fixture(scope='module')
def path(tmp_path_factory):
    p = str(tmp_path_factory.mktemp('neo') / 'neo.cfs')
    recording(p)
    return p


@pytest.mark.parametrize('check', CHECKS)
def test_passes_neo_compliance(path, check):
    reader = TolvexanRawIO(filename=path)
    reader.parse_header()
    getattr(rawio_compliance, check)(reader)


def test_block_has_a_segment_per_section_and_a_signal_per_stream(path):
    d = tolvexan.read(path)
    block = TolvexanIO(path).read_block()
    assert block.annotations['comment'] == 'neo fixture'
    assert block.annotations['file_variables'] == [
        {'description': 'Cell', 'units': '', 'type': 7, 'value': 'CA1'}]
    assert block.rec_datetime == d['created']
    assert len(block.segments) == 3
    for seg, sec in zip(block.segments, d['sections']):
        assert seg.annotations['section'] == sec['number']
        assert seg.annotations['flag_numbers'] == sec['flagNumbers']
        assert seg.annotations['section_variables'] == [
            {'description': 'Holding', 'units': 'mV', 'value': sec['vars'][0]}]
        numbers = [tuple(a.array_annotations['channel_numbers']) for a in seg.analogsignals]
        # a b c share a stream; slow is two streams (its rate changes in
        # section 3), each empty in the sections of the other rate.
        assert sorted(numbers) == [(0, 1, 2), (3,), (4,), (5,), (5,)]
        by_channels = dict(zip(numbers, seg.analogsignals))
        abc = by_channels[(0, 1, 2)]
        assert abc.units == pq.mV
        assert by_channels[(3,)].units == pq.V
        assert by_channels[(4,)].units == pq.pA
        assert float(abc.sampling_rate.rescale('Hz')) == pytest.approx(1e4, rel=1e-6)
        assert float(abc.t_start.rescale('s')) == pytest.approx(sec['channels'][0]['xOffset'])
        for k, a in [(0, abc), (3, by_channels[(3,)]), (4, by_channels[(4,)])]:
            column = list(a.array_annotations['channel_numbers']).index(k)
            np.testing.assert_allclose(a.magnitude[:, column], sec['data'][k], rtol=1e-6,
                                       atol=1e-6)
        slow = [a for n, a in zip(numbers, seg.analogsignals) if n == (5,) and a.shape[0] > 0]
        assert len(slow) == 1
        np.testing.assert_array_equal(slow[0].magnitude[:, 0], sec['data'][5])


def test_gain_and_offset_where_the_scale_stays_values_where_it_changes(path):
    reader = TolvexanRawIO(filename=path)
    reader.parse_header()
    ch = reader.header['signal_channels']
    by_id = {(c['id'], c['stream_id']): c for c in ch}
    a = [c for c in ch if c['id'] == '0'][0]
    assert (a['dtype'], a['gain'], a['offset']) == ('int16', np.float32(0.01), 0.0)
    current = [c for c in ch if c['id'] == '4'][0]
    assert (current['dtype'], current['gain'], current['offset']) == ('float64', 1.0, 0.0)
    assert len(by_id) == len(ch)
    # Raw chunks rescaled by Neo are what tolvexan.read gives.
    d = tolvexan.read(path, sections=1)
    stream = int(a['stream_id'])
    raw = reader.get_analogsignal_chunk(0, 0, 100, 400, stream_index=stream)
    phys = reader.rescale_signal_raw_to_float(raw, dtype='float64', stream_index=stream)
    np.testing.assert_array_equal(phys[:, 1], d['sections'][0]['data'][1][100:400])


def test_reads_lazily(path, monkeypatch):
    reads = []
    real = tolvexan._file.CfsFile.read_data

    def counted(self, *args):
        reads.append(args)
        return real(self, *args)

    monkeypatch.setattr(tolvexan._file.CfsFile, 'read_data', counted)
    block = TolvexanIO(path).read_block(lazy=True)
    assert reads == []
    proxy = block.segments[1].analogsignals[0]
    sig = proxy.load()
    assert reads and sig.shape == (700, 3)


def test_a_file_without_sections_is_an_empty_block(tmp_path):
    path = str(tmp_path / 'empty.cfs')
    tolvexan.write(path, {'channels': [{'name': 'a', 'yUnits': 'mV', 'xUnits': 's',
                                        'dataType': 'int16'}]})
    reader = TolvexanRawIO(filename=path)
    reader.parse_header()
    for check in CHECKS:
        getattr(rawio_compliance, check)(reader)
    assert TolvexanIO(path).read_block().segments == []
