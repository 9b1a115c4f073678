"""Files cross between the languages: what cfswrite writes, tolvexan.read
reads with identical samples, times and descriptions, and what
tolvexan.write writes, cfsread reads as tolvexan.read does."""
import numpy as np
import pytest

import tolvexan
from conftest import as_list

# A file of everything a recording carries: three channels of three types
# (int16 scaled from the data, single, double), sections of different
# lengths, an x offset, file and section variables of numbers and texts,
# flags and a comment.
WRITE_IN_OCTAVE = r"""
t = @(n) 0.0025 + (0:n - 1) / 2e4;
d.comment = 'cross-language';
d.channels = struct ('name', {'Vm', 'Im', 'Stim'}, 'yUnits', {'mV', 'pA', 'V'}, ...
                     'xUnits', {'s', 's', 's'}, 'dataType', {'int16', 'single', 'double'});
d.fileVars = struct ('description', {'Cell', 'Temp'}, 'units', {'', 'degC'}, ...
                     'value', {'pyramidal', 34.5});
d.sectionVars = struct ('description', {'Sweep', 'Tag'}, 'units', {'', ''}, 'type', {4, 7}, ...
                        'size', {4, 12});
n = [3000, 20, 1];
for s = 1:3
  x = sin ((1:n(s))' / 37 + s) * 70 - 20;
  d.sections(s).data = {x, single(x / 3), x * 1e-3};
  d.sections(s).time = {t(n(s)), t(n(s)), t(n(s))};
  d.sections(s).vars = {s * 10, sprintf('tag %d', s)};
  d.sections(s).flagNumbers = [s - 1, 7];
end
cfswrite ('{path}', d);
"""


def check_same(py, oc, pieces, raw=False):
    """Python's read equals Octave's in every field, sample and time."""
    for key in ('comment', 'date', 'time'):
        assert py[key] == oc[key]
    assert py['writer'] == oc['writer']
    channels = as_list(oc['channels'])
    assert len(py['channels']) == len(channels)
    for p, o in zip(py['channels'], channels):
        assert p == o
    for key in ('fileVars', 'sectionVars'):
        assert py[key] == as_list(oc[key])
    sections = as_list(oc['sections'])
    assert len(py['sections']) == len(sections)
    at = 0
    for p, o in zip(py['sections'], sections):
        for key in ('number', 'flags', 'bytes'):
            assert p[key] == o[key]
        assert p['flagNumbers'] == as_list(o['flagNumbers'])
        assert p['vars'] == as_list(o['vars'])
        assert p['channels'] == as_list(o['channels'])
        for k in range(len(py['channels'])):
            data, time = pieces[at]
            at += 1
            assert p['data'][k].dtype == (np.dtype(py['channels'][k]['className']
                                                   .replace('single', 'float32')
                                                   .replace('double', 'float64'))
                                          if raw else np.float64)
            np.testing.assert_array_equal(p['data'][k].astype(np.float64), data)
            np.testing.assert_array_equal(p['time'][k], time)


@pytest.fixture(scope='module')
def octave_file(octave, tmp_path_factory):
    path = str(tmp_path_factory.mktemp('octave') / 'octave.cfs')
    octave.run(WRITE_IN_OCTAVE.replace('{path}', path))
    return path


@pytest.mark.parametrize('options, kwargs', [
    ('', {}),
    ("'raw', true", {'raw': True}),
    ("'sections', [3 1], 'channels', {'Stim', 'Vm'}", {'sections': [3, 1],
                                                        'channels': ['Stim', 'Vm']}),
    ("'channels', [2 0], 'raw', true", {'channels': [2, 0], 'raw': True}),
    # Windows whose ends lie between samples: the rule for an end on a
    # sample differs (see test_octave_window_starts_on_its_first_sample).
    ("'range', [0.010025 0.030025]", {'range': (0.010025, 0.030025)}),
    ("'range', [0.002 0.0026]", {'range': (0.002, 0.0026)}),
    ("'sections', []", {'sections': []}),
], ids=['all', 'raw', 'by-name', 'by-number-raw', 'window', 'window-short', 'none'])
def test_octave_written_file_reads_the_same(octave, octave_file, tmp_path, options, kwargs):
    oc, pieces = octave.read(octave_file, str(tmp_path / 'dump'), options)
    py = tolvexan.read(octave_file, **kwargs)
    check_same(py, oc, pieces, raw=kwargs.get('raw', False))
    assert tolvexan.info(octave_file)['sections'] == [
        {k: v for k, v in s.items() if k not in ('data', 'time')}
        for s in tolvexan.read(octave_file, channels=None)['sections']]


