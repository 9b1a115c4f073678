function e2e_stage (h, sec)
  % Writes one sweep of the end-to-end recording into section 0 of an open
  % file: its samples, channel descriptions and variables.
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
end
