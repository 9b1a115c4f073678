function bench_sweeps (sweeps, N)
  % bench_sweeps (sweeps, N)
  %
  % Files of many short sweeps, beside Octave's own save -binary and load
  % -binary of the same sweeps as a user without this project keeps them:
  % a struct holding a cell per channel per sweep (doubles, as the sweeps
  % are in memory). Each row is a ratio from one run of both, medians of
  % repeated runs. sweeps (10000 by default) scales every row of sweeps;
  % N is the longest channel of the run (the file of N int16 samples).
  % Also: open and read one sweep of a small and a large file, the
  % hand-written loop of the commands, a durable write of 1e5 samples with
  % the bytes it makes the system write, and file sizes.
  %
  % Example:
  %   bench_sweeps (1000, 1e6)    % a reduced run
  if (nargin < 1)
    sweeps = 10000;
  end
  if (nargin < 2)
    N = 5e7;
  end
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'inst'));
  tmp = tempname ();
  mkdir (tmp);
  printf ('\nmany sweeps, beside save -binary and load -binary of a struct of cells, medians\n');
  printf ('%-58s %10s %10s %8s %s\n', 'path', 'ours (s)', 'theirs (s)', 'ratio', 'goal');
  reps = 5;
  cfs = fullfile (tmp, 'sweeps.cfs');
  mat = fullfile (tmp, 'sweeps.bin');

  for shape = [1 100; 2 500]'
    [nch, n] = deal (shape(1), shape(2));
    what = sprintf ('%d sweeps x %d x %d int16', sweeps, nch, n);
    [data, rec] = make_sweeps (sweeps, nch, n);
    names = arrayfun (@(k) sprintf ('ch%d', k), 1:nch, 'UniformOutput', false);
    saved = bench_timed (reps, @() save_synced (mat, rec));
    row (['cfswrite, ' what], bench_timed (reps, @() layer_write (cfs, data, names)), ...
         'save -binary + fdatasync', saved, 2);
    loaded = bench_timed (reps, @() load (mat));
    row (['cfsread of all, ' what], bench_timed (reps, @() cfsread (cfs)), 'load -binary', loaded, 2);
    row (['cfsinfo, ' what], bench_timed (reps, @() cfsinfo (cfs)), 'load -binary', loaded, 1);
    if (nch == 1)
      row (['commands by hand, ' what], bench_timed (reps, @() bare_write (cfs, data)), ...
           'save -binary + fdatasync', saved, 10);
    end
  end
  clear data rec;

  % Open and read the middle sweep, of a small file and of a large one.
  small = 100;
  large = 32767;
  if (sweeps < 10000)
    large = round (sweeps * 3.2767);
  end
  times = zeros (1, 2);
  at = {small, large};
  for i = 1:2
    data = make_sweeps (at{i}, 1, 100);
    f = fullfile (tmp, sprintf ('one%d.cfs', i));
    layer_write (f, data, {'ch1'});
    middle = ceil (at{i} / 2);
    times(i) = bench_timed (11, @() cfsread (f, 'sections', middle));
    printf ('%-58s %10.5f %10s %8s <= 0.002 s %s\n', sprintf ('open + cfsread of one sweep of %d', at{i}), ...
            times(i), '', '', verdict (times(i) <= 0.002));
  end
  printf ('%-58s %10s %10s %8.2f <= 1.50 %s\n', sprintf ('  sweep of %d / sweep of %d', large, small), '', '', ...
          times(2) / times(1), verdict (times(2) / times(1) <= 1.5));
  clear data;

  % A durable write of 1e5 int16 samples, and the bytes written to disk.
  x = mod (0:99999, 65536) - 32768;
  f = fullfile (tmp, 'durable.cfs');
  raw = fullfile (tmp, 'durable.bin');
  ours = bench_timed (reps, @() bench_write_channel (f, x, 2, true));
  theirs = bench_timed (reps, @() fwrite_synced (raw, x));
  row ('durable write, 1e5 int16 samples', ours, 'fwrite int16 + fdatasync', theirs, 1.5);
  ours = written (@() bench_write_channel (f, x, 2, true));
  theirs = written (@() fwrite_synced (raw, x));
  printf ('%-58s %10d %10d %8.2f <= 1.50 %s  (bytes written, /proc/self/io)\n', ...
          '  bytes to disk: durable write / fwrite + fdatasync', ours, theirs, ours / theirs, ...
          verdict (ours / theirs <= 1.5));
  printf ('%-58s %10d %10d %8.2f <= 1.50 %s\n', '  bytes to disk / the samples'' bytes', ours, ...
          numel (x) * 2, ours / (numel (x) * 2), verdict (ours / (numel (x) * 2) <= 1.5));

  % File sizes.
  f = fullfile (tmp, 'one.cfs');
  cfswrite (f, {1}, 'dataType', 'int16');
  bytes = dir (f).bytes;
  printf ('%-58s %10d %10s %8s <= 65536 %s\n', 'file size: one sample (bytes)', bytes, '', '', ...
          verdict (bytes <= 65536));
  [data, rec] = make_sweeps (100, 1, 100);
  layer_write (f, data, {'ch1'});
  save ('-binary', mat, 'rec');
  ours = dir (f).bytes;
  theirs = dir (mat).bytes;
  printf ('%-58s %10d %10d %8.2f <= 2.00 %s\n', 'file size: 100 sweeps x 100 int16 / save -binary', ...
          ours, theirs, ours / theirs, verdict (ours / theirs <= 2));
  h = tolvexan ('cfsCreateCFSFile', f, 'bench', 1024, 1, 1, 0);
  tolvexan ('cfsSetFileChan', h, 0, 'x', 'mV', 's', 2, 0, 2, 0);
  block = 1e7;
  for i = 0:block:N - 1
    m = min (block, N - i);
    r = tolvexan ('cfsWriteData', h, 0, 2 * i, 2, mod (i + (0:m - 1), 65536) - 32768);
  end
  tolvexan ('cfsSetDSChan', h, 0, 0, 0, N, 1, 0, 1, 0);
  r = tolvexan ('cfsInsertDS', h, 0, 0);
  r = tolvexan ('cfsCloseFile', h);
  ours = dir (f).bytes;
  printf ('%-58s %10d %10d %8.4f <= 1.02 %s\n', sprintf ('file size: %d int16 / their bytes', N), ...
          ours, 2 * N, ours / (2 * N), verdict (ours / (2 * N) <= 1.02));

  confirm_recursive_rmdir (false, 'local');
  rmdir (tmp, 's');
