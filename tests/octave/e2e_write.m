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
    e2e_stage (h, fx.sections(s));
    assert (tolvexan ('cfsInsertDS', h, 0, fx.sections(s).flags), 0);
  end
  assert (tolvexan ('cfsCommitCFSFile', h), 0);
  assert (tolvexan ('cfsCloseFile', h), 0);
end
