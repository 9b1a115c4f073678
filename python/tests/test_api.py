"""info, read and write on their own: errors as a table, refusals of what
cannot be stored as given, round trips, appends, memory, handles."""
import os
import random
import tracemalloc

import numpy as np
import pytest

import tolvexan

T = np.arange(200) / 1e3


def simple(path, **kw):
    tolvexan.write(path, [np.column_stack([np.sin(T), T]), [np.cos(T[:50]), T[:50]]],
                   names=['v', 'i'], yUnits=['mV', 'pA'], interval=1e-3, **kw)
    return path


@pytest.fixture
def good(tmp_path):
    return simple(str(tmp_path / 'good.cfs'))


@pytest.fixture
def foreign(tmp_path):
    p = tmp_path / 'foreign.cfs'
    p.write_bytes(b'not a data file of this library\n' * 100)
    return str(p)


READ_ERRORS = [
    # (call, exception, identifier, text in the message)
    (lambda g, f, m: tolvexan.read(m), tolvexan.Open, 'tolvexan:open', 'cannot be created or opened (-2)'),
    (lambda g, f, m: tolvexan.info(m), tolvexan.Open, 'tolvexan:open', '(-2)'),
    (lambda g, f, m: tolvexan.read(f), tolvexan.Open, 'tolvexan:open', 'not a data file of this library'),
    (lambda g, f, m: tolvexan.info(f), tolvexan.Open, 'tolvexan:open', '(-3)'),
    (lambda g, f, m: tolvexan.read(g, sections=3), tolvexan.NoSection, 'tolvexan:noSection', 'no data section 3 (it has 2)'),
    (lambda g, f, m: tolvexan.read(g, sections=[1, 0]), tolvexan.NoSection, 'tolvexan:noSection', 'no data section 0'),
    (lambda g, f, m: tolvexan.read(g, channels=2), tolvexan.NoChannel, 'tolvexan:noChannel', 'no channel 2 (it has 2, numbered from 0)'),
    (lambda g, f, m: tolvexan.read(g, channels=-1), tolvexan.NoChannel, 'tolvexan:noChannel', 'no channel -1'),
    (lambda g, f, m: tolvexan.read(g, channels=['v', 'w']), tolvexan.NoChannel, 'tolvexan:noChannel', "no channel named 'w'"),
    (lambda g, f, m: tolvexan.read(g, sections=1.5), tolvexan.BadOption, 'tolvexan:badOption', 'section numbers (from 1)'),
    (lambda g, f, m: tolvexan.read(g, sections=[True]), tolvexan.BadOption, 'tolvexan:badOption', 'section numbers'),
    (lambda g, f, m: tolvexan.read(g, channels=[0, 'v']), tolvexan.BadOption, 'tolvexan:badOption', 'channel numbers (from 0) or names'),
    (lambda g, f, m: tolvexan.read(g, range=(0, 1, 2)), tolvexan.BadOption, 'tolvexan:badOption', 'range'),
    (lambda g, f, m: tolvexan.read(g, range=(np.nan, 1)), tolvexan.BadOption, 'tolvexan:badOption', 'range'),
    (lambda g, f, m: tolvexan.read(g, range='all'), tolvexan.BadOption, 'tolvexan:badOption', 'range'),
    (lambda g, f, m: tolvexan.read(g, raw='yes'), tolvexan.BadOption, 'tolvexan:badOption', 'raw'),
    (lambda g, f, m: tolvexan.read(g, raw=2), tolvexan.BadOption, 'tolvexan:badOption', 'raw'),
    (lambda g, f, m: tolvexan.read(None), tolvexan.BadArgument, 'tolvexan:badArgument', 'name must be'),
    (lambda g, f, m: tolvexan.info(3), tolvexan.BadArgument, 'tolvexan:badArgument', 'name must be'),
    (lambda g, f, m: tolvexan.read(g + '\0x'), tolvexan.BadArgument, 'tolvexan:badArgument', 'zero byte'),
    (lambda g, f, m: tolvexan.read('x' * 2000), tolvexan.BadArgument, 'tolvexan:badArgument', 'longer than 1023'),
]