def test_octave_window_starts_on_its_first_sample(octave_file):
    # 20 kHz from 0.0025: 0.0100 is element 150, whatever the single step says.
    s = tolvexan.read(octave_file, sections=1, range=(0.010, 0.030))['sections'][0]
    assert s['data'][0].size == 401
    assert abs(s['time'][0][0] - 0.010) < 1e-9


def written_in_python(path):
    t = 0.125 + np.arange(5000) * 1e-4
    d = {
        'comment': 'from Python',
        'channels': [
            {'name': 'Vm', 'yUnits': 'mV', 'xUnits': 's', 'dataType': 'int16'},
            {'name': 'raw counts', 'yUnits': '', 'xUnits': 's', 'dataType': 'int32'},
            {'name': 'I', 'yUnits': 'nA', 'xUnits': 'ms', 'dataType': 'float32'},
            # Two channels interleaved, element by element.
            {'name': 'L', 'yUnits': 'V', 'xUnits': 's', 'dataType': 'uint16', 'spacing': 4},
            {'name': 'R', 'yUnits': 'V', 'xUnits': 's', 'dataType': 'uint16', 'spacing': 4},
        ],
        'fileVars': [{'description': 'Rig', 'value': 'B2'},
                     {'description': 'Gain', 'units': 'x', 'type': 'int32', 'value': 50}],
        'sectionVars': [{'description': 'Level', 'units': 'pA', 'type': 5},
                        {'description': 'Note'}],
        'sections': [],
    }
    for s, n in enumerate([5000, 7, 0]):
        x = np.cos(np.arange(n) / 91.0 + s) * 55.5 + 3
        lr = {'yScale': 1, 'yOffset': 0, 'xScale': 1e-4, 'xOffset': 0.125}
        d['sections'].append({
            'data': [x, np.arange(n, dtype=np.int64) - 2 ** 31 + 5, (x * 0.1).astype(np.float32),
                     np.arange(n) % 65536, 65535 - np.arange(n) % 65536],
            'time': [t[:n], t[:n], t[:n] * 1e3, None, None],
            'vars': [12.5 * s, f'sweep {s + 1}'],
            'channels': [{}, {'yScale': 1, 'yOffset': 0}, {}, dict(lr, startOffset=40000),
                         dict(lr, startOffset=40002)],
            'flags': 5 + s})
    tolvexan.write(path, d)
    return d


def test_python_written_file_reads_the_same_in_octave(octave, tmp_path):
    path = str(tmp_path / 'python.cfs')
    given = written_in_python(path)
    for options, kwargs in [('', {}), ("'raw', true", {'raw': True}),
                            ("'sections', 2, 'channels', 'I'", {'sections': 2, 'channels': 'I'}),
                            ("'channels', {'R', 'L'}, 'range', [0.12505 0.20005]",
                             {'channels': ['R', 'L'], 'range': (0.12505, 0.20005)})]:
        oc, pieces = octave.read(path, str(tmp_path / 'dump'), options)
        py = tolvexan.read(path, **kwargs)
        check_same(py, oc, pieces, raw=kwargs.get('raw', False))
    # And it holds what was given: int32 and float32 exactly, int16 within
    # half a step of its scale.
    d = tolvexan.read(path)
    assert d['comment'] == 'from Python'
    assert [v['value'] for v in d['fileVars']] == ['B2', 50]
    assert [s['vars'] for s in d['sections']] == [[0.0, 'sweep 1'], [12.5, 'sweep 2'],
                                                  [25.0, 'sweep 3']]
    assert [s['flags'] for s in d['sections']] == [5, 6, 7]
    for s, g in zip(d['sections'], given['sections']):
        a = s['channels'][0]['yScale']
        assert np.all(np.abs(s['data'][0] - g['data'][0]) <= a / 2)
        np.testing.assert_array_equal(s['data'][1], g['data'][1])
        np.testing.assert_array_equal(s['data'][2], g['data'][2].astype(np.float64))
        np.testing.assert_array_equal(s['data'][3], g['data'][3])
        np.testing.assert_array_equal(s['data'][4], g['data'][4])
        for k in range(3):
            np.testing.assert_allclose(s['time'][k], g['time'][k], rtol=1e-6)
