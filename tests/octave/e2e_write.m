function e2e_write (file, fx)
  % Writes the fixture into a new file through the module.
  for i = 1:numel (fx.fileVars)
    v = fx.fileVars(i);
    tolvexan ('cfsSetVarDesc', 0, i, 0, v.size, v.type, v.units, v.desc);
  end
  for i = 1:numel (fx.dsVars)
    v = fx.dsVars(i);
    tolvexan ('cfsSetVarDesc', 0, i - 1, 1, v.size, v.type, v.units, v.desc);
  end
  h = tolvexan ('cfsCreateCFSFile', file, 'creation comment', 2048, 3, ...
                numel (fx.fileVars) + 1, numel (fx.dsVars));
  assert (h >= 0, 'create returned %d', h);
  tolvexan ('cfsSetComment', h, fx.comment);
  for c = 1:3
    ch = fx.chan(c);
    tolvexan ('cfsSetFileChan', h, c - 1, ch.name, ch.yUnits, ch.xUnits, ...
              ch.type, ch.kind, ch.spacing, ch.other);
  end
  for i = 1:numel (fx.fileVars)
    tolvexan ('cfsSetVarVal', h, i, 0, 0, fx.fileVars(i).value);
  end
  for s = 1:numel (fx.sections)
    sec = fx.sections(s);
    pair = reshape ([sec.data{1}; sec.data{2}], 1, []);
    assert (tolvexan ('cfsWriteData', h, 0, 0, 2, pair), 0);
    assert (tolvexan ('cfsWriteData', h, 0, sec.start(3), 5, sec.data{3}), 0);
    for c = 1:3
      tolvexan ('cfsSetDSChan', h, c - 1, 0, sec.start(c), sec.n, sec.scale(1, c), ...
                sec.scale(2, c), sec.scale(3, c), sec.scale(4, c));
    end
    for i = 1:numel (sec.vars)
      tolvexan ('cfsSetVarVal', h, i - 1, 1, 0, sec.vars{i});
    end
    assert (tolvexan ('cfsInsertDS', h, 0, sec.flags), 0);
  end
  assert (tolvexan ('cfsCommitCFSFile', h), 0);
  assert (tolvexan ('cfsCloseFile', h), 0);
end