@pytest.mark.parametrize('call, cls, identifier, text', READ_ERRORS)
def test_read_errors(good, foreign, tmp_path, call, cls, identifier, text):
    missing = str(tmp_path / 'missing.cfs')
    with pytest.raises(cls) as e:
        call(good, foreign, missing)
    assert isinstance(e.value, tolvexan.Error)
    assert e.value.identifier == identifier
    assert text in str(e.value)
    if cls not in (tolvexan.BadArgument, tolvexan.BadOption):
        assert os.path.basename(str(e.value).split("'")[1]) in ('good.cfs', 'foreign.cfs',
                                                                'missing.cfs')


def channel(**kw):
    c = {'name': 'a', 'yUnits': 'mV', 'xUnits': 's', 'dataType': 'double'}
    c.update(kw)
    return c


def one(data, chan=None, **section):
    section['data'] = [data]
    return {'channels': [chan or channel()], 'sections': [section]}


# What cannot be stored exactly as given is refused before anything is written.
WRITE_REFUSALS = [
    ('3-D sweep', [np.zeros((4, 2, 2))], tolvexan.BadStruct, 'not of shape (4, 2, 2)'),
    ('2-D channel', one(np.zeros((4, 2))), tolvexan.BadStruct, 'must be a vector (1-D)'),
    ('complex data', one(np.array([1 + 2j, 3])), tolvexan.BadStruct, 'complex'),
    ('text data', one(np.array(['a', 'b'])), tolvexan.BadStruct, 'real numbers'),
    ('uneven times', one(np.arange(9.0), time=[[0, 2, 3, 4, 5, 6, 7, 8, 10]]), tolvexan.BadStruct,
     'not evenly spaced'),
    ('times of another length', one(np.arange(3.0), time=[[0, 1]]), tolvexan.BadStruct,
     '3 samples but 2 times'),
    ('values without descriptions', one(np.arange(3.0), vars=[5]), tolvexan.BadStruct,
     'no sectionVars'),
    ('descriptions without values', dict(one(np.arange(3.0)), sectionVars=[{'description': 'x'}]),
     tolvexan.BadStruct, 'needs the field vars'),
    ('unknown field of a channel', one(np.arange(3.0), channel(yUnit='mV')), tolvexan.BadStruct,
     'unknown field yUnit'),
    ('unknown field of the data', dict(one(np.arange(3.0)), Comment='x'), tolvexan.BadStruct,
     'unknown field Comment'),
    ('unknown field of a section', one(np.arange(3.0), flag=1), tolvexan.BadStruct,
     'unknown field flag'),
    ('unknown field of a section channel', one(np.arange(3.0), channels=[{'yscale': 2}]),
     tolvexan.BadStruct, 'unknown field yscale'),
    ('NaN for int16', one(np.array([1.0, np.nan]), channel(dataType='int16')), tolvexan.BadData,
     'NaN'),
    ('a double past its range under a scale', one(np.array([1.7e308, 1.0]),
                                                  channels=[{'yScale': 0.5, 'yOffset': 0}]),
     tolvexan.BadData, 'cannot hold'),
    ('a single past its range under a scale', one(np.array([1e36, 1.0]), channel(dataType='single'),
                                                  channels=[{'yScale': 1e-3, 'yOffset': 0}]),
     tolvexan.BadData, 'cannot hold'),
    ('a single past its range', one(np.array([1e39]), channel(dataType='single')),
     tolvexan.BadData, 'cannot hold'),
    ('raw values outside int16', dict(one(np.array([40000.0]), channel(dataType='int16')), raw=True),
     tolvexan.BadData, 'range of int16'),
    ('a complex scale', one(np.arange(3.0), channels=[{'yScale': 1j, 'yOffset': 0}]),
     tolvexan.BadStruct, 'one real number'),
    ('a zero scale', one(np.arange(3.0), channels=[{'yScale': 0, 'yOffset': 0}]),
     tolvexan.BadStruct, 'finite yScale other than 0'),
    ('points that are not the data', one(np.arange(3.0), channels=[{'points': 5}]),
     tolvexan.BadStruct, 'points say 5'),
    ('1025 channels', {'channels': [channel()] * 1025}, tolvexan.BadStruct, 'at most 1024'),
    ('a long name', one(np.arange(3.0), channel(name='n' * 21)), tolvexan.BadStruct,
     'longer than 20'),
    ('long units', one(np.arange(3.0), channel(yUnits='u' * 9)), tolvexan.BadStruct, 'longer than 8'),
    ('a long comment', dict(one(np.arange(3.0)), comment='c' * 73), tolvexan.BadStruct,
     'longer than 72'),
    ('a data type', one(np.arange(3.0), channel(dataType='int8')), tolvexan.BadStruct,
     'data type'),
    ('flags and flag numbers that differ', one(np.arange(3.0), flags=1, flagNumbers=[2]),
     tolvexan.BadStruct, 'differ'),
    ('a flag number', one(np.arange(3.0), flagNumbers=[16]), tolvexan.BadStruct, '0 to 15'),
    ('a whole-number variable of 2.5', dict(one(np.arange(3.0)), fileVars=[
        {'description': 'n', 'type': 'int16', 'value': 2.5}]), tolvexan.BadStruct, 'whole number'),
    ('a text longer than its size', dict(one(np.arange(3.0)), fileVars=[
        {'description': 'n', 'type': 7, 'size': 2, 'value': 'abc'}]), tolvexan.BadStruct,
     'longer than its size'),
    ('100 file variables', dict(one(np.arange(3.0)), fileVars=[{'value': 1}] * 100),
     tolvexan.BadStruct, 'at most 99'),
    ('sweeps of different channel counts', [np.zeros((3, 2)), np.zeros((3, 3))],
     tolvexan.BadStruct, 'sweep 1 has 3 channels'),
    ('not a recording', 42, tolvexan.BadStruct, 'a dict'),
]


