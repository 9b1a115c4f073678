function bench_layer (N)
  % The user layer (inst/) beside the bare commands that it is made of, in
  % the same process: cfsread of one long int16 channel against one
  % cfsGetChanData of it, cfsread of many short sweeps against a
  % hand-written loop, and cfswrite against the bare write path. Prints
  % medians, the ratio and the goal beside it.
  if (nargin < 1)
    N = 5e7;
  end
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'inst'));
  tmp = tempname ();
  mkdir (tmp);
  printf ('\nuser layer (inst/) against the bare commands, medians\n');
  printf ('%-52s %12s %12s %8s %s\n', 'path', 'layer (s)', 'bare (s)', 'ratio', 'goal');
  reps = 5;

  % One long int16 channel, with and without a scale.
  x = mod (0:N - 1, 65536) - 32768;
  for scale = [1 0.01]
    f = fullfile (tmp, 'long.cfs');
    h = tolvexan ('cfsCreateCFSFile', f, 'bench', 1024, 1, 1, 0);
    tolvexan ('cfsSetFileChan', h, 0, 'x', 'mV', 's', 2, 0, 2, 0);
    r = tolvexan ('cfsWriteData', h, 0, 0, 2, x);
    tolvexan ('cfsSetDSChan', h, 0, 0, 0, N, scale, 0, 1e-4, 0);
    r = tolvexan ('cfsInsertDS', h, 0, 0);
    r = tolvexan ('cfsCloseFile', h);
    layer = bench_timed (reps, @() cfsread (f));
    bare = bench_timed (reps, @() bare_read (f, N));
    row (sprintf ('cfsread, 1 int16 channel, yScale %g', scale), N, layer, bare, 1.3);
  end
  clear x;

  % 2000 sweeps of 2 channels of 1000 points.
  f = fullfile (tmp, 'sweeps.cfs');
  sweeps = repmat ({[sin(1:1000)', cos(1:1000)']}, 1, 2000);
  cfswrite (f, sweeps, 'names', {'a', 'b'}, 'dataType', 'int16', 'interval', 1e-4);
  layer = bench_timed (reps, @() cfsread (f));
  bare = bench_timed (reps, @() bare_sweeps (f));
  row ('cfsread, 2000 sweeps x 2 channels x 1000 points', 4e6, layer, bare, 2);
  layer = bench_timed (reps, @() layer_sweeps (f, sweeps));
  bare = bench_timed (reps, @() bare_write_sweeps (f, sweeps));
  row ('cfswrite, 2000 sweeps x 2 channels x 1000 points', 4e6, layer, bare, 2);

  % Writing one long channel: doubles stored as int16 under a scale chosen
  % from the data, and doubles stored as they are.
  x = sin ((0:N - 1) * 1e-3) * 5;
  f = fullfile (tmp, 'write.cfs');
  d.channels = struct ('name', 'x', 'yUnits', 'mV', 'xUnits', 's', 'dataType', 2);
  d.sections = struct ('data', {{x}});
  layer = bench_timed (reps, @() layer_write (f, d));
  [a, b] = deal (5 / 32767.5, 0);
  stored = round ((x - b) / a);
  bare = bench_timed (reps, @() bench_write_channel (f, stored, 2));
  row ('cfswrite int16, scale chosen, vs bare of stored values', N, layer, bare, 1.3);
  clear stored;
  bare = bench_timed (reps, @() bench_write_channel (f, round ((x - b) / a), 2));
  row ('cfswrite int16, scale chosen, vs bare with round((x-b)/a)', N, layer, bare, 1.3);
  d.channels.dataType = 6;
  layer = bench_timed (reps, @() layer_write (f, d));
  bare = bench_timed (reps, @() bench_write_channel (f, x, 6));
  row ('cfswrite double, vs bare of the same doubles', N, layer, bare, 1.3);

  confirm_recursive_rmdir (false, 'local');
  rmdir (tmp, 's');
end

function row (label, N, layer, bare, goal)
  ratio = layer / bare;
  verdict = 'met';
  if (ratio > goal)
    verdict = 'MISSED';
  end
  printf ('%-52s %12.4f %12.4f %8.2f <= %.1f %s  (N=%d)\n', label, layer, bare, ratio, goal, ...
          verdict, N);
end

function r = layer_write (f, d)
  cfswrite (f, d);
  r = 0;
end

function y = bare_read (f, N)
  h = tolvexan ('cfsOpenFile', f, 0, 0);
  y = tolvexan ('cfsGetChanData', h, 0, 1, 0, N, 2);
  r = tolvexan ('cfsCloseFile', h);
end

function y = bare_sweeps (f)
  % What a script does by hand: each channel of each section, scaled.
  h = tolvexan ('cfsOpenFile', f, 0, 0);
  [~, ~, ~, sections] = tolvexan ('cfsGetFileInfo', h);
  y = cell (2, sections);
  for s = 1:sections
    for c = 1:2
      [~, points, yScale, yOffset, ~, ~] = tolvexan ('cfsGetDSChan', h, c - 1, s);
      y{c, s} = tolvexan ('cfsGetChanData', h, c - 1, s, 0, points, 2) * yScale + yOffset;
    end
  end
  r = tolvexan ('cfsCloseFile', h);
end

function r = layer_sweeps (f, sweeps)
  cfswrite (f, sweeps, 'names', {'a', 'b'}, 'dataType', 'int16', 'interval', 1e-4);
  r = 0;
end

function r = bare_write_sweeps (f, sweeps)
  % What a script does by hand: each sweep's channels scaled to int16
  % under a scale from their extremes, written, described and inserted.
  h = tolvexan ('cfsCreateCFSFile', f, '', 1024, 2, 1, 0);
  for c = 0:1
    tolvexan ('cfsSetFileChan', h, c, char ('a' + c), '', 's', 2, 0, 2, 0);
  end
  for s = 1:numel (sweeps)
    w = sweeps{s};
    at = 0;
    for c = 1:2
      x = w(:, c);
      mn = min (x);
      mx = max (x);
      a = (mx - mn) / 65535;
      b = (mn + mx) / 2;
      r = tolvexan ('cfsWriteData', h, 0, at, 2, round ((x' - b) / a));
      tolvexan ('cfsSetDSChan', h, c - 1, 0, at, numel (x), a, b, 1e-4, 0);
      at = at + 2 * numel (x);
    end
    r = tolvexan ('cfsInsertDS', h, 0, 0);
  end
  r = tolvexan ('cfsCloseFile', h);
end
