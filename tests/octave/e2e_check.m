function e2e_check (file, fx, edited)
  % Opens the file read-only and compares everything in it with the fixture:
  % class, size and value of every output.
  if (nargin < 3)
    edited = false;
  end
  h = tolvexan ('cfsOpenFile', file, 0, 0);
  assert (h >= 0, 'open returned %d', h);
  [nch, nfv, ndv, nsec] = tolvexan ('cfsGetFileInfo', h);
  assert ({nch, nfv, ndv, nsec}, {3, 4, 3, numel(fx.sections)});
  [time, date, comment] = tolvexan ('cfsGetGenInfo', h);
  assert (comment, fx.comment);
  assert (ischar (time) && numel (time) == 8 && ischar (date) && numel (date) == 8);

  % The writer stamp in file variable 0, with its value.
  [sz, type, units, desc] = tolvexan ('cfsGetVarDesc', h, 0, 0);
  assert ({type, units, desc}, {2, 'tolvexan', 'Written from Matlab'});
  assert (tolvexan ('cfsGetVarVal', h, 0, 0, 0, 2), 1600);

  for c = 1:3
    ch = fx.chan(c);
    out = cell (1, 7);
    [out{:}] = tolvexan ('cfsGetFileChan', h, c - 1);
    assert (out, {ch.name, ch.yUnits, ch.xUnits, ch.type, ch.kind, ch.spacing, ch.other});
  end
  for i = 1:numel (fx.fileVars)
    v = fx.fileVars(i);
    [sz, type, units, desc] = tolvexan ('cfsGetVarDesc', h, i, 0);
    assert ({type, units, desc}, {v.type, v.units, v.desc});
    if (v.type == 7)
      assert (sz, v.size);
      value = tolvexan ('cfsGetVarVal', h, i, 0, 0, 7, sz);
    else
      value = tolvexan ('cfsGetVarVal', h, i, 0, 0, v.type);
    end
    assert (value, v.value);
    assert (class (value), class (v.value));
  end
  for i = 1:numel (fx.dsVars)
    v = fx.dsVars(i);
    [~, type, units, desc] = tolvexan ('cfsGetVarDesc', h, i - 1, 1);
    assert ({type, units, desc}, {v.type, v.units, v.desc});
  end

  for s = 1:nsec
    sec = fx.sections(s);
    assert (tolvexan ('cfsGetDSSize', h, s), 8 * sec.n);
    flags = sec.flags;
    vars = sec.vars;
    if (edited && s == 2)
      flags = 5;
      vars{2} = 'edited';
    end
    assert (tolvexan ('cfsDSFlags', h, s, 0), flags);
    for i = 1:numel (vars)
      v = fx.dsVars(i);
      value = tolvexan ('cfsGetVarVal', h, i - 1, 1, s, v.type, v.size);
      assert_same (value, vars{i}, sprintf ('section %d variable %d', s, i - 1));
    end
    for c = 1:3
      out = cell (1, 6);
      [out{:}] = tolvexan ('cfsGetDSChan', h, c - 1, s);
      expected = [sec.start(c), sec.n, double(single(sec.scale(:, c)'))];
      assert ([out{:}], expected);
      data = tolvexan ('cfsGetChanData', h, c - 1, s, 0, sec.n, fx.chan(c).type);
      assert (class (data), 'double');
      assert (size (data), [sec.n, 1]);
      assert (isequal (data, sec.data{c}(:)), sprintf ('section %d channel %d', s, c - 1));
      % A run from the middle, across piece boundaries.
      if (sec.n > 40000)
        part = tolvexan ('cfsGetChanData', h, c - 1, s, 30000, 40000, fx.chan(c).type);
        assert (isequal (part, sec.data{c}(30001:70000)'));
      end
    end
    % The raw bytes of the interleaved pair, as 16-bit words.
    raw = tolvexan ('cfsReadData', h, s, 0, 2 * sec.n, 2);
    words = reshape ([sec.data{1}; sec.data{2} - 65536 * (sec.data{2} > 32767)], [], 1);
    assert (isequal (raw, words));
    raw = tolvexan ('cfsReadData', h, s, sec.start(3), sec.n, 5);
    assert (isequal (raw, sec.data{3}(:)));
  end
  assert (tolvexan ('cfsCloseFile', h), 0);
end