@pytest.mark.parametrize('d, cls, text', [r[1:] for r in WRITE_REFUSALS],
                         ids=[r[0] for r in WRITE_REFUSALS])
def test_write_refuses_and_leaves_the_target_as_it_was(good, d, cls, text):
    before = open(good, 'rb').read()
    listing = sorted(os.listdir(os.path.dirname(good)))
    with pytest.raises(cls) as e:
        tolvexan.write(good, d)
    assert text in str(e.value) and good in str(e.value)
    assert open(good, 'rb').read() == before
    assert sorted(os.listdir(os.path.dirname(good))) == listing


@pytest.mark.parametrize('call, cls', [
    (lambda p: tolvexan.write(p, [np.zeros(3)], append=1), tolvexan.BadOption),
    (lambda p: tolvexan.write(p, {'channels': []}, names=['a']), tolvexan.BadOption),
    (lambda p: tolvexan.write(p, [np.zeros(3)], interval='fast'), tolvexan.BadOption),
    (lambda p: tolvexan.write(p, [np.zeros(3)], interval=[1, 2]), tolvexan.BadOption),
    (lambda p: tolvexan.write(None, [np.zeros(3)]), tolvexan.BadArgument),
    (lambda p: tolvexan.write(os.path.join(p + '.dir', 'x.cfs'), [np.zeros(3)]), tolvexan.Create),
])
def test_write_option_errors(tmp_path, call, cls):
    with pytest.raises(cls):
        call(str(tmp_path / 'w.cfs'))
    assert os.listdir(tmp_path) == []


def without_stamps(d):
    d = dict(d)
    for key in ('file', 'date', 'time', 'created', 'writer'):
        d.pop(key)
    return d


def assert_same(a, b):
    assert without_stamps({k: v for k, v in a.items() if k != 'sections'}) == \
        without_stamps({k: v for k, v in b.items() if k != 'sections'})
    assert len(a['sections']) == len(b['sections'])
    for x, y in zip(a['sections'], b['sections']):
        assert {k: v for k, v in x.items() if k not in ('data', 'time')} == \
            {k: v for k, v in y.items() if k not in ('data', 'time')}
        for p, q in zip(x['data'] + x['time'], y['data'] + y['time']):
            assert p.dtype == q.dtype
            np.testing.assert_array_equal(p, q)