end

function [data, rec] = make_sweeps (sweeps, nch, n)
  % Sweeps of doubles (one column a channel) and the struct of cells that
  % holds the same: rec.sweeps{k, s} is channel k of sweep s.
  t = (1:n)' / n;
  data = cell (1, sweeps);
  rec.interval = 1e-4;
  rec.sweeps = cell (nch, sweeps);
  for s = 1:sweeps
    w = sin (2 * pi * (t + s / sweeps) * (1:nch)) * (1 + mod (s, 7));
    data{s} = w;
    for k = 1:nch
      rec.sweeps{k, s} = w(:, k);
    end
  end
end

function r = layer_write (f, data, names)
  cfswrite (f, data, 'names', names, 'dataType', 'int16', 'interval', 1e-4);
  r = 0;
end

function r = save_synced (file, rec)
  save ('-binary', file, 'rec');
  bench_host ('sync', file);
  r = 0;
end

function r = fwrite_synced (file, x)
  fid = fopen (file, 'w');
  fwrite (fid, x, 'int16');
  fclose (fid);
  bench_host ('sync', file);
  r = 0;
end

function r = bare_write (f, data)
  % What a script does by hand: each sweep scaled to int16 under a scale
  % from its extremes, written, described and inserted.
  h = tolvexan ('cfsCreateCFSFile', f, '', 1024, 1, 1, 0);
  tolvexan ('cfsSetFileChan', h, 0, 'ch1', '', 's', 2, 0, 2, 0);
  for s = 1:numel (data)
    x = data{s};
    mn = min (x);
    mx = max (x);
    a = (mx - mn) / 65535;
    b = (mn + mx) / 2;
    r = tolvexan ('cfsWriteData', h, 0, 0, 2, round ((x' - b) / a));
    tolvexan ('cfsSetDSChan', h, 0, 0, 0, numel (x), a, b, 1e-4, 0);
    r = tolvexan ('cfsInsertDS', h, 0, 0);
  end
  r = tolvexan ('cfsCloseFile', h);
end

function bytes = written (fn)
  % The bytes that fn makes this process write to storage (/proc/self/io),
  % once what was written before it is on disk.
  system ('sync');
  before = io_written ();
  fn ();
  bytes = io_written () - before;
end

function b = io_written ()
  text = fileread ('/proc/self/io');
  b = str2double (regexp (text, '(?m)^write_bytes:\s*(\d+)', 'tokens', 'once'){1});
end

function row (label, ours, other, theirs, goal)
  printf ('%-58s %10.4f %10.4f %8.2f <= %.2f %s  (vs %s)\n', label, ours, theirs, ours / theirs, ...
          goal, verdict (ours / theirs <= goal), other);
end

function v = verdict (met)
  v = 'met';
  if (! met)
    v = 'MISSED';
  end
end