def rich(path):
    t = 0.01 + np.arange(300) / 5e3
    d = {'comment': 'rich',
         'channels': [channel(name='v', dataType='int16'), channel(name='s', dataType='single'),
                      channel(name='n', dataType='uint16', spacing=4),
                      channel(name='m', dataType='uint16', spacing=4), channel(name='e')],
         'fileVars': [{'description': 'who', 'value': 'me'}, {'description': 'k', 'value': 2.5}],
         'sectionVars': [{'description': 'step', 'type': 3}, {'description': 'tag', 'size': 8}],
         'sections': [{'data': [np.sin(t * s), np.float32(t), np.arange(300) % 7, np.arange(300),
                                np.zeros(0)],
                       'time': [t, t, t, t, None], 'vars': [s, f'tag{s}'], 'flags': s,
                       'channels': [{}, {}, {'startOffset': 4000, 'yScale': 1, 'yOffset': 0},
                                    {'startOffset': 4002, 'yScale': 1, 'yOffset': 0}, {}]}
                      for s in (1, 2)]}
    tolvexan.write(path, d)
    return d


def test_round_trip_keeps_everything(tmp_path):
    a, b, c = (str(tmp_path / n) for n in ('a.cfs', 'b.cfs', 'c.cfs'))
    rich(a)
    first = tolvexan.read(a)
    # Interleaved channels read back their own values.
    np.testing.assert_array_equal(first['sections'][0]['data'][2], np.arange(300) % 7)
    np.testing.assert_array_equal(first['sections'][0]['data'][3], np.arange(300))
    tolvexan.write(b, first)
    assert_same(tolvexan.read(b), first)
    # Stored values written back as stored values give the same file.
    tolvexan.write(c, tolvexan.read(a, raw=True))
    assert_same(tolvexan.read(c), first)


@pytest.mark.parametrize('type_, given, stored', [
    # Half away from zero, as Octave's round; saturated at the ends.
    ('int16', [-2.5, 2.5, 0.49999999999999994, -1e9, np.inf, -np.inf],
     [-3, 3, 0, -32768, 32767, -32768]),
    ('uint16', [-1, 65535.5, 0.5], [0, 65535, 1]),
    ('int32', [2.0 ** 40, -0.5, 7], [2 ** 31 - 1, -1, 7]),
])
def test_integer_storage_rounds_and_saturates(tmp_path, type_, given, stored):
    path = str(tmp_path / 'r.cfs')
    tolvexan.write(path, one(np.array(given), channel(dataType=type_),
                             channels=[{'yScale': 1, 'yOffset': 0}]))
    raw = tolvexan.read(path, raw=True)['sections'][0]['data'][0]
    assert raw.dtype == np.dtype(type_)
    np.testing.assert_array_equal(raw, stored)


def test_round_trip_of_section_variables_without_sections(tmp_path):
    a, b = str(tmp_path / 'a.cfs'), str(tmp_path / 'b.cfs')
    tolvexan.write(a, {'channels': [channel()], 'sectionVars': [{'description': 'x'}]})
    tolvexan.write(b, tolvexan.read(a))
    assert_same(tolvexan.read(b), tolvexan.read(a))


def test_append_takes_the_files_channels_and_interval(good):
    before = tolvexan.read(good)
    tolvexan.write(good, [np.column_stack([T, -T])], append=True)
    after = tolvexan.read(good)
    assert_same({**after, 'sections': after['sections'][:2]}, before)
    last = after['sections'][2]
    assert last['number'] == 3
    assert [c['xScale'] for c in last['channels']] == \
        [c['xScale'] for c in before['sections'][0]['channels']]
    assert max(abs(last['data'][1] + T)) <= last['channels'][1]['yScale'] / 2
    # A whole read appended gives its sections again.
    tolvexan.write(good, {k: v for k, v in before.items() if k != 'raw'}, append=True)
    assert len(tolvexan.info(good)['sections']) == 5


@pytest.mark.parametrize('kw, text', [
    ({'names': ['v', 'x']}, "name 'i'"),
    ({'dataType': 'int32'}, 'data type'),
])
def test_append_refuses_other_channels(good, kw, text):
    before = open(good, 'rb').read()
    with pytest.raises(tolvexan.Mismatch) as e:
        tolvexan.write(good, [np.column_stack([T, T])], append=True, **kw)
    assert text in str(e.value)
    assert open(good, 'rb').read() == before


def test_physical_values_need_no_second_copy(tmp_path):
    path = str(tmp_path / 'big.cfs')
    n = 2_000_000
    tolvexan.write(path, {'channels': [channel(dataType='int16')],
                          'sections': [{'data': [np.arange(n, dtype=np.int16)], 'channels': [
                              {'yScale': 0.5, 'yOffset': 1}]}], 'raw': True})
    tracemalloc.start()
    d = tolvexan.read(path)
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    x = d['sections'][0]['data'][0]
    assert x[7] == 7 * 0.5 + 1
    # Every value, across the runs the library reads and the pieces made
    # physical.
    np.testing.assert_array_equal(x, np.arange(n, dtype=np.int16) * 0.5 + 1)
    # The result (8 bytes a sample) and its times (8 more), and little else.
    assert peak < 16 * n + (4 << 20)
    raw = tolvexan.read(path, raw=True)['sections'][0]['data'][0]
    assert raw.dtype == np.int16 and raw.base is None
    np.testing.assert_array_equal(raw, np.arange(n, dtype=np.int16))


def test_every_file_is_closed_on_every_path(good, foreign, tmp_path):
    # The library has at least 64 handles: a leak on any of these paths
    # would use them up.
    for _ in range(80):
        for call in (lambda: tolvexan.read(good, sections=9), lambda: tolvexan.read(foreign),
                     lambda: tolvexan.write(good, [np.zeros((3, 2))], append=True, names='z'),
                     lambda: tolvexan.write(good, [np.array([np.nan])], dataType='int16')):
            with pytest.raises(tolvexan.Error):
                call()
    assert len(tolvexan.read(good)['sections']) == 2
    simple(str(tmp_path / 'after.cfs'))


def hostile(rng, depth=0):
    kinds = [None, True, -1, 0, 2 ** 40, 1.5, float('nan'), float('inf'), 1j, '', 'x', ':',
             b'\xff', np.zeros(0), np.zeros((2, 0)), np.array([1, 2], np.int8),
             np.array(['a']), object(), np.float32(3), np.int64(-5)]
    if depth < 3:
        kinds += ['list', 'dict', 'dict']
    k = rng.choice(kinds)
    if isinstance(k, str) and k == 'list':
        return [hostile(rng, depth + 1) for _ in range(rng.randrange(4))]
    if isinstance(k, str) and k == 'dict':
        keys = ['channels', 'sections', 'data', 'time', 'name', 'yUnits', 'xUnits', 'dataType',
                'vars', 'sectionVars', 'fileVars', 'value', 'yScale', 'xScale', 'points',
                'startOffset', 'flags', 'raw', 'comment', 'type', 'size', 'spacing']
        return {rng.choice(keys): hostile(rng, depth + 1) for _ in range(rng.randrange(5))}
    return k


def test_hostile_arguments_raise_tolvexan_errors(good, tmp_path):
    rng = random.Random(int(os.environ.get('TOLVEXAN_SEED', '24')))
    target = str(tmp_path / 'h.cfs')
    grown = simple(str(tmp_path / 'grown.cfs'))
    for i in range(int(os.environ.get('TOLVEXAN_CALLS', '600'))):
        args = [hostile(rng) for _ in range(3)]
        calls = [lambda: tolvexan.read(good, sections=args[0], channels=args[1], range=args[2]),
                 lambda: tolvexan.read(good, raw=args[0]),
                 lambda: tolvexan.write(target, args[0]),
                 lambda: tolvexan.write(target, {'channels': [channel()], 'sections': [args[0]]}),
                 lambda: tolvexan.write(target, [args[0]], names=args[1], interval=args[2]),
                 lambda: tolvexan.write(grown, args[0], append=True),
                 lambda: tolvexan.write(grown, [args[0]], append=True, names=args[1]),
                 lambda: tolvexan.info(args[0])]
        call = rng.choice(calls)
        try:
            call()
        except tolvexan.Error:
            pass
        except Exception as e:  # pragma: no cover - the failure names the case
            raise AssertionError(f'call {i} with {args!r} raised {type(e).__name__}: {e}')
        leftovers = [n for n in os.listdir(tmp_path) if n.endswith('.part') or 'journal' in n]
        assert leftovers == []
